#pragma once

// The order form: the program's one window, where the customer types their data, picks pickup,
// size and paper, builds the photo list and sends the order.

#include "common/Clock.h"
#include "common/Regional.h"
#include "net/HttpClient.h"
#include "order/Dialogs.h"
#include "order/PhotoList.h"
#include "order/PriceList.h"
#include "order/SettingsFiles.h"
#include "transmission/UploadSequence.h"
#include "ui/ProgressWindow.h"

#include <QWidget>

#include <deque>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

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

    const order::PhotoList& photos() const { return Mem; }

    // Another start of the program on this customer's folder, with the files it was given: the
    // window comes forward (the progress window above it while an order goes) and takes the photo
    // files and folders among them as a drop would, unless an order is going out.
    void comeForward(const QStringList& paths);

protected:
    // The first show runs FormShow before the window appears; closing runs FormClose and always
    // closes, also when "Ust.ini" could not be written.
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
    // Ust.ini: the customer's data and last choices, at close and when an order is sent.
    void saveCustomerData();
    void Button1Click();
    // Offers to finish the order a journal tells of, or to drop it; a journal that cannot be trusted
    // is reported and set aside. Whether a new order may go.
    bool finishLeftOrder();
    void runInProgressWindow(const std::function<bool(transmission::Progress&)>& transmission);
    void runInProgressWindow(ProgressWindowEnvironment sending);
    void Button2Click();
    void updateOutOfDatePriceList();
    // Downloads the price list, showing how it went; whether it did.
    bool downloadPriceList();
    void SpeedButton3Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void AddFolderFiles(const std::string& folder, std::string_view mask);
    // The total in red, as it reads on the window's colour.
    void paintTotal();
    void removeCurrentPhoto();
    // Ctrl+Z: the photo removed last comes back where it was.
    void restoreRemovedPhoto();
    // The folder the customer last took photos from, while it exists; else empty.
    std::string lastPhotoFolder() const;
    void rememberPhotoFolder(const std::string& folder);
    // Tells the customer which files an addition left out, in one message.
    void showLeftOut(const std::vector<std::string>& names);
    void addPhotoFiles(const std::vector<std::string>& files);
    void addPhotoFolder(const std::string& chosenFolder);
    void addDropped(const std::vector<std::string>& files, const std::vector<std::string>& folders);
    void DBGrid1DblClick();
    void DBGrid1KeyUp(int key);
    bool DBGrid1KeyDown(const QKeyEvent& event);
    void DBGrid1ColExit();
    void MemAfterInsert();
    void MemAfterPost();
    void CBRozmChange();
    void CBOdbiorChange();
    void RecalcPrices();

    void storeQuantity(int row, const std::string& text);
    transmission::Order order() const;
    void appendPhoto(const std::string& path, const std::string& folder);
    std::string customerDataPath() const;
    // An order goes out or the price list comes: the form takes no photos meanwhile.
    bool busy() const { return sendingWindow_ || downloading_; }
    std::string laboratoryCertificate() const;
    order::PriceList priceList() const;

    // A designed size as this desktop's font makes it.
    QSize scaled(QSize designed) const { return (QSizeF(designed) * scale_).toSize(); }

    OrderFormEnvironment environment_;
    std::string applicationTitle_;
    const double scale_;  // the desktop's font size over its default
    bool shown_ = false;
    bool downloading_ = false;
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

    order::PhotoList Mem;
    PhotoPreviews* previews_ = nullptr;
    PhotoGridModel* gridModel_ = nullptr;

    bool Adding = false;
    std::string lastPhotoFolder_;
    std::deque<std::pair<int, order::PhotoRecord>> removedPhotos_;  // the last removals, the latest at the back
    bool priceListCurrent_ = false;
    std::optional<std::string> ownFolderProblem_;  // why the customer's folder cannot be written
    double PricePerPhoto = 0;
    double ShippingPrice = 0;
    std::string PriceListName;
    std::string ServerSettingsName;
    std::string ProgramDir;  // the customer's own folder
    std::string laboratoryDir_;
    std::string FtpHost;
    std::string SmtpServer;
    std::string OrderMailbox;
    std::string SmtpUser;
    order::FtpAccount ftpAccount_;
    int smtpPort_ = 25;
    net::SmtpTls smtpTls_ = net::SmtpTls::Auto;
    std::string webHost_;
    int webPort_ = 80;
    bool webTls_ = false;
    net::HttpClient http_;
};

} // namespace fotozam::ui
