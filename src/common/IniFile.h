#pragma once

// A settings file of sections and "key=value" lines, stored in code page 1250 (or in UTF-8 when it
// starts with a UTF-8 byte-order mark), read and written with the rules desktop programs of this
// kind have always followed, so files written by hand or by older versions read the same. Lines end
// with CR LF, LF or CR alone.

#include <string>
#include <string_view>
#include <vector>

namespace fotozam {

struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
};

class IniFile {
public:
    // Only records the path: nothing is read or created until a value is read or written.
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }

    // The value of key in section, both matched without regard to letter case (the first such
    // section and key win). The value is trimmed of blanks, loses one pair of matching quotation
    // marks (" or ') around it, and is cut to 2047 characters. A missing or unreadable file, a
    // missing section or key gives defaultValue.
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

    // The value as a whole number: decimal, or hexadecimal after "0x"; defaultValue for any other
    // text and for a missing value.
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;

    // Sets key in section to value exactly (an empty value leaves "key="; a line break in it becomes
    // a space), creating the file, the section and the key as needed and keeping every other line
    // byte for byte. The file is
    // replaced atomically, so a crash or a full disk never leaves half of it.
    // Throws IniWriteError naming the full path when the file is read-only or cannot be written.
    void writeString(std::string_view section, std::string_view key, std::string_view value);

    // Writes several keys, in order, as writeString would one after the other, in one replacement
    // of the file: afterwards it holds all of them or, on a failure, none.
    void writeStrings(const std::vector<IniEntry>& entries);

private:
    std::string path_;
};

} // namespace fotozam
