#pragma once

// The order form: the program's one window, where the customer types their data, picks pickup,
// size and paper, builds the photo list and sends the order. It shows an OrderDesk: the rules, the
// files and the prices are the desk's, the widgets and the messages the form's.

#include "common/Clock.h"
#include "common/Regional.h"
#include "desk/OrderDesk.h"
#include "order/Dialogs.h"
#include "order/PhotoList.h"
#include "ui/ProgressWindow.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace fotozam::ui {

class PhotoGridModel;
class PhotoPreviews;

// What the form takes from the world around it: the program's files lie beside executablePath.
struct OrderFormEnvironment {
    order::Dialogs& dialogs;
    const Clock& clock;
    Regional regional;
    std::string executablePath;
    // The folders the launcher named; empty: the executable's (see order/ProgramFolders.h).
    std::string ownFolder = {};
    std::string laboratoryFolder = {};
};

class OrderForm : public QWidget {
    Q_OBJECT

public:
    explicit OrderForm(OrderFormEnvironment environment);
    ~OrderForm() override;

    const order::PhotoList& photos() const { return desk_.photos(); }

    // Another start of the program on this customer's folder, with the files it was given: the
    // window comes forward (the progress window above it while an order goes) and takes the photo
    // files and folders among them as a drop would, unless an order is going out.
    void comeForward(const QStringList& paths);

protected:
    // The first show runs FormShow before the window appears. Closing runs FormClose and closes, also
    // when "Ust.ini" could not be written (that is reported); while the price list downloads it waits,
    // and while an order is sent it asks whether to stop the order instead.
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The grid's and its cell editor's keys, and photos dropped on a text field.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Local files and folders dropped anywhere on the form are added as the two add buttons add
    // them; a drop with anything else in it is refused, and so is every drop while the form waits.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void createGrid(QWidget* parent);
    void connectHandlers();

    // Every handler runs through here: an error it throws is shown by the general error report.
    // Returns whether the handler ran to its end.
    template <typename Handler>
    bool handle(Handler&& handler);

    void FormShow();
    void focusFirstEmptyField();
    void FormClose();
    void Button1Click();
    // Settles the order a journal tells of (the desk asks); whether a new order may go.
    bool finishLeftOrder();
    void runInProgressWindow(const std::function<bool(transmission::Progress&)>& transmission, bool tellWhenKept);
    void runInProgressWindow(ProgressWindowEnvironment sending);
    void Button2Click();
    void updateOutOfDatePriceList();
    // Downloads the price list, showing how it went; whether it did.
    bool downloadPriceList();
    void SpeedButton3Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // The crop window on the current photo (the first when none is chosen).
    void openCropWindow();
    // The total in red, as it reads on the window's colour.
    void paintTotal();
    // Ctrl+Z: the photo removed last comes back where it was.
    void restoreRemovedPhoto();
    // What an addition tells the customer, one message each.
    void tell(const std::vector<desk::AdditionNotice>& notices);
    void addDropped(const std::vector<std::string>& files, const std::vector<std::string>& folders);
    void DBGrid1DblClick();
    void DBGrid1KeyUp(int key);
    bool DBGrid1KeyDown(const QKeyEvent& event);
    void CBRozmChange();
    void CBOdbiorChange();
    // The amounts, the send button and why it is grey, as the desk's totals say.
    void RecalcPrices();

    // An order goes out or the price list comes: the form takes no photos meanwhile.
    bool busy() const { return sendingWindow_ || desk_.downloading(); }

    // A designed size as this desktop's font makes it.
    QSize scaled(QSize designed) const { return (QSizeF(designed) * scale_).toSize(); }

    OrderFormEnvironment environment_;
    std::string applicationTitle_;
    const double scale_;  // the desktop's font size over its default
    bool shown_ = false;
    ProgressWindow* sendingWindow_ = nullptr;  // while an order is sent
    bool followingCursor_ = false;

    QPushButton* Button1 = nullptr;
    QPushButton* updatePrices_ = nullptr;  // beside the send button while the price list is out of date
    QLabel* whyNoSend_ = nullptr;          // why the send button is grey
    QGroupBox* GroupBox1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QLineEdit* EdImie = nullptr;
    QLineEdit* EdNazwisko = nullptr;
    QPlainTextEdit* MAdr = nullptr;
    QLineEdit* EdMail = nullptr;
    QLineEdit* EdTel = nullptr;
    QPlainTextEdit* MUwagi = nullptr;
    QComboBox* CBOdbior = nullptr;
    QComboBox* CBRozm = nullptr;
    QComboBox* CBPapier = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* ImgImie = nullptr;
    QLabel* ImgNazw = nullptr;
    QLabel* ImgAdres = nullptr;
    QLabel* ImgMail = nullptr;
    QLabel* ImgTel = nullptr;
    QLabel* ImgZdj = nullptr;

    desk::OrderDesk desk_;
    PhotoPreviews* previews_ = nullptr;
    PhotoGridModel* gridModel_ = nullptr;
    QToolButton* cropButton_ = nullptr;
};

} // namespace fotozam::ui
