#include "common/FolderLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fotozam {

FolderLock::FolderLock(const std::string& folder)
{
    const int fd = ::open((folder + kFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    // flock belongs to the open file: another open, in this process or another, is refused.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
        ::close(fd);
        return;
    }
    native_ = fd;
    state_ = State::Held;
}

FolderLock::~FolderLock()
{
    if (native_ >= 0)
        ::close(static_cast<int>(native_));
}

} // namespace fotozam
