#include "ui/ProgressWindow.h"

#include "order/GeneralErrorReport.h"
#include "ui/PaintedWaits.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace fotozam::ui {

ProgressWindow::ProgressWindow(ProgressWindowEnvironment environment) : environment_(std::move(environment))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle("Dodaj katalog");
    setFixedSize(278, 37);
    if (QWidget* owner = QApplication::activeWindow())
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
    PB->setRange(0, 100);
    PB->setValue(0);
    PB->setTextVisible(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(environment_.tick);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void ProgressWindow::showEvent(QShowEvent* event)
{
    Done = false;
    Busy = false;
    Timer1->start();
    QDialog::showEvent(event);
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    if (!Done) {
        event->ignore();
        return;
    }
    Timer1->stop();
    QDialog::closeEvent(event);
}

void ProgressWindow::Timer1Timer()
{
    if (Done) {
        Timer1->stop();
        accept();
        return;
    }
    if (Busy)
        return;
    environment_.photos.disableControls();
    Busy = true;
    {
        // Every network wait keeps the windows painted; Busy turns away the ticks that come meanwhile.
        const net::ScopedWaitHook keepPainted = paintedWaits();
        bool sent = false;
        // An error the transmission does not handle is reported, and the run still ends in order.
        order::runReportingErrors(environment_.dialogs, environment_.applicationTitle,
                                  [this, &sent] { sent = environment_.sendOrder(*this); });
        // A customer unsure whether it went would send it again.
        if (sent)
            environment_.dialogs.messageBox("", "Zamówienie zostało wysłane.", order::MessageIcon::Information, "");
    }
    Busy = false;
    environment_.photos.enableControls();
    Done = true;
}

void ProgressWindow::status(const std::string& text)
{
    Label1->setText(QString::fromStdString(text));
    repaintAndPause();
}

void ProgressWindow::fileStatus(const std::string& text)
{
    Label1->setText(QString::fromStdString(text));
    PB->setValue(PB->value() + 1);
    repaintAndPause();
}

void ProgressWindow::resetBar(int maximum)
{
    PB->setRange(0, maximum);
    PB->setValue(0);
}

void ProgressWindow::stepBar()
{
    PB->setValue(PB->value() + 1);
}

void ProgressWindow::failure(const std::string& message, const std::string& detail)
{
    environment_.dialogs.messageBox("", message, order::MessageIcon::Error, detail);
}

void ProgressWindow::repaintAndPause()
{
    QEventLoop pause;
    QTimer::singleShot(100, &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace fotozam::ui
