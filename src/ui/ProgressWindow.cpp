/*
 * Shows the sending of an order in a small frameless dialog and runs the sending on its own
 * thread. Once the window is shown, Timer1 begins the run. prepareOrder runs on the window's
 * thread, then sendOrder runs on order_ and reports through FromOrderThread, whose calls are
 * posted back to update the label, the bar and the pace line. A stop only sets stopAsked_, which
 * the network wait hook turns into Cancelled on the order thread. At the end, orderEnded joins the
 * thread, concludes, reports the outcome and closes the window once the last line has had its
 * time.
 */
#include "ui/ProgressWindow.h"

#include "order/GeneralErrorReport.h"
#include "net/TcpConnection.h"
#include "transmission/Pace.h"
#include "ui/CrossThreadCalls.h"
#include "ui/DesktopFont.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <mutex>
#include <optional>
#include <utility>

namespace fotozam::ui {
namespace {

// The least time a status line stays before the next replaces it. Closing waits for it too.
constexpr auto kLineShownFor = std::chrono::milliseconds(100);
// How often the pace line may change, whether or not bytes arrive.
constexpr auto kPaceInterval = std::chrono::milliseconds(250);
constexpr const char* kStoppedAndKept =
    "Wysyłanie zamówienia zostało przerwane. To, co już wysłano, zostało zachowane: przy następnym wysyłaniu "
    "program zaproponuje dokończenie zamówienia.";
constexpr const char* kFailedAndKept =
    "Zamówienie nie zostało wysłane do końca. To, co już wysłano, zostało zachowane: przy następnym wysyłaniu "
    "program zaproponuje dokończenie zamówienia.";

} // namespace

// The Progress of the order's thread: each call is carried to the window's thread, in order; the
// bytes, told after every piece, only as often as the window takes them; a failure waits there until
// its box is closed.
class ProgressWindow::FromOrderThread final : public transmission::Progress {
public:
    explicit FromOrderThread(ProgressWindow& window) : window_(window) {}

    void status(const std::string& text) override
    {
        post([text](ProgressWindow& window) { window.status(text); });
    }
    void fileStatus(const std::string& text) override
    {
        post([text](ProgressWindow& window) { window.fileStatus(text); });
    }
    void resetBar(int maximum) override
    {
        post([maximum](ProgressWindow& window) { window.resetBar(maximum); });
    }
    void stepBar() override
    {
        post([](ProgressWindow& window) { window.stepBar(); });
    }
    // Coalesces reports. Each call overwrites latest_, but only the first call since the window
    // last took the figures posts. With three calls before the window runs, one post shows the
    // third.
    void bytes(const transmission::OrderBytes& bytes) override
    {
        const std::lock_guard lock(mutex_);
        latest_ = bytes;
        if (std::exchange(bytesPending_, true))
            return;
        post([this](ProgressWindow& window) {
            transmission::OrderBytes latest;
            {
                const std::lock_guard lock(mutex_);
                latest = latest_;
                bytesPending_ = false;
            }
            window.bytes(latest);
        });
    }
    void failure(const std::string& message, const std::string& detail) override
    {
        // By reference because the order thread waits here until the box is closed, so message and
        // detail outlive the call.
        callAndWait(&window_, [&] { window_.failure(message, detail); });
    }

private:
    template <typename Call>
    void post(Call call)
    {
        postTo(&window_, [this, call] { call(window_); });
    }

