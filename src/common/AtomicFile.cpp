#include "common/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fotozam {
namespace {

// The mark in every temporary file's name: ".<target's name>.fotozam-tmp-XXXXXX", a name no person
// would give a file, so the clean-up never takes a customer's "Ust.ini.backup" for one of ours.
constexpr std::string_view kTemporaryMark = ".fotozam-tmp-";

bool isOurTemporary(const std::string& name)
{
    const auto mark = name.rfind(kTemporaryMark);
    return name.size() > 1 && name[0] == '.' && mark != std::string::npos && mark > 1
           && name.size() == mark + kTemporaryMark.size() + 6
           && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(mark + kTemporaryMark.size()), name.end(),
                          [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Removes what killed writers left in folder: our temporary files, of any target (a description
// copy's name is new with every order), that no living writer holds locked (a lock ends with its
// writer).
void removeStaleTemporaries(const std::filesystem::path& folder)
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!isOurTemporary(it->path().filename().string()))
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

    const std::filesystem::path targetPath(target);
    const std::filesystem::path folder = targetPath.has_parent_path() ? targetPath.parent_path() : ".";
    removeStaleTemporaries(folder);
    // mkstemp makes the file readable by its owner only; a new file stays so, as it may hold the
    // customer's name, address and phone.
    std::string temporary = (folder / ("." + targetPath.filename().string() + std::string(kTemporaryMark) + "XXXXXX")).string();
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
