#pragma once

// Calls carried from a worker thread to a window's thread through Qt's event queue. Qt's own locks
// are invisible to ThreadSanitizer (Debian's Qt is not instrumented), so every hand-over is told to
// it: released where the call is posted, acquired where it runs. Without ThreadSanitizer the
// annotations are nothing.

#include <QMetaObject>
#include <QObject>

#include <condition_variable>
#include <mutex>
#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace fotozam::ui {

// What happened on this thread before is seen by the thread that takes over at address.
inline void handOver([[maybe_unused]] void* address)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(address);
#endif
}

// This thread sees what happened before every hand-over at address.
inline void takeOver([[maybe_unused]] void* address)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(address);
#endif
}

// Runs call on receiver's thread, in the order posted; returns at once.
template <typename Call>
void postTo(QObject* receiver, Call call)
{
    handOver(receiver);
    QMetaObject::invokeMethod(
        receiver,
        [receiver, call = std::move(call)]() mutable {
            takeOver(receiver);
            call();
        },
        Qt::QueuedConnection);
}

// Runs call on receiver's thread and returns once it has run there. The wait is our own, not Qt's
// blocking connection: Qt frees that call's parts after its own wait, unseen by ThreadSanitizer.
template <typename Call>
void callAndWait(QObject* receiver, Call&& call)
{
    std::mutex mutex;
    std::condition_variable done;
    bool ran = false;
    postTo(receiver, [&] {
        call();
        const std::lock_guard lock(mutex);
        ran = true;
        done.notify_one();
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return ran; });
}

} // namespace fotozam::ui
