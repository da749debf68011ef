#pragma once

// The photos of an order still to go, shared out among its sessions: the largest first, each
// session taking the next one when it has finished one. Every hand-over changes the journal once
// (the photo finished is sent, the next one under way), which its writer writes at its pace; a photo
// stays under way in the journal until it is sent, so a later run asks the server what it holds of it.

#include "transmission/OrderJournal.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace fotozam::transmission {

class PhotoQueue {
public:
    struct Taken {
        int number = 0;             // from 1, in the journal's photos
        bool mayBeOnServer = false;  // a part of it may be there: an earlier run or session began it
    };

    // journal and writer outlive the queue; stopping is asked while a session waits, and throws
    // Cancelled.
    PhotoQueue(OrderJournal& journal, JournalWriter& writer, std::function<bool()> stopping);

    // The photo a session takes after finishing finished (0: none), or none when nothing is left
    // for it. A session that waitsForAll (the one that goes on with the order) waits while others
    // still send: a session that leaves gives its photo back.
    std::optional<Taken> next(int finished, bool waitsForAll);
    // A photo a session that leaves did not finish; whoever takes it asks the server first.
    void giveBack(int number);
    // A photo the server confirmed as the order stopped: sent, and the session takes no other.
    void sentAtStop(int number);
    // Whether every photo is sent: a session still logging in has nothing left to do.
    bool allSent() const { return allSent_.load(std::memory_order_relaxed); }
    // The photos no session has taken yet, and their bytes.
    struct Waiting {
        int photos = 0;
        std::uint64_t bytes = 0;
    };
    Waiting waiting() const;
    // Whether the photo next in turn goes into this folder directory.
    bool nextIn(const std::string& directory) const;

private:
    // A photo a session finished is sent; under the lock.
    void markFinished(int number);
    std::uint64_t sizeOf(int number) const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    OrderJournal& journal_;
    JournalWriter& writer_;
    const std::function<bool()> stopping_;
    std::deque<int> waiting_;
    std::uint64_t waitingBytes_ = 0;
    std::set<int> mayBeOnServer_;
    int sending_ = 0;
    std::atomic<bool> allSent_{false};
};

} // namespace fotozam::transmission
