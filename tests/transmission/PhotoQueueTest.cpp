/*
 * Tests PhotoQueue, which hands an order's unsent photos to one or more sending sessions and
 * records each hand-over in the journal through a JournalWriter. next takes the number of the
 * photo the caller just finished, 0 for none, and a flag saying whether the caller may wait for
 * photos other sessions still hold. giveBack returns a photo to the queue.
 */
#include "transmission/PhotoQueue.h"

#include "support/TempFolder.h"
#include "transmission/Progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace fotozam::transmission {
namespace {

class PhotoQueueTest : public ::testing::Test {
protected:
    // Photos of these sizes, those numbered in sent already on the server.
    void photosOf(std::vector<std::uint64_t> sizes, std::vector<int> sent = {})
    {
        for (std::size_t i = 0; i < sizes.size(); ++i)
            journal.photos.push_back({.path = folder.file(std::to_string(i + 1) + ".jpg"), .size = sizes[i], .modified = 0,
                                      .directory = "", .name = std::to_string(i + 1) + ".jpg", .sent = false});
        for (const int number : sent)
            journal.photos[static_cast<std::size_t>(number) - 1].sent = true;
    }
    // An absent journal file gives an empty journal, so checks compare contents rather than an
    // empty optional.
    OrderJournal written() const { return readJournal(folder.file(".wysylka.ini")).value_or(OrderJournal{}); }

    test::TempFolder folder;
    OrderJournal journal = [] {
        OrderJournal made;
        made.orderDirectory = "zamowienie";
        made.stem = "kopia";
        return made;
    }();
    std::atomic<bool> stopping{false};
    // Writes every change at once, so that each one can be read back.
    JournalWriter everyChange{folder.file(".wysylka.ini"), std::chrono::milliseconds(0)};
};

TEST_F(PhotoQueueTest, TheLargestGoFirstAndEachHandOverChangesTheJournalOnce)
{
    // Sizes 9, 9, 7, 5, 5 and 1 belong to photos 2, 5, 6, 1, 3 and 4. Photo 6 is already sent, so
    // the expected order is 2, 5, 1, 3, 4.
    photosOf({5, 9, 5, 1, 9, 7}, {6});
    PhotoQueue queue(journal, everyChange, [&] { return stopping.load(); });
    std::vector<int> order;
    int finished = 0;
    // Each call passes the photo just finished, which the queue marks sent before handing out the
    // next. The last call therefore leaves all six sent.
    while (const auto taken = queue.next(finished, true)) {
        EXPECT_FALSE(taken->mayBeOnServer);
        EXPECT_EQ(written().underWay, std::vector<int>{taken->number}) << "the one taken, the one before sent";
        order.push_back(finished = taken->number);
    }
    EXPECT_EQ(order, (std::vector<int>{2, 5, 1, 3, 4})) << "by size, the list's order among equals, the sent one left out";
    EXPECT_EQ(written().photosSent(), 6);
    EXPECT_TRUE(written().underWay.empty());
}

TEST_F(PhotoQueueTest, APhotoGivenBackOrBegunEarlierIsAskedAboutFirst)
{
    photosOf({1, 2, 3});
    journal.underWay = {1};
    PhotoQueue queue(journal, everyChange, [&] { return stopping.load(); });
    // Photo 3 is the largest; once given back it is handed out again, this time with mayBeOnServer
    // set.
    const auto first = queue.next(0, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->number, 3);
    queue.giveBack(3);
    const auto again = queue.next(0, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->number, 3);
    EXPECT_TRUE(again->mayBeOnServer) << "given back";
    EXPECT_EQ(written().underWay, (std::vector<int>{1, 3})) << "a photo given back stays under way";
    EXPECT_EQ(queue.next(3, false)->number, 2);
    const auto begun = queue.next(2, false);
    ASSERT_TRUE(begun);
    EXPECT_EQ(begun->number, 1);
    EXPECT_TRUE(begun->mayBeOnServer) << "under way in the journal it began with";
}

TEST_F(PhotoQueueTest, TheOrdersOwnSessionWaitsWhileOthersSendAndAStopEndsTheWait)
{
    photosOf({2, 1});
    // The queue asks whether to stop each time it looks again while it waits: then a session waits.
    std::promise<void> waiting;
    std::once_flag told;
    PhotoQueue queue(journal, everyChange, [&] {
        std::call_once(told, [&] { waiting.set_value(); });
        return stopping.load();
    });
    // Photo 1, of size 2, goes to the first session and photo 2 to the second.
    ASSERT_EQ(queue.next(0, false)->number, 1);
    ASSERT_EQ(queue.next(0, false)->number, 2);
    EXPECT_FALSE(queue.next(0, false)) << "a further session ends when nothing is waiting";

    // The other session gives its photo back while this one waits: it takes it, and ends once it is sent.
    std::thread other([&] {
        waiting.get_future().wait();
        queue.giveBack(2);
    });
    // The own session finishes photo 1 and finds nothing free while photo 2 is held, so it waits.
    // The promise, set on the first stop check, lets the other thread give photo 2 back only after
    // that wait has begun.
    const auto taken = queue.next(1, true);
    other.join();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->number, 2);
    EXPECT_FALSE(queue.next(2, true));

    // In a new queue the first session takes photo 1, so the own session would wait on it; with
    // stopping set, that wait ends in Cancelled.
    journal.photos[0].sent = false;
    PhotoQueue once(journal, everyChange, [&] { return stopping.load(); });
    ASSERT_EQ(once.next(0, false)->number, 1);
    stopping = true;
    EXPECT_THROW(once.next(0, true), Cancelled) << "a session waiting for another is stopped too";
}

} // namespace
} // namespace fotozam::transmission
