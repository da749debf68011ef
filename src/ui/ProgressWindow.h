#pragma once

// The small window that shows an order being sent: a status line over a progress bar, and under
// them a line with the photo under way, the speed and the time left, and a "Przerwij" button. Shown
// modally; as soon as it is painted it runs the whole transmission, which keeps the windows painted
// while it waits and says "Zamówienie zostało wysłane." when the order went through. Each status
// line stays at least 100 ms so that it can be read, but the order does not wait for it: a line
// that comes sooner waits for its turn, and one that a newer line overtakes meanwhile is never
// shown. The window closes once the order has ended and its last line has had its 100 ms.
// "Przerwij" or Escape stops the order at its next wait (within a second), which logs out; closing
// the window asks first. A stopped order shows no box, and the window closes at once.

#include "order/Dialogs.h"
#include "order/PhotoList.h"
#include "transmission/Progress.h"

#include <QDialog>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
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
};

class ProgressWindow : public QDialog, public transmission::Progress {
    Q_OBJECT

public:
    explicit ProgressWindow(ProgressWindowEnvironment environment);

    // Progress: each returns at once; a status line shows when its turn comes.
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
    // The line at once when the shown one has had its time, otherwise when it has.
    void showLine(const std::string& text);
    void showPendingLine();
    void closeOnceTheLastLineHasHadItsTime();
    // Paints the bar and the lines between the order's network waits, at their pace.
    void keepPainted();
    void stop();
    // The photo, the speed and the time left, at most every quarter of a second.
    void showPace(bool now);

    ProgressWindowEnvironment environment_;
    QLabel* Label1 = nullptr;
    QProgressBar* PB = nullptr;
    QLabel* Pace = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* lineTimer_ = nullptr;
    std::optional<QString> pendingLine_;
    std::chrono::steady_clock::time_point lineShownAt_;
    std::chrono::steady_clock::time_point painted_;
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
