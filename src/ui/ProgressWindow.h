#pragma once

// The small window that shows an order being sent: a status line over a progress bar, and under
// them a line with the photo under way, the speed and the time left, and a "Przerwij" button. Shown modally;
// one tick (a second) after it appears its timer runs the whole transmission, which keeps the
// windows painted while it waits, says "Zamówienie zostało wysłane." when the order went through,
// and the next tick after that closes the window.
// "Przerwij" or Escape stops the order at its next wait (within a second), which logs out; closing
// the window asks first. A stopped order shows no box, and the window closes at once.

#include "order/Dialogs.h"
#include "order/PhotoList.h"
#include "transmission/Progress.h"

#include <QDialog>

#include <chrono>
#include <deque>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QTimer;

namespace fotozam::ui {

struct ProgressWindowEnvironment {
    order::Dialogs& dialogs;
    std::string applicationTitle;
    order::PhotoList& photos;
    // The transmission, run once: whether the order went through completely.
    std::function<bool(transmission::Progress&)> sendOrder;
    // The window's timer: the order starts at its first tick, and the window closes at the tick
    // after the order has ended.
    std::chrono::milliseconds tick = std::chrono::seconds(1);
};

class ProgressWindow : public QDialog, public transmission::Progress {
    Q_OBJECT

public:
    explicit ProgressWindow(ProgressWindowEnvironment environment);

    // Progress: each shows its change, then pauses 100 ms for the reader, the windows painted.
    void status(const std::string& text) override;
    void fileStatus(const std::string& text) override;
    void resetBar(int maximum) override;
    void stepBar() override;
    void failure(const std::string& message, const std::string& detail) override;
    void bytes(const transmission::OrderBytes& bytes) override;

    // Asks "Przerwać wysyłanie zamówienia?" while the order goes out; Tak stops it.
    void askToStop();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape is the "Przerwij" button; the window closes itself.
    void reject() override { stop(); }

private:
    void Timer1Timer();
    void repaintAndPause();
    void stop();
    // The photo, the speed and the time left, at most every quarter of a second.
    void showPace(bool now);

    ProgressWindowEnvironment environment_;
    QLabel* Label1 = nullptr;
    QProgressBar* PB = nullptr;
    QLabel* Pace = nullptr;
    QTimer* Timer1 = nullptr;
    bool Done = false;
    bool Busy = false;
    bool stopAsked_ = false;
    bool stopThrown_ = false;
    transmission::OrderBytes bytes_;
    bool barFollowsBytes_ = false;
    // Bytes sent at moments of the last seconds, for the speed.
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> recent_;
    std::chrono::steady_clock::time_point paceShown_;
};

} // namespace fotozam::ui
