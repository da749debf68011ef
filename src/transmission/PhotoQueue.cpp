/*
 * Shares the journal's unsent photos among the sessions of one order, all under one mutex. next
 * marks the photo a session finished and hands it the next, giveBack puts an unfinished one back
 * in front, and sentAtStop closes one as the order stops. sending_ counts photos taken and not yet
 * finished or given back. Each change to the journal goes to the writer, and the condition
 * variable wakes a session that waits in next for the others.
 */
#include "transmission/PhotoQueue.h"

#include "transmission/Progress.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace fotozam::transmission {

PhotoQueue::PhotoQueue(OrderJournal& journal, JournalWriter& writer, std::function<bool()> stopping)
    : journal_(journal), writer_(writer), stopping_(std::move(stopping))
{
    // Numbers count from 1. stable_sort puts the largest first and keeps journal order among equal
    // sizes: sizes 5, 9, 5 give the order 2, 1, 3.
    std::vector<int> unsent;
    for (std::size_t i = 0; i < journal_.photos.size(); ++i)
        if (!journal_.photos[i].sent)
            unsent.push_back(static_cast<int>(i) + 1);
    std::stable_sort(unsent.begin(), unsent.end(),
                     [&](int a, int b) { return journal_.photos[a - 1].size > journal_.photos[b - 1].size; });
    waiting_.assign(unsent.begin(), unsent.end());
    for (const int number : unsent)
        waitingBytes_ += sizeOf(number);
    // Photos the journal still has under way from an earlier run may already be partly on the
    // server.
    for (const int number : journal_.underWay)
        if (number > 0)
            mayBeOnServer_.insert(number);
}

std::optional<PhotoQueue::Taken> PhotoQueue::next(int finished, bool waitsForAll)
{
    std::unique_lock lock(mutex_);
    bool changed = finished > 0;
    if (finished > 0)
        markFinished(finished);
    std::optional<Taken> taken;
    for (;;) {
        if (!waiting_.empty()) {
            const int number = waiting_.front();
            waiting_.pop_front();
            waitingBytes_ -= sizeOf(number);
            ++sending_;
            taken = Taken{number, mayBeOnServer_.contains(number)};
            changed = journal_.markUnderWay(number) || changed;
            break;
        }
        // With the queue empty, a session that does not waitsForAll gets none at once; one that
        // does gets none only when no other session still sends.
        if (!waitsForAll || sending_ == 0)
            break;
        // The finished photo is written before the wait, so the journal holds it however long the
        // others take. Each wait lasts up to 20 ms, so stopping is asked at that pace.
        if (std::exchange(changed, false))
            writer_.changed(journal_);
        changed_.wait_for(lock, std::chrono::milliseconds(20));
        if (stopping_())
            throw Cancelled();
    }
    if (changed)
        writer_.changed(journal_);
    return taken;
}

void PhotoQueue::sentAtStop(int number)
{
    const std::lock_guard lock(mutex_);
    markFinished(number);
    writer_.changed(journal_);
}

std::uint64_t PhotoQueue::sizeOf(int number) const
{
    return journal_.photos[static_cast<std::size_t>(number) - 1].size;
}

void PhotoQueue::markFinished(int number)
{
    journal_.markSent(number);
    --sending_;
    // allSent_ is set only here, so it turns true when the last taken photo finishes with nothing
    // left waiting.
    allSent_ = waiting_.empty() && sending_ == 0;
    changed_.notify_all();
}

PhotoQueue::Waiting PhotoQueue::waiting() const
{
    const std::lock_guard lock(mutex_);
    return {static_cast<int>(waiting_.size()), waitingBytes_};
}

bool PhotoQueue::nextIn(const std::string& directory) const
{
    const std::lock_guard lock(mutex_);
    return !waiting_.empty() && journal_.photos[static_cast<std::size_t>(waiting_.front()) - 1].directory == directory;
}

void PhotoQueue::giveBack(int number)
{
    const std::lock_guard lock(mutex_);
    // It goes to the front, so the next session takes it first; its journal entry stays under way.
    waiting_.push_front(number);
    waitingBytes_ += sizeOf(number);
    mayBeOnServer_.insert(number);
    --sending_;
    changed_.notify_all();
}

} // namespace fotozam::transmission
