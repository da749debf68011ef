/*
 * Keeps an in-memory list of photo records with a cursor and a browse, insert or edit state, in
 * the manner of a dataset. Edits go into a single pending record and reach the list only on post,
 * which also keeps the running sum of quantities up to date. Navigation and most mutators first
 * call checkBrowseMode, which posts a modified pending record or drops an untouched one. Appends
 * and removals reach the observer as about-to and after call pairs. While controls are disabled,
 * record changes are gathered into one row range and sent, with the cursor, when the last
 * enableControls balances the disables.
 */
#include "order/PhotoList.h"

#include "common/Cp1250.h"
#include "common/Error.h"
#include "common/Text.h"

#include <algorithm>
#include <charconv>

namespace fotozam::order {
namespace {

// setNazwa passes this limit to shortenedName for any name it stores.
constexpr std::size_t kNazwaLength = 40;

// Case is folded by the CP1250 rules, so "PLIK" and "Plik" both match; an unknown name gives none,
// which locate turns into an error.
std::optional<PhotoField> fieldNamed(std::string_view name)
{
    const std::string folded = cp1250::lowerCaseText(name);
    if (folded == "plik")
        return PhotoField::Plik;
    if (folded == "nazwa")
        return PhotoField::Nazwa;
    if (folded == "kat")
        return PhotoField::Kat;
    if (folded == "ilosc")
        return PhotoField::Ilosc;
    return std::nullopt;
}

[[noreturn]] void throwEmpty()
{
    throw Error("Cannot perform this operation on an empty dataset");
}

} // namespace

// This is the text locate compares; a missing quantity reads as an empty string, not "0".
std::string PhotoRecord::text(PhotoField field) const
{
    switch (field) {
    case PhotoField::Plik: return Plik;
    case PhotoField::Nazwa: return Nazwa;
    case PhotoField::Kat: return Kat;
    case PhotoField::Ilosc: return Ilosc ? std::to_string(*Ilosc) : std::string();
    }
    return {};
}

// Empty text means no quantity. "+5" gives 5, while "5x", " 5", "+" or a value outside int32
// throws the field error; "-3" parses but throws because a count cannot be negative.
std::optional<std::int32_t> parseQuantity(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // One optional sign, then digits only.
    const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    std::int32_t quantity = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), quantity);
    // from_chars takes a leading '-' but not '+', which is why '+' is stripped; "+-5" would leave
    // "-5" and parse, so it is rejected here as malformed.
    const bool signedTwice = text.front() == '+' && !digits.empty() && digits.front() == '-';
    if (digits.empty() || signedTwice || error != std::errc() || end != digits.data() + digits.size())
        throw Error("'" + std::string(text) + "' is not a valid integer value for field 'Ilosc'");
    if (quantity < 0)
        throw Error("Ilość odbitek nie może być ujemna.");
    return quantity;
}

// recNo is 1-based; an out-of-range value, including any value on an empty list, is ignored
// without settling the pending record.
void PhotoList::setRecNo(int recNo)
{
    if (recNo < 1 || recNo > recordCount())
        return;
    checkBrowseMode();
    moveCursor(recNo - 1);
}

void PhotoList::first()
{
    checkBrowseMode();
    eof_ = records_.empty();
    if (!eof_)
        moveCursor(0);
}

void PhotoList::next()
{
    checkBrowseMode();
    // At the last row this sets eof_ and leaves the cursor where it is: with 3 rows and cursor 2,
    // 3 >= 3.
    eof_ = cursor_ + 1 >= recordCount();
    if (!eof_)
        moveCursor(cursor_ + 1);
}

const PhotoRecord& PhotoList::current() const
{
    static const PhotoRecord none;
    // While inserting or editing, reads see the uncommitted pending record; with no row selected
    // (cursor -1), a shared empty record comes back.
    if (state_ != State::Browse)
        return pending_;
    return cursor_ < 0 ? none : records_[static_cast<std::size_t>(cursor_)];
}

void PhotoList::append()
{
    checkBrowseMode();
    pending_ = {};
    // Unmodified, so navigating away before any setter drops this empty record instead of posting
    // it.
    modified_ = false;
    state_ = State::Insert;
    if (AfterInsert)
        AfterInsert();
}

void PhotoList::edit()
{
    if (state_ != State::Browse)
        return;
    if (records_.empty())
        throwEmpty();
    pending_ = records_[static_cast<std::size_t>(cursor_)];
    modified_ = false;
    state_ = State::Edit;
}

void PhotoList::post()
{
    if (state_ == State::Browse)
        throw Error("Dataset not in edit or insert mode");
    if (state_ == State::Insert) {
        // The observer is told the new row's index, which is the count before the push.
        const int row = recordCount();
        if (observer_)
            observer_->recordAboutToBeAppended(row);
        records_.push_back(std::move(pending_));
        quantitySum_ += records_.back().Ilosc.value_or(0);
        state_ = State::Browse;
        if (observer_)
            observer_->recordAppended();
        moveCursor(row);
    } else {
        auto& stored = records_[static_cast<std::size_t>(cursor_)];
        // Adjusts by the difference: stored 2 and pending 5 add 3.
        quantitySum_ += pending_.Ilosc.value_or(0) - stored.Ilosc.value_or(0);
        stored = std::move(pending_);
        state_ = State::Browse;
        recordChanged(cursor_);
    }
    pending_ = {};
    if (AfterPost)
        AfterPost();
}

void PhotoList::cancel()
{
    state_ = State::Browse;
    pending_ = {};
}

