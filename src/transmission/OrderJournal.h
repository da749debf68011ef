#pragma once

// The journal of an order under way, beside the program: what is needed to finish the order after a
// stop, a failure or a crash (its server and directory, its description, the names for its mail,
// and each photo with where it goes and whether it is there), in a settings file of the program's
// own. Written as a whole (JournalWriter: at most once a second as photos go); removed once the order
// has gone through.

#include "common/Error.h"
#include "common/Files.h"
#include "order/PaperFit.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fotozam::transmission {

inline constexpr std::string_view kJournalName = ".wysylka.ini";
inline constexpr int kDescriptionUnderWay = -1;

// A journal the program cannot trust: damaged, cut short, or not of its making.
class JournalError : public Error {
public:
    using Error::Error;
};

struct JournalPhoto {
    std::string path;           // the local file, as the file system names it
    std::uint64_t size = 0;     // and its size and time of change when the order began
    std::int64_t modified = 0;  // nanoseconds since 1970
    std::string directory;      // its folder directory on the server; empty: the order directory
    std::string name;           // its name there
    bool sent = false;
    std::int32_t prints = 0;    // the prints ordered; 0 in a journal that did not keep them
    order::PhotoFit fit = {};   // how it fills the paper of the order's paperShape
    friend bool operator==(const JournalPhoto&, const JournalPhoto&) = default;
};

// Whether the photo's file is still as it was when its order began (same size and time of change).
bool unchangedSinceBegun(const JournalPhoto& photo);

struct OrderJournal {
    std::string host;  // the server, as the order was begun on it
    int port = 21;
    std::string user;
    bool tls = false;
    std::string orderDirectory;  // also the mail's subject
    std::string stem;            // the local copy of the description is stem + ".txt"
    std::string description;     // the text of "Opis.Txt" and of the mail, UTF-8
    std::string paperShape;      // the print size the photos are fitted to; empty: they go as they are
    std::string firstName;       // the mail's names and reply address
    std::string surname;
    std::string email;
    bool descriptionSent = false;
    bool mailSent = false;
    // The photos (from 1, ascending) whose upload began and did not end, one for each session that
    // sends; or kDescriptionUnderWay alone.
    std::vector<int> underWay;
    std::vector<JournalPhoto> photos;

    int photosSent() const;
    // The photo (from 1) is under way; whether it was not already.
    bool markUnderWay(int number);
    // The photo (from 1) is on the server: sent, no longer under way, with the size and time its
    // file has now.
    void markSent(int number);
    friend bool operator==(const OrderJournal&, const OrderJournal&) = default;
};

// The journal's file: UTF-8 lines "key=value" under "[section]" headings; in values a backslash
// starts "\\", "\n", "\r" or "\xNN" (any byte that is not printable ASCII or part of a UTF-8
// character), so any path and any text comes back byte for byte.
std::string journalText(const OrderJournal& journal);

// Throws JournalError for anything but what journalText writes: an unknown version, a missing or
// malformed key, a photo count that does not match, a server name that could leave the order's
// directory ("..", a path delimiter) or hold a line break.
OrderJournal parseJournal(std::string_view text);

// Replaces the file as a whole (readable by its owner only); throws Error when it cannot.
void writeJournal(const std::string& path, const OrderJournal& journal);
// None when there is no journal; throws JournalError for one that cannot be trusted.
std::optional<OrderJournal> readJournal(const std::string& path);
// Writes an order's journal as the order goes: each change at most once every interval (each write
// replaces the file whole, as writeJournal does), and at once when asked. A journal that lags behind
// the server is safe: an order taken up again asks the server about every photo it sends. The caller
// guards the journal it passes; the writer guards only itself.
class JournalWriter {
public:
    static constexpr std::chrono::milliseconds kInterval{1000};

    explicit JournalWriter(std::string path, std::chrono::milliseconds interval = kInterval)
        : path_(std::move(path)), interval_(interval)
    {
    }

    // The journal changed: written when the last write is interval old, else later.
    void changed(const OrderJournal& journal);
    // Written now (the order's start, before "Opis.Txt", before the mail).
    void writeNow(const OrderJournal& journal);
    // Written now if a change waits.
    void flush(const OrderJournal& journal);
    const std::string& path() const { return path_; }

private:
    void write(const OrderJournal& journal);

    const std::string path_;
    const std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::optional<std::chrono::steady_clock::time_point> written_;
    bool waiting_ = false;
};

// Renames a journal that cannot be trusted to path + ".uszkodzony", replacing an older one, and
// removes the JPEG copies beside it.
void setJournalAside(const std::string& path);
void removeJournal(const std::string& path);

} // namespace fotozam::transmission
