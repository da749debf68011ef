#pragma once

// How alive a window stays: a zero-interval timer marks every turn of the event loop, and the figure
// is the longest gap between two turns.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace fotozam::bench {

// The longest gap, in milliseconds, between two turns of the event loop while run runs, counted
// from after (once a window run opens has had its first paint, which is no stall of what it does).
inline double longestGapWhile(const std::function<void()>& run, int after = 0)
{
    QElapsedTimer sinceLastTurn;
    qint64 longest = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceLastTurn.nsecsElapsed());
        sinceLastTurn.restart();
    });
    QTimer::singleShot(after, [&] {
        sinceLastTurn.start();
        turns.start(0);
    });
    run();
    return static_cast<double>(longest) / 1e6;
}

// The loop with nothing to do for a while (by default 15 s): this machine's own pauses, which no
// program goes below. The longer the while, the longer the rarest pause it sees.
inline double longestIdleGap(int milliseconds = 15000)
{
    return longestGapWhile([milliseconds] {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    });
}

} // namespace fotozam::bench