void PhotoList::remove()
{
    // An unposted insert is only dropped; the list is unchanged.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (records_.empty())
        throwEmpty();
    cancel();
    const int row = cursor_;
    if (observer_)
        observer_->recordAboutToBeRemoved(row);
    quantitySum_ -= records_[static_cast<std::size_t>(row)].Ilosc.value_or(0);
    records_.erase(records_.begin() + row);
    if (observer_)
        observer_->recordRemoved();
    // The cursor falls back to the new last row; removing the only row leaves it at -1.
    moveCursor(std::min(row, recordCount() - 1));
    if (AfterDelete)
        AfterDelete();
}

void PhotoList::restore(int row, PhotoRecord record)
{
    checkBrowseMode();
    // A row equal to the count appends at the end.
    row = std::clamp(row, 0, recordCount());
    if (observer_)
        observer_->recordAboutToBeAppended(row);
    quantitySum_ += record.Ilosc.value_or(0);
    records_.insert(records_.begin() + row, std::move(record));
    if (observer_)
        observer_->recordAppended();
    moveCursor(row);
    if (AfterPost)
        AfterPost();
}

PhotoRecord& PhotoList::pending()
{
    if (state_ == State::Browse)
        throw Error("Dataset not in edit or insert mode");
    // Any setter marks the record modified, so checkBrowseMode will post it rather than cancel.
    modified_ = true;
    return pending_;
}

void PhotoList::setPlik(std::string_view text)
{
    pending().Plik = std::string(text);
}

void PhotoList::setNazwa(std::string_view text)
{
    pending().Nazwa = shortenedName(text, kNazwaLength);
}

void PhotoList::setKat(std::string_view text)
{
    pending().Kat = std::string(text);
}

void PhotoList::setIlosc(std::optional<std::int32_t> quantity)
{
    pending().Ilosc = quantity;
}

void PhotoList::setFit(const PhotoFit& fit)
{
    pending().fit = fit;
}

// Writes straight into the stored row without a post, and at() throws for a bad row. The value is
// mirrored into pending_ when that row is being edited, so a later post does not overwrite it.
void PhotoList::changeFit(int row, const PhotoFit& fit)
{
    records_.at(static_cast<std::size_t>(row)).fit = fit;
    if (state_ == State::Edit && row == cursor_)
        pending_.fit = fit;
    recordChanged(row);
}

void PhotoList::setQuantityText(std::string_view text)
{
    if (state_ == State::Browse)
        throw Error("Dataset not in edit or insert mode");
    setIlosc(parseQuantity(text));
}

bool PhotoList::locate(std::string_view fieldName, std::string_view value)
{
    const auto field = fieldNamed(fieldName);
    if (!field)
        throw Error("Field '" + std::string(fieldName) + "' not found");
    checkBrowseMode();
    if (records_.empty())
        return false;
    // The current row is checked first so that a match there leaves the cursor still; otherwise
    // the first match from the top wins.
    if (records_[static_cast<std::size_t>(cursor_)].text(*field) == value)
        return true;
    for (int row = 0; row < recordCount(); ++row) {
        if (records_[static_cast<std::size_t>(row)].text(*field) == value) {
            moveCursor(row);
            return true;
        }
    }
    return false;
}

void PhotoList::disableControls()
{
    ++controlsDisabled_;
}

void PhotoList::enableControls()
{
    // An unbalanced call is ignored, and only the call bringing the count to zero flushes; the
    // range is clipped because rows may have been removed meanwhile.
    if (controlsDisabled_ == 0 || --controlsDisabled_ > 0 || !observer_)
        return;
    if (firstChangedWhileDisabled_ >= 0 && firstChangedWhileDisabled_ < recordCount())
        observer_->recordsChanged(firstChangedWhileDisabled_, std::min(lastChangedWhileDisabled_, recordCount() - 1));
    firstChangedWhileDisabled_ = lastChangedWhileDisabled_ = -1;
    observer_->currentChanged(cursor_);
}

// Records and the sum are copied, but not the observer, callbacks, state or pending record; the
// cursor starts on the first row.
PhotoList PhotoList::detachedCopy() const
{
    PhotoList copy;
    copy.records_ = records_;
    copy.quantitySum_ = quantitySum_;
    copy.cursor_ = records_.empty() ? -1 : 0;
    copy.eof_ = records_.empty();
    return copy;
}

// Rows are paired by position over the shared count. Each differing name goes through edit and
// post, so observers and AfterPost fire, and the cursor ends on the last row.
void PhotoList::takeNamesFrom(const PhotoList& changed)
{
    for (int row = 0; row < std::min(recordCount(), changed.recordCount()); ++row) {
        if (record(row).Nazwa == changed.record(row).Nazwa)
            continue;
        setRecNo(row + 1);
        edit();
        setNazwa(changed.record(row).Nazwa);
        post();
    }
    setRecNo(recordCount());
}

void PhotoList::checkBrowseMode()
{
    if (state_ == State::Browse)
        return;
    if (modified_)
        post();
    else
        cancel();
}

void PhotoList::moveCursor(int row)
{
    cursor_ = row;
    if (observer_ && controlsDisabled_ == 0)
        observer_->currentChanged(row);
}

void PhotoList::recordChanged(int row)
{
    if (!observer_)
        return;
    if (controlsDisabled_ == 0) {
        observer_->recordsChanged(row, row);
        return;
    }
    // The range only widens, covering every row changed since the first disable.
    firstChangedWhileDisabled_ = firstChangedWhileDisabled_ < 0 ? row : std::min(firstChangedWhileDisabled_, row);
    lastChangedWhileDisabled_ = std::max(lastChangedWhileDisabled_, row);
}

} // namespace fotozam::order
