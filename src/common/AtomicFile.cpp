#include "common/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fotozam {
namespace {

// Removes what writers of target that were killed left behind: temporary files named like ours that
// no living writer holds locked (a writer's lock ends with it).
void removeStaleTemporaries(const std::string& target)
{
    const std::filesystem::path path(target);
    const std::string prefix = path.filename().string() + ".";
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const bool temporary = name.size() == prefix.size() + 6 && name.starts_with(prefix)
                               && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                                              [](unsigned char c) { return std::isalnum(c) != 0; });
        if (!temporary)
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

} // namespace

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

    removeStaleTemporaries(target);
    // mkstemp makes the file readable by its owner only; a new file stays so, as it may hold the
    // customer's name, address and phone.
    std::string temporary = target + ".XXXXXX";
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

} // namespace fotozam
