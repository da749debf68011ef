#pragma once

// What the sessions of one order, each on a thread of its own, show through the order's Progress,
// which only the order's thread may touch: their status lines in the order they came, the bytes of
// all of them summed (waiting while every session still sending waits to connect again), and the
// first failure or error, which stops every session.

#include "transmission/Progress.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fotozam::transmission {

class SessionsBoard {
public:
    struct Failure {
        std::string message;
        std::string detail;
    };

    // start: where the order stood when the sessions began (its photos sent and their bytes);
    // mostSessions: how many may be started, each numbered from 0 in the order started.
    SessionsBoard(std::size_t mostSessions, OrderBytes start);

    // One session's Progress, for its thread only: its bytes count from 0 over the photos it sends.
    class SessionProgress final : public Progress {
    public:
        SessionProgress(SessionsBoard& board, std::size_t session) : board_(board), session_(session) {}
        void status(const std::string& text) override;
        void fileStatus(const std::string& text) override;
        void resetBar(int) override {}
        void stepBar() override {}
        void bytes(const OrderBytes& bytes) override;
        void failure(const std::string& message, const std::string& detail) override;

    private:
        SessionsBoard& board_;
        std::size_t session_;
    };

    // Whether the sessions are to stop: a failure, an error, or stop() was called.
    bool stopping() const { return stopping_.load(std::memory_order_relaxed); }
    void stop();
    // An error a session cannot handle (the journal cannot be written); the first one is kept.
    void fail(std::exception_ptr error);
    // Called on the order's thread before a session's thread starts, and by that thread as its last
    // step.
    void sessionStarted();
    void sessionEnded();

    // On the order's thread: shows what the sessions tell, calling the thread's wait hook meanwhile
    // (which may throw, a customer's stop) and looking, with the bytes the sessions have sent so far
    // (which may start sessions), until every session started has ended.
    using Look = std::function<void(std::uint64_t sentBySessions)>;
    void showUntilEveryoneEnded(Progress& shown, const Look& look);

    std::optional<Failure> failure() const;
    std::exception_ptr error() const;

private:
    struct Line {
        std::string text;
        bool ofPhoto = false;
    };

    void post(Line line);
    // Keeps the first failure or error (one of the two given), and stops every session.
    void stopWith(std::optional<Failure> failure, std::exception_ptr error);

    mutable std::mutex mutex_;
    std::condition_variable news_;
    std::deque<Line> lines_;
    std::optional<Failure> failure_;
    std::exception_ptr error_;
    std::size_t started_ = 0;
    std::size_t ended_ = 0;
    int photosBegun_ = 0;
    std::atomic<bool> stopping_{false};
    const OrderBytes start_;
    std::vector<std::atomic<std::uint64_t>> sent_;  // each session's bytes
    std::vector<std::atomic<bool>> waiting_;        // each session waiting to connect again
};

} // namespace fotozam::transmission
