/*
 * POSIX side of the file layer. stateOf turns a stat record into size and nanosecond change time,
 * for both a path and an open descriptor. The constructor opens without blocking, checks through
 * fstat that the descriptor is a regular file, records its state, and then makes the descriptor
 * blocking again for reads. seek, read and now all work through native_ and report failures with
 * errno's text.
 */
#include "common/Files.h"

#include "common/Error.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fotozam {
namespace {

FileState stateOf(const struct stat& status)
{
    // Seconds are scaled to nanoseconds and the sub-second part is added: st_mtim of 2 s and 500
    // ns gives 2000000500.
    return {static_cast<std::uint64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

} // namespace

std::optional<FileState> fileState(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return stateOf(status);
}

FileForReading::FileForReading(const std::string& path)
    : path_(path), native_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
{
    if (native_ < 0)
        throw Error(path + ": " + std::strerror(errno));
    const int fd = static_cast<int>(native_);
    struct stat status {};
    // The descriptor is closed here because the destructor does not run when the constructor
    // throws.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw Error(path + ": not a regular file");
    }
    // The state comes from the same fstat that passed the check. O_NONBLOCK was needed only so
    // that opening a pipe would not wait, and it is then cleared so reads block as usual.
    opened_ = stateOf(status);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

FileForReading::~FileForReading()
{
    ::close(static_cast<int>(native_));
}

void FileForReading::seek(std::uint64_t offset)
{
    if (::lseek(static_cast<int>(native_), static_cast<off_t>(offset), SEEK_SET) < 0)
        throw Error(path_ + ": " + std::strerror(errno));
}

std::size_t FileForReading::read(char* buffer, std::size_t size)
{
    for (;;) {
        const auto n = ::read(static_cast<int>(native_), buffer, size);
        // A return of 0 is the end of the file.
        if (n >= 0)
            return static_cast<std::size_t>(n);
        // A signal that interrupts the read is retried. Any other failure throws.
        if (errno != EINTR)
            throw Error(path_ + ": " + std::strerror(errno));
    }
}

FileState FileForReading::now() const
{
    struct stat status {};
    if (::fstat(static_cast<int>(native_), &status) != 0)
        throw Error(path_ + ": " + std::strerror(errno));
    return stateOf(status);
}

} // namespace fotozam
