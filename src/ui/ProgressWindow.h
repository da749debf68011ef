#pragma once

// The small window that shows an order being sent: a status line over a progress bar. Shown
// modally; one tick (a second) after it appears its timer runs the whole transmission, which keeps the
// windows painted while it waits, says "Zamówienie zostało wysłane." when the order went through,
// and the next tick after that closes the window.

#include "order/Dialogs.h"
#include "order/PhotoList.h"
#include "transmission/Progress.h"

#include <QDialog>

#include <chrono>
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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Neither Escape nor the window manager ends a transmission: the window closes itself.
    void reject() override {}

private:
    void Timer1Timer();
    void repaintAndPause();

    ProgressWindowEnvironment environment_;
    QLabel* Label1 = nullptr;
    QProgressBar* PB = nullptr;
    QTimer* Timer1 = nullptr;
    bool Done = false;
    bool Busy = false;
};

} // namespace fotozam::ui