    ProgressWindow& window_;
    // Guards latest_ and bytesPending_, which the order thread writes and the window's thread
    // reads.
    std::mutex mutex_;
    transmission::OrderBytes latest_;
    bool bytesPending_ = false;
};

ProgressWindowEnvironment orderSending(order::Dialogs& dialogs, std::string applicationTitle, order::PhotoList& photos,
                                       desk::Sending sending)
{
    return {dialogs, std::move(applicationTitle), photos, std::move(sending.send), std::move(sending.prepare),
            std::move(sending.kept), std::move(sending.conclude)};
}

ProgressWindow::ProgressWindow(ProgressWindowEnvironment environment, QWidget* owner)
    : QDialog(owner), environment_(std::move(environment)), fromOrderThread_(std::make_unique<FromOrderThread>(*this))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle("Dodaj katalog");
    // The designed caption says nothing of what the window shows; a screen reader is told.
    setAccessibleName("Wysyłanie zamówienia");
    // The designed size, larger in proportion on a desktop of a larger font.
    const double scale = desktopFontScale();
    // For example, scale 1.25 gives 348 x 110.
    setFixedSize((QSizeF(278, 88) * scale).toSize());
    if (owner)
        setFont(owner->font());

    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::Panel);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(0, 0, 278, 25);

    Label1 = new QLabel("FTP", this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(2, 3, 272, 20);

    PB = new QProgressBar(this);
    PB->setObjectName("PB");
    PB->setGeometry(0, 25, 278, 12);
    // Counts files until resetBar sets another range or the first bytes switch it to 1000 steps.
    PB->setRange(0, 100);
    PB->setValue(0);
    PB->setTextVisible(false);
    PB->setAccessibleName("Postęp wysyłania");

    Pace = new QLabel(this);
    Pace->setObjectName("Pace");
    Pace->setGeometry(4, 39, 270, 18);

    auto* stopButton = new QPushButton("Przerwij", this);
    stopButton->setObjectName("BtnPrzerwij");
    stopButton->setGeometry(101, 60, 76, 23);
    stopButton->setAutoDefault(false);
    // The button stops without asking, unlike closing the window.
    connect(stopButton, &QPushButton::clicked, this, [this] { stop(); });
    // Comes after the last child widget is placed, so all the geometries above, given in designed
    // units, are scaled together.
    scaleWidgetTree(this, scale);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    lineTimer_ = new QTimer(this);
    lineTimer_->setSingleShot(true);
    lineTimer_->setTimerType(Qt::PreciseTimer);  // never early: a line has its 100 ms
    connect(lineTimer_, &QTimer::timeout, this, [this] { showPendingLine(); });

    // The speed and the time left go on changing while no bytes come (a stalled connection).
    paceTimer_ = new QTimer(this);
    paceTimer_->setInterval(kPaceInterval);
    connect(paceTimer_, &QTimer::timeout, this, [this] { showPace(false); });

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void ProgressWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A zero delay runs begin from the event loop after the show has been handled, not inside
    // showEvent. The isActive check keeps a second show from queuing a second start.
    if (state_ == OrderState::Waiting && !Timer1->isActive())
        Timer1->start(0);
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // Until the run has ended, closing becomes a question whether to stop.
    if (state_ != OrderState::Ended) {
        event->ignore();
        askToStop();
        return;
    }
    Timer1->stop();
    lineTimer_->stop();
    QDialog::closeEvent(event);
}

ProgressWindow::~ProgressWindow()
{
    // Sets the stop so the order thread's next network wait throws Cancelled, then waits for the
    // thread.
    if (order_.joinable()) {
        stop();
        order_.join();
    }
}

void ProgressWindow::Timer1Timer()
{
    // Timer1 serves twice: it starts the run, and after the end it checks again whether the window
    // may close.
    if (state_ == OrderState::Waiting)
        begin();
    else if (state_ == OrderState::Ended)
        closeOnceTheLastLineHasHadItsTime();
}

void ProgressWindow::begin()
{
    // A stop asked before anything started ends the run without preparing.
    if (stopAsked_) {
        state_ = OrderState::Ended;
        accept();
        return;
    }
    // The customer sees the window before anything is sent.
    repaint();
    // Re-enabled in orderEnded, which each path of begin reaches.
    environment_.photos.disableControls();
    state_ = OrderState::Preparing;
    bool prepared = false;
    // An error the transmission does not handle is reported, and the run still ends in order.
    order::runReportingErrors(environment_.dialogs, environment_.applicationTitle, [this, &prepared] {
        if (environment_.prepareOrder)
            environment_.prepareOrder();
        // Reached only when prepareOrder returns without throwing.
        prepared = true;
    });
    if (prepared) {
        state_ = OrderState::Sending;
        paceTimer_->start();
        order_ = std::thread([this] { runOrder(); });
    } else {
        // An empty outcome: nothing sent, not stopped, no error.
        orderEnded({});
    }
}

void ProgressWindow::runOrder()
{
    Outcome outcome;
    {
        // Every network wait of the order takes the customer's stop; the goodbyes call no hook, so
        // the logout still goes.
        const net::ScopedWaitHook stopWhenAsked([this] {
            if (stopAsked_)
                throw transmission::Cancelled();
        });
        try {
            outcome.sent = environment_.sendOrder(*fromOrderThread_);
        } catch (const transmission::Cancelled&) {
            outcome.stopped = true;
        } catch (...) {
            // Kept to be rethrown and reported on the window's thread.
            outcome.error = std::current_exception();
        }
    }
    // The outcome is captured by value, so it outlives this thread's stack.
    postTo(this, [this, outcome] { orderEnded(outcome); });
}

