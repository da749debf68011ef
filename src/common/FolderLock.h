#pragma once

// One copy of the program at a time in a customer's folder: a lock the operating system holds for
// this process on a file in the folder (".fotozam.lock") and drops when the process ends, however
// it ends, so a crash never leaves a stale lock behind.

#include <string>

namespace fotozam {

class FolderLock {
public:
    enum class State {
        Held,           // this copy holds it
        HeldElsewhere,  // another copy (or another lock of this one) holds it
        Unavailable,    // the lock file cannot be made: a folder that cannot be written
    };

    // Tries once, without waiting. folder ends in the delimiter.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }

    static constexpr const char* kFileName = ".fotozam.lock";

private:
    State state_ = State::Unavailable;
    // The open lock file: a descriptor on POSIX, a handle on Windows.
    long long native_ = -1;
};

} // namespace fotozam
