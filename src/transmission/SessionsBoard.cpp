/*
 * Relays reports from session threads to the order's Progress on the order's thread. Status lines
 * are queued under the mutex. Bytes and waiting flags go into per-session atomics that are summed
 * on each pass. The first failure or error sets the stop flag. showUntilEveryoneEnded loops until
 * ended_ equals started_, so sessionStarted must precede each thread and sessionEnded must be that
 * thread's last call.
 */
#include "transmission/SessionsBoard.h"

#include "net/TcpConnection.h"

#include <algorithm>

namespace fotozam::transmission {

// One atomic slot per possible session, so a session's index must stay below mostSessions.
SessionsBoard::SessionsBoard(std::size_t mostSessions, OrderBytes start)
    : start_(start), sent_(mostSessions), waiting_(mostSessions)
{
}

void SessionsBoard::SessionProgress::status(const std::string& text)
{
    board_.post({text, false});
}

void SessionsBoard::SessionProgress::fileStatus(const std::string& text)
{
    board_.post({text, true});
}

void SessionsBoard::SessionProgress::bytes(const OrderBytes& bytes)
{
    board_.sent_[session_].store(bytes.sent, std::memory_order_relaxed);
    board_.waiting_[session_].store(bytes.waiting, std::memory_order_relaxed);
}

void SessionsBoard::SessionProgress::failure(const std::string& message, const std::string& detail)
{
    board_.stopWith(Failure{message, detail}, nullptr);
}

void SessionsBoard::post(Line line)
{
    const std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
    news_.notify_all();
}

void SessionsBoard::stop()
{
    stopping_ = true;
}

void SessionsBoard::fail(std::exception_ptr error)
{
    stopWith(std::nullopt, std::move(error));
}

void SessionsBoard::stopWith(std::optional<Failure> failure, std::exception_ptr error)
{
    const std::lock_guard lock(mutex_);
    // Later failures or errors are dropped, but stopping_ is still set and waiters are woken.
    if (!failure_ && !error_) {
        failure_ = std::move(failure);
        error_ = std::move(error);
    }
    stopping_ = true;
    news_.notify_all();
}

void SessionsBoard::sessionStarted()
{
    const std::lock_guard lock(mutex_);
    ++started_;
}

void SessionsBoard::sessionEnded()
{
    const std::lock_guard lock(mutex_);
    ++ended_;
    news_.notify_all();
}

void SessionsBoard::showUntilEveryoneEnded(Progress& shown, const Look& look)
{
    // Bytes come after every piece of every session: they are summed at this pace, not each told.
    constexpr auto kLook = std::chrono::milliseconds(5);
    OrderBytes told = start_;
    for (;;) {
        std::deque<Line> lines;
        std::size_t running = 0;
        {
            std::unique_lock lock(mutex_);
            // Wakes on a new line or when all sessions have ended, else after kLook; the lines are
            // swapped out so Progress is called without the mutex held.
            news_.wait_for(lock, kLook, [&] { return !lines_.empty() || ended_ == started_; });
            lines.swap(lines_);
            running = started_ - ended_;
        }
        for (const Line& line : lines) {
            if (line.ofPhoto) {
                ++photosBegun_;
                shown.fileStatus(line.text);
            } else {
                shown.status(line.text);
            }
        }
        OrderBytes now = start_;
        for (const auto& sent : sent_)
            now.sent += sent.load(std::memory_order_relaxed);
        // Each photo line counts as one photo begun, capped at the order's total: start_.photo 3
        // of 10 plus two lines gives 5.
        now.photo = std::min(start_.photo + photosBegun_, start_.photos);
        const auto waiting = static_cast<std::size_t>(
            std::count_if(waiting_.begin(), waiting_.end(), [](const auto& w) { return w.load(std::memory_order_relaxed); }));
        // Waiting only when every running session has raised its flag; with none running it is
        // false.
        now.waiting = running > 0 && waiting == running;
        if (now.sent != told.sent || now.photo != told.photo || now.waiting != told.waiting) {
            told = now;
            shown.bytes(now);
        }
        // Returns only after the final bytes have been shown, and without calling look.
        if (running == 0)
            return;
        look(now.sent - start_.sent);
        // A zero pause still calls the wait hook, so a customer's stop throws from here.
        net::pauseLikeAWait(std::chrono::milliseconds(0));
    }
}

std::optional<SessionsBoard::Failure> SessionsBoard::failure() const
{
    const std::lock_guard lock(mutex_);
    return failure_;
}

std::exception_ptr SessionsBoard::error() const
{
    const std::lock_guard lock(mutex_);
    return error_;
}

} // namespace fotozam::transmission
