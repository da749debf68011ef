#pragma once

// Ends the process at the first paint of the window it watches: the start-up probes are timed from
// process start to that moment by their parent.

#include <QEvent>
#include <QObject>

#include <unistd.h>

class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ::_exit(0);
        return false;
    }
};
