#include "common/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fotozam {

bool replaceFileAtomically(const std::string& path, std::string_view bytes)
{
    std::error_code ignored;
    const auto target = std::filesystem::is_symlink(path, ignored)
                            ? std::filesystem::canonical(path, ignored).string()
                            : path;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // The read-only attribute of the designed platform is a file without write permission here;
    // checked by mode so that it holds for a privileged user too.
    if (exists && (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0))
        return false;

    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool written = ::fchmod(fd, exists ? existing.st_mode & 07777 : 0666 & ~mask) == 0;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    written = written && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace fotozam
