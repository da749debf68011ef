#pragma once

// The small window that shows an order being sent: a status line over a progress bar, and under
// them a line with the photo under way, the speed and the time left, and a "Przerwij" button. Shown
// modally; as soon as it is painted it sends the order from a thread of its own, while the window's
// event loop keeps turning; it says "Zamówienie zostało
// wysłane." when the order went through. Each status line stays at least 100 ms so that it can be
// read, but the order does not wait for it: a line that comes sooner waits for its turn, and one
// that a newer line overtakes meanwhile is never shown. The window closes once the order has ended
// and its last line has had its 100 ms. "Przerwij" or Escape stops the order at its next wait
// (within a second), which logs out; closing the window asks first. A stopped order shows no box
// but, when the order was kept for the next send, a word that it was, and the window closes.
// The order is started once, from the window's first turn: showing the window again (a restore
// after a minimise) or activating it starts nothing.

#include "desk/OrderDesk.h"
#include "order/Dialogs.h"
#include "order/PhotoList.h"
#include "transmission/Pace.h"
#include "transmission/Progress.h"

#include <QDialog>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QLabel;
class QProgressBar;
class QTimer;

namespace fotozam::ui {

struct ProgressWindowEnvironment {
    order::Dialogs& dialogs;
    std::string applicationTitle;
    order::PhotoList& photos;
    // The transmission, run once on a thread of its own: whether the order went through completely.
    // It touches nothing of the window's thread; its Progress calls reach the window in order, and a
    // failure's box holds it until the box is closed.
    std::function<bool(transmission::Progress&)> sendOrder;
    // Run first, on the window's thread, before the order's starts: what the order takes from there
    // (a copy of the photo list). Quick: it waits for nothing. None: nothing.
    std::function<void()> prepareOrder = {};
    // Asked after an order that did not go through: whether it was kept to be finished at the next
    // send (its journal). None: never.
    std::function<bool()> orderKept = {};
    // Run on the window's thread once the order's thread has ended, before the photo list is shown
    // again: what the order gives back (its photos' new names). None: nothing.
    std::function<void()> concludeOrder = {};
};

// The environment of an order the desk sends: planned on the window's thread, sent from the order's own.
ProgressWindowEnvironment orderSending(order::Dialogs& dialogs, std::string applicationTitle, order::PhotoList& photos,
                                       desk::Sending sending);

class ProgressWindow : public QDialog, public transmission::Progress {
    Q_OBJECT

public:
    // owner: the form the order is sent from. The window stays above it, is minimised and restored
    // with it, and comes back with it from the task switcher; none: a window of its own.
    explicit ProgressWindow(ProgressWindowEnvironment environment, QWidget* owner = nullptr);
    // A window closed while its order goes (the program ending) stops the order and waits for it.
    ~ProgressWindow() override;

    // Progress, on the window's thread: each returns at once; a status line shows when its turn comes.
    void status(const std::string& text) override;
    void fileStatus(const std::string& text) override;
    void resetBar(int maximum) override;
    void stepBar() override;
    void failure(const std::string& message, const std::string& detail) override;
    void bytes(const transmission::OrderBytes& bytes) override;

    // Asks "Przerwać wysyłanie zamówienia?" while the order goes out; Tak stops it.
    void askToStop();

protected:
    // Starts the order at the window's first turn after the first show only.
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape is the "Przerwij" button; the window closes itself.
    void reject() override { stop(); }

private:
    class FromOrderThread;
    struct Outcome {
        bool sent = false;
        bool stopped = false;
        std::exception_ptr error;
    };

    // The order's one life: it only moves forward, and no window event moves it.
    enum class OrderState { Waiting, Preparing, Sending, Ended };

    void Timer1Timer();
    void begin();
    // On the order's thread.
    void runOrder();
    void orderEnded(const Outcome& outcome);
    // The line at once when the shown one has had its time, otherwise when it has.
    void showLine(const std::string& text);
    void showPendingLine();
    void closeOnceTheLastLineHasHadItsTime();
    void stop();
    // The photo, the speed and the time left, at most every quarter of a second.
    void showPace(bool now);

    ProgressWindowEnvironment environment_;
    QLabel* Label1 = nullptr;
    QProgressBar* PB = nullptr;
    QLabel* Pace = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* lineTimer_ = nullptr;
    QTimer* paceTimer_ = nullptr;
    std::optional<QString> pendingLine_;
    std::chrono::steady_clock::time_point lineShownAt_;
    OrderState state_ = OrderState::Waiting;
    std::atomic<bool> stopAsked_{false};
    std::unique_ptr<FromOrderThread> fromOrderThread_;
    std::thread order_;
    transmission::OrderBytes bytes_;
    bool barFollowsBytes_ = false;
    transmission::SpeedMeter speed_;
    std::chrono::steady_clock::time_point paceShown_;
};

} // namespace fotozam::ui
