#include "common/FolderLock.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace fotozam {
namespace {

// A process as the claim names it: its id and when it started (clock ticks since boot), so that
// a new process given a dead holder's id is not taken for it.
struct Holder {
    long id = 0;
    unsigned long long started = 0;
    friend bool operator==(const Holder&, const Holder&) = default;
};

std::optional<unsigned long long> startOf(long id)
{
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return std::nullopt;
    // After the name in parentheses come fields 3 to 21 (state … itrealvalue), then the start time (22).
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long started = 0;
    return fields >> started ? std::optional(started) : std::nullopt;
}

bool running(const Holder& holder)
{
    return holder.id > 0 && (::kill(static_cast<pid_t>(holder.id), 0) == 0 || errno == EPERM)
           && startOf(holder.id) == holder.started;
}

std::string textOf(const Holder& holder)
{
    return std::to_string(holder.id) + " " + std::to_string(holder.started) + "\n";
}

// The holder a claim names; none when it cannot be read as one.
std::optional<Holder> claimedBy(const std::string& claim)
{
    const int fd = ::open(claim.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    char text[64] = {};
    const auto n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    Holder holder;
    return n > 0 && std::sscanf(text, "%ld %llu", &holder.id, &holder.started) == 2 ? std::optional(holder) : std::nullopt;
}

Holder thisProcess()
{
    return {static_cast<long>(::getpid()), startOf(::getpid()).value_or(0)};
}

enum class Claim { Made, Taken, Impossible };

Claim makeClaim(const std::string& claim, const Holder& self)
{
    const int fd = ::open(claim.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return errno == EEXIST ? Claim::Taken : Claim::Impossible;
    const std::string text = textOf(self);
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) {
        ::unlink(claim.c_str());
        return Claim::Impossible;
    }
    return Claim::Made;
}

// Where the lock file cannot be locked (a symbolic link, a directory, another user's file, a file
// system without locks), a file made by exclusive creation and naming its holder stands in; a
// holder that died leaves it stale, and the next start takes it over.
FolderLock::State claimByCreation(const std::string& claim)
{
    const Holder self = thisProcess();
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (makeClaim(claim, self)) {
        case Claim::Impossible:
            return FolderLock::State::Unavailable;
        case Claim::Made:
            // Another start that found a stale claim may have removed ours before making its own.
            return claimedBy(claim) == self ? FolderLock::State::Held : FolderLock::State::HeldElsewhere;
        case Claim::Taken:
            if (const auto holder = claimedBy(claim); holder && running(*holder))
                return FolderLock::State::HeldElsewhere;
            ::unlink(claim.c_str());
        }
    }
    return FolderLock::State::HeldElsewhere;
}

} // namespace

FolderLock::FolderLock(const std::string& folder)
{
    const std::string path = folder + kFileName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // flock needs no write access: a lock file made read-only (or another user's) still locks.
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0) {
        // flock belongs to the open file: another open, in this process or another, is refused.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            native_ = fd;
            state_ = State::Held;
            return;
        }
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            state_ = State::HeldElsewhere;
            return;
        }
    }
    state_ = claimByCreation(folder + kClaimFileName);
    if (state_ == State::Held)
        claim_ = folder + kClaimFileName;
}

FolderLock::~FolderLock()
{
    if (native_ >= 0)
        ::close(static_cast<int>(native_));
    if (!claim_.empty() && claimedBy(claim_) == thisProcess())
        ::unlink(claim_.c_str());
}

} // namespace fotozam
