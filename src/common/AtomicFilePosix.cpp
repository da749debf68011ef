#include "common/AtomicFilePlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fotozam::atomic_file {

namespace {

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A new temporary file, locked, that still stands under its name: a clean-up may remove a file in
// the moment between its creation and its lock, and its writer then takes another name.
int createLockedTemporary(std::string& temporary, const std::string& prefix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = prefix + "XXXXXX";
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        errno = 0;
        // Where the file system has no locks, no clean-up can lock the file to remove it either.
        int locked = 0;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat held {};
        if ((locked != 0 && errno != ENOLCK && errno != EOPNOTSUPP) || ::fstat(fd, &held) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            ::close(fd);
            errno = error;
            return -1;
        }
        if (held.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    return -1;
}

} // namespace

// A living writer holds its temporary file locked from its first moment under the name (see
// createLockedTemporary); the lock ends with its writer.
void removeIfAbandoned(const std::filesystem::path& temporary)
{
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat opened {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(temporary.c_str(), &named) == 0
        && sameFile(opened, named))
        ::unlink(temporary.c_str());
    ::close(fd);
}

bool writeAndReplace(const std::filesystem::path& target, const std::filesystem::path& temporaryPrefix, std::string_view bytes,
                     std::error_code& failure)
{
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // The read-only attribute of the designed platform is a file without write permission here;
    // checked by mode so that it holds for a privileged user too.
    if (exists && (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0))
        return false;
    // mkstemp makes the file readable by its owner only; a new file stays so, as it may hold the
    // customer's name, address and phone.
    std::string temporary;
    const int fd = createLockedTemporary(temporary, temporaryPrefix.string());
    if (fd < 0) {
        failure.assign(errno, std::generic_category());
        return false;
    }
    bool written = !exists || ::fchmod(fd, existing.st_mode & 07777) == 0;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    // Renamed while still locked, so no other writer takes it for a killed one's.
    written = written && ::fsync(fd) == 0 && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!written) {
        failure.assign(errno, std::generic_category());
        ::unlink(temporary.c_str());
    }
    ::close(fd);
    return written;
}

} // namespace fotozam::atomic_file
