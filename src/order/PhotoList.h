#pragma once

// The photo list: the ordered records of the photo files that make up an order, with a cursor and
// the edit, insert, post and cancel states of an in-memory table. It lives in memory only.

#include "order/PaperFit.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fotozam::order {

enum class PhotoField { Plik, Nazwa, Kat, Ilosc };

struct PhotoRecord {
    std::string Plik;                 // full local path, whole however long
    std::string Nazwa;                // the photo's name, at most 40 characters, extension kept
    std::string Kat;                  // source folder ending in a delimiter, whole; empty for a loose photo
    std::optional<std::int32_t> Ilosc;  // number of prints; no value reads as 0
    std::optional<double> cena;       // part of the record layout; nothing reads or writes it
    PhotoFit fit;                     // how it fills the print's paper

    // The field as text: a quantity without value is the empty text.
    std::string text(PhotoField field) const;
};

// Reads a quantity typed by the customer: the empty text is no value. Throws Error with
// "'<text>' is not a valid integer value for field 'Ilosc'" for anything but a 32-bit whole number
// with an optional sign, and with "Ilość odbitek nie może być ujemna." for a negative one.
std::optional<std::int32_t> parseQuantity(std::string_view text);

// Told of every change the grid must show.
class PhotoListObserver {
public:
    virtual ~PhotoListObserver() = default;
    // A record comes at row: at the end, or back where it was.
    virtual void recordAboutToBeAppended(int row) = 0;
    virtual void recordAppended() = 0;
    virtual void recordAboutToBeRemoved(int row) = 0;
    virtual void recordRemoved() = 0;
    virtual void recordsChanged(int firstRow, int lastRow) = 0;
    // The cursor's row, or -1 for an empty list.
    virtual void currentChanged(int row) = 0;
};

class PhotoList {
public:
    enum class State { Browse, Edit, Insert };

    // Raised after append has put a new record in place (before its fields are set), after every
    // post, and after every removal.
    std::function<void()> AfterInsert;
    std::function<void()> AfterPost;
    std::function<void()> AfterDelete;

    void setObserver(PhotoListObserver* observer) { observer_ = observer; }

    int recordCount() const { return static_cast<int>(records_.size()); }
    State state() const { return state_; }

    // The current record's number counted from 1; 0 for an empty list. Setting it moves the cursor
    // (a number outside 1 to recordCount is ignored), storing a pending change first (see locate).
    int recNo() const { return cursor_ + 1; }
    void setRecNo(int recNo);

    // Walking the list: first, then next until eof; next on the last record sets eof.
    void first();
    void next();
    bool eof() const { return eof_; }

    // The current record; while appending or editing, the pending one.
    const PhotoRecord& current() const;
    const PhotoRecord& record(int row) const { return records_[static_cast<std::size_t>(row)]; }

    // Sum of the quantities of the stored records, kept as they change.
    std::int64_t quantitySum() const { return quantitySum_; }

    // A new empty record after the last; insert state until post or cancel. Raises AfterInsert.
    void append();
    // Edit state for the current record. Throws Error on an empty list.
    void edit();
    // Stores the pending record (an appended one at the end, with the cursor on it) and raises
    // AfterPost. Throws Error when there is nothing pending.
    void post();
    // Discards a pending insert or edit; a cancelled insert leaves the cursor where it was before.
    void cancel();
    // Removes the current record, also one being edited (a pending insert is only cancelled). The
    // cursor goes to the following record, or the new last one. Throws Error on an empty list.
    void remove();
    // Puts a removed record back at row (at most the end), the cursor on it, storing a pending
    // change first as locate does; raises AfterPost.
    void restore(int row, PhotoRecord record);

    // Setting a field of the pending record; a Nazwa over 40 characters is shortened in its base
    // (shortenedName), paths are kept whole: a cut path names no file. Throw Error outside
    // the edit and insert states; setQuantityText throws as parseQuantity does, changing nothing.
    void setPlik(std::string_view text);
    void setNazwa(std::string_view text);
    void setKat(std::string_view text);
    void setIlosc(std::optional<std::int32_t> quantity);
    void setQuantityText(std::string_view text);
    void setFit(const PhotoFit& fit);

    // A stored record's fit changed where it stands (and in its pending edit), shown; the cursor
    // stays and no event is raised: its prints and name are as they were.
    void changeFit(int row, const PhotoFit& fit);

    // Finds a record whose field (named without regard to letter case, so "kat" is Kat), read as
    // text, equals value. A pending insert or edit is stored first if it was modified, discarded
    // otherwise. Tests the current record first, then the records from the first on. On a match the
    // cursor stays on it; on a miss it returns to where it was. Throws Error for an unknown field.
    bool locate(std::string_view fieldName, std::string_view value);

    // While disabled (counted), cursor moves and record changes are not shown; enabling shows the
    // final state once. Appended and removed records are always shown at once.
    void disableControls();
    void enableControls();

    // The stored records alone, the cursor on the first, told to no observer and raising no event:
    // a list another thread may work on while this one is shown.
    PhotoList detachedCopy() const;
    // The Nazwa of every record that differs from the same row of changed (a detachedCopy whose
    // names were made distinct), each stored as an edit; then the cursor on the last record.
    void takeNamesFrom(const PhotoList& changed);

private:
    PhotoRecord& pending();
    void checkBrowseMode();
    void moveCursor(int row);
    void recordChanged(int row);

    std::vector<PhotoRecord> records_;
    int cursor_ = -1;
    bool eof_ = true;
    State state_ = State::Browse;
    PhotoRecord pending_;
    bool modified_ = false;
    std::int64_t quantitySum_ = 0;
    int controlsDisabled_ = 0;
    int firstChangedWhileDisabled_ = -1;
    int lastChangedWhileDisabled_ = -1;
    PhotoListObserver* observer_ = nullptr;
};

} // namespace fotozam::order
