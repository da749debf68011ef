#pragma once

// The order form: the program's one window, where the customer types their data, picks pickup,
// size and paper, builds the photo list and sends the order.

#include "common/Clock.h"
#include "common/Regional.h"
#include "orderform/Dialogs.h"
#include "orderform/SettingsFiles.h"

#include <QWidget>

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace fotozam::orderform {

// What the form takes from the world around it: the program's files lie beside executablePath.
struct OrderFormEnvironment {
    Dialogs& dialogs;
    const Clock& clock;
    Regional regional;
    std::string executablePath;
};

class OrderForm : public QWidget {
    Q_OBJECT

public:
    explicit OrderForm(OrderFormEnvironment environment);

protected:
    // The first show runs FormShow before the window appears; closing runs FormClose and always
    // closes, also when "Ust.ini" could not be written.
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void connectHandlers();

    // Every handler runs through here: an error it throws is shown by the general error report.
    template <typename Handler>
    void handle(Handler&& handler);

    void FormShow();
    void FormClose();

    std::string customerDataPath() const;

    OrderFormEnvironment environment_;
    std::string applicationTitle_;
    bool shown_ = false;

    QLineEdit* EdImie = nullptr;
    QLineEdit* EdNazwisko = nullptr;
    QPlainTextEdit* MAdr = nullptr;
    QLineEdit* EdMail = nullptr;
    QLineEdit* EdTel = nullptr;
    QPlainTextEdit* MUwagi = nullptr;
    QComboBox* CBOdbior = nullptr;
    QComboBox* CBRozm = nullptr;
    QComboBox* CBPapier = nullptr;
    QLabel* ImgImie = nullptr;
    QLabel* ImgNazw = nullptr;
    QLabel* ImgAdres = nullptr;
    QLabel* ImgMail = nullptr;
    QLabel* ImgTel = nullptr;
    QLabel* ImgZdj = nullptr;

    std::string PriceListName;
    std::string ServerSettingsName;
    std::string ProgramDir;
    std::string FtpHost;
    FtpAccount ftpAccount_;
};

} // namespace fotozam::orderform
