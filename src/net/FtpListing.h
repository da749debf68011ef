#pragma once

// A directory's listing as FTP servers give it: "MLSD" lines (RFC 3659 facts) and "LIST" lines in
// the two forms servers use (Unix "ls -l", and MS-DOS as IIS writes it). Pure functions: the lines
// come in as the server sent them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fotozam::net {

struct ListedEntry {
    std::string name;
    bool file = false;                   // a regular file (not a directory or a link)
    std::optional<std::uint64_t> size;   // a file's size where the line gives it
    friend bool operator==(const ListedEntry&, const ListedEntry&) = default;
};

// "type=file;size=1234;modify=…; name": none for a line without facts and a name.
std::optional<ListedEntry> parseMlsdLine(std::string_view line);

// "-rw-r--r-- 1 ftp ftp 1234 Dec 14 09:01 name" (the group may be missing, the time a year) or
// "12-14-26  09:01AM   1234 name" / "<DIR>": none for any other line.
std::optional<ListedEntry> parseListLine(std::string_view line);

// What a listing tells of the files in its directory.
class DirectoryListing {
public:
    enum class Format { Mlsd, List };

    // The whole listing as it came (lines ending in CR LF or LF). Lines that tell nothing ("total
    // 12", empty ones) are passed over; any other line it cannot read makes absent names not known.
    DirectoryListing(std::string_view text, Format format);

    enum class Presence { Absent, Present, NotKnown };
    struct Held {
        Presence presence = Presence::NotKnown;
        std::uint64_t size = 0;  // where Present
    };
    // A file of this name: its size; absent when every line was read and none names it; not known
    // when the listing gives no size for it or a line could not be read.
    Held held(const std::string& name) const;

private:
    std::map<std::string, ListedEntry> entries_;
    bool whole_ = true;
};

} // namespace fotozam::net
