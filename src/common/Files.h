#pragma once

// The file system as the core uses it. Paths are UTF-8 strings inside the program; the system
// takes them in its own form (UTF-16 on Windows, where a path made straight from a narrow string
// would be read in the ANSI code page), so every file the core opens, searches or tests is named
// through pathOf, and names read from the system come back through utf8Of.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fotozam {

// Never throws: on Windows, malformed UTF-8 gives a name no file has.
std::filesystem::path pathOf(std::string_view utf8);
std::string utf8Of(const std::filesystem::path& path);

// A file's size and time of change (nanoseconds since 1970, to the precision the file system keeps:
// 1 ns on Linux, 100 ns on Windows).
struct FileState {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    friend bool operator==(const FileState&, const FileState&) = default;
};
// None when the file cannot be looked at.
std::optional<FileState> fileState(const std::string& path);

// A local regular file open for reading, closed on every way out. Opening never waits: a named pipe
// in a photo's place fails at once instead of waiting for a writer.
class FileForReading {
public:
    // Throws Error ("path: the system's reason") when path is no regular file or cannot be read.
    explicit FileForReading(const std::string& path);
    ~FileForReading();
    FileForReading(const FileForReading&) = delete;
    FileForReading& operator=(const FileForReading&) = delete;

    // The file as it was when opened.
    const FileState& opened() const { return opened_; }
    // Reading goes on from offset.
    void seek(std::uint64_t offset);
    // Up to size bytes from the current position; 0 at the end. Throws Error.
    std::size_t read(char* buffer, std::size_t size);
    // The file as it is now, through the open file (a file renamed meanwhile is still this one).
    FileState now() const;

private:
    std::string path_;
    // A descriptor on POSIX, a handle on Windows.
    std::intptr_t native_ = -1;
    FileState opened_;
};

// The whole of a local regular file, read through FileForReading; throws its Error.
std::string wholeFile(const std::string& path);

} // namespace fotozam
