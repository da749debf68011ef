#pragma once

// One copy of the program at a time in a customer's folder: a lock the operating system holds for
// this process on a file in the folder (".fotozam.lock") and drops when the process ends, however
// it ends, so a crash never leaves a stale lock behind. A read-only lock file still locks. On Linux,
// where that file cannot be locked (another user's, a link, a directory, a file system without
// locks), a claim file made by exclusive creation (".fotozam.claim", naming its process) stands in;
// a dead holder's claim is stale.

#include <string>

namespace fotozam {

class FolderLock {
public:
    enum class State {
        Held,           // this copy holds it
        HeldElsewhere,  // another copy (or another lock of this one) holds it
        Unavailable,    // neither can be made: a folder that cannot be written
    };

    // Tries once, without waiting. folder ends in the delimiter.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }

    static constexpr const char* kFileName = ".fotozam.lock";
    static constexpr const char* kClaimFileName = ".fotozam.claim";

private:
    State state_ = State::Unavailable;
    // The claim file this copy made and removes at its end; empty when the lock file holds.
    std::string claim_;
    // The open lock file: a descriptor on POSIX, a handle on Windows.
    long long native_ = -1;
};

} // namespace fotozam
