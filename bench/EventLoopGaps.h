#pragma once

// How alive a window stays: a zero-interval timer marks every turn of the event loop, and the figure
// is the longest gap between two turns.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace fotozam::bench {

// The longest gap, in milliseconds, between two turns of the event loop while run runs.
inline qint64 longestGapWhile(const std::function<void()>& run)
{
    QElapsedTimer sinceLastTurn;
    qint64 longest = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] { longest = std::max(longest, sinceLastTurn.restart()); });
    QTimer::singleShot(0, [&] {
        sinceLastTurn.start();
        turns.start(0);
    });
    run();
    return longest;
}

} // namespace fotozam::bench
