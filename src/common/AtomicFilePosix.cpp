#include "common/AtomicFilePlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fotozam::atomic_file {

// A living writer holds its temporary file locked; the lock ends with its writer.
void removeIfAbandoned(const std::filesystem::path& temporary)
{
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(temporary.c_str());
    ::close(fd);
}

bool writeAndReplace(const std::filesystem::path& target, const std::filesystem::path& temporaryPrefix, std::string_view bytes)
{
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // The read-only attribute of the designed platform is a file without write permission here;
    // checked by mode so that it holds for a privileged user too.
    if (exists && (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0))
        return false;
    // mkstemp makes the file readable by its owner only; a new file stays so, as it may hold the
    // customer's name, address and phone.
    std::string temporary = temporaryPrefix.string() + "XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool written = ::flock(fd, LOCK_EX) == 0 && (!exists || ::fchmod(fd, existing.st_mode & 07777) == 0);
    for (std::size_t done = 0; written && done < bytes.size();) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    // Renamed while still locked, so no other writer takes it for a killed one's.
    written = written && ::fsync(fd) == 0 && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!written)
        ::unlink(temporary.c_str());
    ::close(fd);
    return written;
}

} // namespace fotozam::atomic_file