void ProgressWindow::orderEnded(const Outcome& outcome)
{
    // The posted call may run while the thread is still returning. After begin's failure there is
    // no thread to join.
    if (order_.joinable())
        order_.join();
    paceTimer_->stop();
    // Ended before any box: a window shown again meanwhile finds nothing to start.
    state_ = OrderState::Ended;
    // Runs whether the order was sent, stopped or failed.
    if (environment_.concludeOrder)
        order::runReportingErrors(environment_.dialogs, environment_.applicationTitle, environment_.concludeOrder);
    environment_.photos.enableControls();
    if (outcome.error)
        order::runReportingErrors(environment_.dialogs, environment_.applicationTitle,
                                  [&] { std::rethrow_exception(outcome.error); });
    // A customer unsure whether it went would send it again.
    if (outcome.sent)
        environment_.dialogs.messageBox("", "Zamówienie zostało wysłane.", order::MessageIcon::Information, "");
    else if (environment_.orderKept && environment_.orderKept())
        environment_.dialogs.messageBox("", outcome.stopped ? kStoppedAndKept : kFailedAndKept,
                                        order::MessageIcon::Information, "");
    // A stop closes at once. Otherwise the last status line first gets its 100 ms.
    if (outcome.stopped)
        accept();
    else
        closeOnceTheLastLineHasHadItsTime();
}

void ProgressWindow::closeOnceTheLastLineHasHadItsTime()
{
    // For example, with a line shown 40 ms ago, left is 60 ms and Timer1 checks again in 60 ms. A
    // pending line with no time left waits 1 ms.
    const auto left = lineShownAt_ + kLineShownFor - std::chrono::steady_clock::now();
    if (pendingLine_ || left > std::chrono::steady_clock::duration::zero()) {
        // A pending line is shown by its own timer first; this one then looks again.
        Timer1->start(std::max(std::chrono::ceil<std::chrono::milliseconds>(left), std::chrono::milliseconds(1)));
        return;
    }
    accept();
}

void ProgressWindow::stop()
{
    stopAsked_ = true;
}

void ProgressWindow::askToStop()
{
    // Asks at most once. After the end, or once a stop is asked, nothing happens.
    if (state_ != OrderState::Ended && !stopAsked_ && environment_.dialogs.question("Przerwać wysyłanie zamówienia?"))
        stop();
}

void ProgressWindow::status(const std::string& text)
{
    showLine(text);
}

void ProgressWindow::fileStatus(const std::string& text)
{
    showLine(text);
    // Without byte counts, each file moves the bar one step.
    if (!barFollowsBytes_)
        PB->setValue(PB->value() + 1);
}

void ProgressWindow::showLine(const std::string& text)
{
    pendingLine_ = QString::fromStdString(text);
    const auto now = std::chrono::steady_clock::now();
    // For example, with the last line shown 30 ms ago, the timer fires in 70 ms. Lines arriving
    // meanwhile replace pendingLine_, so only the latest is shown.
    if (now - lineShownAt_ >= kLineShownFor) {
        showPendingLine();
        return;
    }
    if (!lineTimer_->isActive())
        lineTimer_->start(std::chrono::ceil<std::chrono::milliseconds>(lineShownAt_ + kLineShownFor - now));
}

void ProgressWindow::showPendingLine()
{
    if (!pendingLine_)
        return;
    Label1->setText(*std::exchange(pendingLine_, std::nullopt));
    // Painted at once rather than when the event loop gets to it.
    Label1->repaint();
    lineShownAt_ = std::chrono::steady_clock::now();
}

void ProgressWindow::resetBar(int maximum)
{
    PB->setRange(0, maximum);
    PB->setValue(0);
}

void ProgressWindow::stepBar()
{
    if (!barFollowsBytes_)
        PB->setValue(PB->value() + 1);
}

void ProgressWindow::bytes(const transmission::OrderBytes& bytes)
{
    constexpr int kSteps = 1000;
    if (!barFollowsBytes_) {
        barFollowsBytes_ = true;
        PB->setRange(0, kSteps);
    }
    // For example, 3 MB sent of 12 MB gives 250. A total of zero shows an empty bar.
    PB->setValue(bytes.total == 0 ? 0 : static_cast<int>(bytes.sent * kSteps / bytes.total));
    speed_.record(std::chrono::steady_clock::now(), bytes);
    // A change of photo or of waiting forces the pace line to update despite the interval.
    const bool newPhoto = bytes.photo != bytes_.photo || bytes.waiting != bytes_.waiting;
    bytes_ = bytes;
    showPace(newPhoto);
}

void ProgressWindow::showPace(bool now)
{
    const auto at = std::chrono::steady_clock::now();
    // Nothing is shown before the first bytes arrive. The timer's calls pass false and are held to
    // one per interval.
    if (!barFollowsBytes_ || (!now && at - paceShown_ < kPaceInterval))
        return;
    paceShown_ = at;
    Pace->setText(QString::fromStdString(transmission::paceText(bytes_, speed_.bytesPerSecond(at))));
}

void ProgressWindow::failure(const std::string& message, const std::string& detail)
{
    // Called through FromOrderThread::failure while the order thread waits for this box to close.
    environment_.dialogs.messageBox("", message, order::MessageIcon::Error, detail);
}

} // namespace fotozam::ui
