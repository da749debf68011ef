#include "ui/OrderForm.h"

#include "common/Paths.h"
#include "order/GeneralErrorReport.h"
#include "transmission/Progress.h"
#include "ui/CropWindow.h"
#include "ui/DesktopFont.h"
#include "ui/LocalPaths.h"
#include "ui/PaintedWaits.h"
#include "ui/PathDelegate.h"
#include "ui/PhotoGrid.h"
#include "ui/PhotoGridModel.h"
#include "ui/PhotoPreviews.h"
#include "ui/Pictures.h"
#include "ui/ProgressWindow.h"
#include "ui/QuantityDelegate.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyleFactory>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

namespace fotozam::ui {
namespace {

// The designed sizes of the photo group and its grid; a larger window adds to both.
constexpr QSize kPhotoGroupSize{525, 214};
constexpr QSize kGridSize{497, 165};

constexpr const char* kWrongMailMessage = "Adres eMail jest nieprawidłowy.";
const QString kRequiredFieldHint = "Pole musi być wypełnione";
// The laboratory's own formats, then the phone formats sent as JPEG.
const char* const kPhotoFileFilter =
    "Wszystkie formaty plików|*.gif;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.heic;*.heif;*.png;*.webp| Mapa bitowa CompuServe GIF|*.gif|"
    "Mapa bitowa JPG|*.jpg|Mapa bitowa JPEG|*.jpeg|Mapa bitowa TIFF|*.tiff|Mapa bitowa TIF|*.tif|"
    "Mapa bitowa windows BMP|*.bmp|Zdjęcie z telefonu HEIC|*.heic;*.heif|Obraz PNG|*.png|Obraz WebP|*.webp";
constexpr std::size_t kMostNamesLeftOut = 10;

// The names an addition passed over, a line each (the first few of many).
std::string namesLines(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < std::min(names.size(), kMostNamesLeftOut); ++i)
        text += names[i] + "\n";
    if (names.size() > kMostNamesLeftOut)
        text += "i " + std::to_string(names.size() - kMostNamesLeftOut) + " innych\n";
    return text;
}

// One message for the files an addition left out, naming them.
std::string leftOutMessage(const std::vector<std::string>& names)
{
    return "Pominięto pliki, które nie są zdjęciami w obsługiwanym formacie:\n" + namesLines(names)
           + "Program przyjmuje zdjęcia JPEG, TIFF, BMP, GIF, HEIC, HEIF, PNG i WebP.";
}

// One message for the photos too large to send, naming them.
std::string tooLargeMessage(const std::vector<std::string>& names)
{
    return "Pominięto zdjęcia większe niż 200 milionów pikseli, których nie da się przygotować do wysłania:\n"
           + namesLines(names);
}

struct DroppedPaths {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

// The local files and folders a drop carries, each kind in the order dropped; nothing when it
// carries anything else (a web address, a file on another host, a device, a path that is gone).
std::optional<DroppedPaths> droppedPaths(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return std::nullopt;
    DroppedPaths paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == "localhost"))
            return std::nullopt;
        // The path's bytes as the file system has them, also where they are no UTF-8.
        const std::string path =
            pathOfFileUrl(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
        std::error_code error;
        const auto status = std::filesystem::status(pathOf(path), error);
        if (std::filesystem::is_directory(status))
            paths.folders.push_back(path);
        else if (std::filesystem::is_regular_file(status))
            paths.files.push_back(path);
        else
            return std::nullopt;
    }
    return paths;
}

// What the form takes from a drag or a drop, as a copy: a move would have the file manager remove
// the customer's photos. Nothing while the form is busy.
std::optional<DroppedPaths> takeDrop(QDropEvent* event, bool busy)
{
    auto paths = busy ? std::nullopt : droppedPaths(event->mimeData());
    if (!paths) {
        event->ignore();
        return std::nullopt;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return paths;
}

// Tahoma as designed; else a font of Windows metrics, so that every caption fits its control; else
// the system's sans font. Its size is the designed 8 pt, times the desktop's scale.
QFont formFont(double scale)
{
    const QStringList installed = QFontDatabase::families();
    const double points = 8 * scale;
    for (const char* family : {"Tahoma", "Arial", "Liberation Sans"})
        if (installed.contains(family)) {
            QFont font(family);
            font.setPointSizeF(points);
            return font;
        }
    QFont font(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    font.setPointSizeF(points);
    return font;
}

template <typename Widget, typename... Arguments>
Widget* place(QWidget* parent, const char* name, int left, int top, int width, int height, Arguments&&... arguments)
{
    auto* widget = new Widget(std::forward<Arguments>(arguments)..., parent);
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A label as wide and high as its caption.
QLabel* placeLabel(QWidget* parent, const char* name, int left, int top, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// A bold amount, right-aligned in a fixed box, in the desktop's text colour.
QLabel* placeAmount(QWidget* parent, const char* name, int top, int pointSize)
{
    auto* label = place<QLabel>(parent, name, 128, top, 105, 14);
    label->setText("0,00");
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

// The total's red: the designed one on a light window, a lighter one that reads on a dark window.
QColor totalRed(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? QColor(255, 120, 120) : QColor(Qt::red);
}

QLabel* placeMarker(QWidget* parent, const char* name, int left, int top, const QString& hint)
{
    auto* marker = place<QLabel>(parent, name, left, top, 12, 12);
    marker->setPixmap(requiredFieldMarker());
    marker->setAlignment(Qt::AlignCenter);
    marker->setToolTip(hint);
    marker->setAccessibleName(hint);
    marker->hide();
    return marker;
}

// The buttons take the focus from Tab, not from a click (the grid keeps it); a shortcut, named in
// the hint, serves the keyboard too: Alt with a letter, as no text field gives those a meaning.
QToolButton* placeSpeedButton(QWidget* parent, const char* name, int left, const QPixmap& picture,
                              const QString& hint, const QKeySequence& shortcut)
{
    auto* button = place<QToolButton>(parent, name, left, 16, 23, 22);
    button->setIcon(picture);
    button->setIconSize(picture.size());
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAccessibleName(hint);
    button->setShortcut(shortcut);
    button->setToolTip(hint + " (" + shortcut.toString(QKeySequence::NativeText) + ")");
    return button;
}

// A list of the desk's keys, each shown by its caption.
QComboBox* placeList(QWidget* parent, const char* name, int top, const std::vector<std::string>& keys)
{
    auto* list = place<QComboBox>(parent, name, 328, top, 185, 21);
    for (const std::string& key : keys)
        list->addItem(QString::fromStdString(key), QString::fromStdString(key));
    list->setCurrentIndex(0);
    return list;
}

QPlainTextEdit* placeMemo(QWidget* parent, const char* name, int top, int height)
{
    auto* memo = place<QPlainTextEdit>(parent, name, 80, top, 185, height);
    memo->setTabChangesFocus(true);
    // Lines wrap; an address longer than its box scrolls rather than hiding its first or last line.
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

std::string keyOf(const QComboBox* list)
{
    return list->currentData().toString().toStdString();
}

void selectKey(QComboBox* list, const std::string& key)
{
    list->setCurrentIndex(list->findData(QString::fromStdString(key)));
}

QString whyNotSent(std::optional<desk::SendBlock> blocked)
{
    if (!blocked)
        return {};
    switch (*blocked) {
    case desk::SendBlock::OwnFolderNotWritable: return "Nie można wysłać: folder programu jest tylko do odczytu.";
    case desk::SendBlock::PriceListOutOfDate: return "Nie można wysłać: cennik jest nieaktualny.";
    case desk::SendBlock::NoPhotos: return "Dodaj zdjęcia, aby wysłać zamówienie.";
    case desk::SendBlock::NoPrints: return "Podaj liczbę odbitek, aby wysłać zamówienie.";
    case desk::SendBlock::NoPriceForPrintSize: break;
    }
    return "Cennik nie podaje ceny tego rozmiaru.";
}

} // namespace

OrderForm::OrderForm(OrderFormEnvironment environment)
    : environment_(std::move(environment)), applicationTitle_(applicationTitle(environment_.executablePath)),
      scale_(desktopFontScale()),
      desk_({.clock = environment_.clock, .regional = environment_.regional, .executablePath = environment_.executablePath,
             .ownFolder = environment_.ownFolder, .laboratoryFolder = environment_.laboratoryFolder,
             .homeFolder = corePath(QDir::homePath())})
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle("Zamówienia");
    setFont(formFont(scale_));
    createControls();
    scaleWidgetTree(this, scale_);
    // Opens at its designed size, which is also the smallest; a larger window gives the photo list room.
    setMinimumSize(scaled(QSize(525, 467)));
    resize(minimumSize());
    connectHandlers();
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// The grid's model watches the desk's photo list, a member: it goes first, not with the child
// widgets after the desk.
OrderForm::~OrderForm()
{
    delete DBGrid1;
}

void OrderForm::createControls()
{
    Button1 = place<QPushButton>(this, "Button1", 408, 8, 105, 25);
    Button1->setText("Wyślij zamówienie");
    // Beside the send button while it is grey: why, and the way out when the price list is old.
    updatePrices_ = place<QPushButton>(this, "BAktualizuj", 296, 8, 105, 25);
    updatePrices_->setText("Aktualizuj cennik");
    updatePrices_->hide();
    whyNoSend_ = place<QLabel>(this, "LabelDlaczego", 272, 36, 249, 16);
    whyNoSend_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Group box captions sit on the frame line, as in the classic dialog whose positions these are.
    QStyle* classicStyle = QStyleFactory::create("Windows");
    if (classicStyle)
        classicStyle->setParent(this);

    GroupBox1 = place<QGroupBox>(this, "GroupBox1", 0, 253, kPhotoGroupSize.width(), kPhotoGroupSize.height());
    if (classicStyle)
        GroupBox1->setStyle(classicStyle);
    GroupBox1->setTitle("Zdjęcia");
    placeSpeedButton(GroupBox1, "SpeedButton3", 16, addFilesPicture(), "Dodaj pliki", QKeySequence("Alt+P"));
    placeSpeedButton(GroupBox1, "SpeedButton1", 40, addFolderPicture(), "Dodaj katalog", QKeySequence("Alt+K"));
    placeSpeedButton(GroupBox1, "SpeedButton2", 64, removeFilePicture(), "Usuń plik", QKeySequence("Alt+U"));
    // Ctrl+R: Ctrl+K is a text field's own "delete to the end" on Linux.
    cropButton_ = placeSpeedButton(GroupBox1, "SpeedButtonKadr", 88, cropPicture(), "Kadruj zdjęcie", QKeySequence("Ctrl+R"));
    createGrid(GroupBox1);
    ImgZdj = placeMarker(GroupBox1, "ImgZdj", 2, 40, "Nie wybrano zdjęć");

    EdImie = place<QLineEdit>(this, "EdImie", 80, 8, 185, 21);
    EdNazwisko = place<QLineEdit>(this, "EdNazwisko", 80, 32, 185, 21);
    MAdr = placeMemo(this, "MAdr", 56, 78);
    EdMail = place<QLineEdit>(this, "EdMail", 80, 136, 185, 21);
    EdTel = place<QLineEdit>(this, "EdTel", 80, 160, 185, 21);
    CBOdbior = placeList(this, "CBOdbior", 184, desk::kPickups);
    MUwagi = placeMemo(this, "MUwagi", 184, 69);
    CBRozm = placeList(this, "CBRozm", 208, desk::kPrintSizes);
    CBRozm->setMaxVisibleItems(9);
    CBPapier = placeList(this, "CBPapier", 232, desk::kPapers);

    auto* groupBox2 = place<QGroupBox>(this, "GroupBox2", 272, 56, 249, 121);
    groupBox2->setTitle("Cena");
    if (classicStyle)
        groupBox2->setStyle(classicStyle);
    auto* button2 = place<QPushButton>(groupBox2, "Button2", 136, 16, 105, 25);
    button2->setText("Aktualizuj cennik");
    placeLabel(groupBox2, "Label14", 8, 48, "Zdjęcia");
    Label12 = placeAmount(groupBox2, "Label12", 48, 8);
    placeLabel(groupBox2, "Label15", 8, 64, "Przesyłka");
    Label13 = placeAmount(groupBox2, "Label13", 64, 8);
    // The rule under the amounts is drawn in the text's colour, dark desktops included.
    auto* shape1 = place<QWidget>(groupBox2, "Shape1", 8, 84, 228, 1);
    shape1->setAutoFillBackground(true);
    shape1->setBackgroundRole(QPalette::WindowText);
    QLabel* total = placeLabel(groupBox2, "Label16", 8, 96, "Razem:");
    QFont totalFont = total->font();
    totalFont.setBold(true);
    totalFont.setPointSize(9);
    total->setFont(totalFont);
    total->adjustSize();
    Label11 = placeAmount(groupBox2, "Label11", 96, 9);
    paintTotal();

    // Each caption names its field to a screen reader.
    placeLabel(this, "Label3", 8, 8, "Imię")->setBuddy(EdImie);
    placeLabel(this, "Label4", 8, 32, "Nazwisko")->setBuddy(EdNazwisko);
    placeLabel(this, "Label5", 8, 56, "Adres")->setBuddy(MAdr);
    placeLabel(this, "Label6", 8, 136, "Adres eMail")->setBuddy(EdMail);
    placeLabel(this, "Label9", 8, 160, "Telefon")->setBuddy(EdTel);
    placeLabel(this, "Label8", 8, 184, "Uwagi")->setBuddy(MUwagi);
    placeLabel(this, "Label7", 272, 184, "Odbiór")->setBuddy(CBOdbior);
    placeLabel(this, "Label1", 272, 208, "Rozmiar")->setBuddy(CBRozm);
    placeLabel(this, "Label2", 272, 232, "Papier")->setBuddy(CBPapier);

    ImgImie = placeMarker(this, "ImgImie", 66, 8, kRequiredFieldHint);
    ImgNazw = placeMarker(this, "ImgNazw", 66, 32, kRequiredFieldHint);
    ImgAdres = placeMarker(this, "ImgAdres", 66, 56, kRequiredFieldHint);
    ImgMail = placeMarker(this, "ImgMail", 66, 136, kRequiredFieldHint);
    ImgTel = placeMarker(this, "ImgTel", 66, 160, kRequiredFieldHint);

    // Reading order, column by column: the customer's data, the order and its price, the photos.
    const QList<QWidget*> tabOrder = {EdImie, EdNazwisko, MAdr, EdMail, EdTel, MUwagi,
                                      updatePrices_, Button1, button2, CBOdbior, CBRozm, CBPapier,
                                      findChild<QToolButton*>("SpeedButton3"), findChild<QToolButton*>("SpeedButton1"),
                                      findChild<QToolButton*>("SpeedButton2"), cropButton_, DBGrid1};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void OrderForm::createGrid(QWidget* parent)
{
    const auto editRow = [this](int row) { handle([&] { desk_.editPhoto(row); }); };
    auto* grid = place<PhotoGrid>(
        parent, "DBGrid1", 16, 40, kGridSize.width(), kGridSize.height(),
        PhotoGrid::Handlers{.store = [this](int row, const std::string& text) { return handle([&] { desk_.storeQuantity(row, text); }); },
                            .editingKept = editRow});
    DBGrid1 = grid;
    previews_ = new PhotoPreviews(PhotoPreviews::desktopThumbnailFolder(), this);
    gridModel_ = new PhotoGridModel(desk_.photos(), *previews_, DBGrid1);
    DBGrid1->setModel(gridModel_);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setAccessibleName("Zdjęcia do wydruku");
    DBGrid1->verticalHeader()->setMinimumSectionSize(1);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 5);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DBGrid1->setColumnWidth(PhotoGridModel::IloscColumn, scaled(QSize(40, 0)).width());
    DBGrid1->setColumnWidth(PhotoGridModel::PlikColumn, scaled(QSize(350, 0)).width());
    DBGrid1->setColumnWidth(PhotoGridModel::KatColumn, scaled(QSize(200, 0)).width());
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::SelectedClicked);
    DBGrid1->setItemDelegateForColumn(
        PhotoGridModel::IloscColumn,
        new QuantityDelegate({.editStarted = editRow, .abandoned = [this] { desk_.abandonEdit(); }}, DBGrid1));
    auto* pathDelegate = new PathDelegate(DBGrid1);
    DBGrid1->setItemDelegateForColumn(PhotoGridModel::PlikColumn, pathDelegate);
    DBGrid1->setItemDelegateForColumn(PhotoGridModel::KatColumn, pathDelegate);
    DBGrid1->installEventFilter(this);
    setAcceptDrops(true);
    // Photos dropped from a file manager leave it the active window; their previews show all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

void OrderForm::connectHandlers()
{
    const auto hides = [this](QLabel* marker) { return [this, marker] { handle([marker] { marker->hide(); }); }; };
    connect(EdImie, &QLineEdit::textChanged, this, hides(ImgImie));
    connect(EdNazwisko, &QLineEdit::textChanged, this, hides(ImgNazw));
    connect(MAdr, &QPlainTextEdit::textChanged, this, hides(ImgAdres));
    connect(EdMail, &QLineEdit::textChanged, this, hides(ImgMail));
    connect(EdTel, &QLineEdit::textChanged, this, hides(ImgTel));
    // The desk holds what the fields show, as they show it.
    const std::pair<QLineEdit*, desk::CustomerField> lines[] = {{EdImie, desk::CustomerField::FirstName},
                                                                {EdNazwisko, desk::CustomerField::Surname},
                                                                {EdMail, desk::CustomerField::Email},
                                                                {EdTel, desk::CustomerField::Phone}};
    for (const auto& [field, kind] : lines)
        connect(field, &QLineEdit::textChanged, this,
                [this, field, kind] { desk_.setCustomerField(kind, field->text().toStdString()); });
    const std::pair<QPlainTextEdit*, desk::CustomerField> memos[] = {{MAdr, desk::CustomerField::Address},
                                                                     {MUwagi, desk::CustomerField::Remarks}};
    for (const auto& [memo, kind] : memos)
        connect(memo, &QPlainTextEdit::textChanged, this,
                [this, memo, kind] { desk_.setCustomerField(kind, memo->toPlainText().toStdString()); });
    // A single-line field holds one line: a pasted line break becomes a space.
    for (QLineEdit* field : {EdImie, EdNazwisko, EdMail, EdTel})
        connect(field, &QLineEdit::textChanged, this, [field](const QString& text) {
            static const QRegularExpression lineBreak(QStringLiteral(R"(\r\n|[\r\n\x{2028}\x{2029}])"));
            if (!text.contains(lineBreak))
                return;
            const int cursor = field->cursorPosition();
            QString oneLine = text;
            oneLine.replace(lineBreak, QStringLiteral(" "));
            field->setText(oneLine);
            field->setCursorPosition(std::min(cursor, static_cast<int>(oneLine.size())));
        });

    const auto button = [this](QToolButton* speedButton, void (OrderForm::*handler)()) {
        connect(speedButton, &QToolButton::clicked, this, [this, handler] { handle([&] { (this->*handler)(); }); });
    };
    connect(Button1, &QPushButton::clicked, this, [this] { handle([&] { Button1Click(); }); });
    connect(findChild<QPushButton*>("Button2"), &QPushButton::clicked, this, [this] { handle([&] { Button2Click(); }); });
    connect(updatePrices_, &QPushButton::clicked, this, [this] { handle([&] { updateOutOfDatePriceList(); }); });
    button(findChild<QToolButton*>("SpeedButton3"), &OrderForm::SpeedButton3Click);
    button(findChild<QToolButton*>("SpeedButton1"), &OrderForm::SpeedButton1Click);
    button(findChild<QToolButton*>("SpeedButton2"), &OrderForm::SpeedButton2Click);
    button(cropButton_, &OrderForm::openCropWindow);
    connect(CBRozm, &QComboBox::activated, this, [this] { handle([&] { CBRozmChange(); }); });
    connect(CBRozm, &QComboBox::currentIndexChanged, gridModel_, [this] { gridModel_->setPrintSize(keyOf(CBRozm)); });
    gridModel_->setPrintSize(keyOf(CBRozm));
    // A text field would take dropped files as text; on this form they are photos.
    for (QWidget* field : {static_cast<QWidget*>(EdImie), static_cast<QWidget*>(EdNazwisko), static_cast<QWidget*>(EdMail),
                           static_cast<QWidget*>(EdTel), MAdr->viewport(), MUwagi->viewport()})
        field->installEventFilter(this);
    connect(CBOdbior, &QComboBox::activated, this, [this] { handle([&] { CBOdbiorChange(); }); });
    connect(CBPapier, &QComboBox::activated, this, [this] { desk_.choosePaper(keyOf(CBPapier)); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { handle([&] { DBGrid1DblClick(); }); });

    desk_.totalsChanged = [this] { RecalcPrices(); };

    // The grid follows the list's cursor, and the list follows the customer's moves in the grid.
    connect(gridModel_, &PhotoGridModel::currentRecordChanged, this, [this](int row) {
        if (row < 0 || row == DBGrid1->currentIndex().row())
            return;
        followingCursor_ = true;
        DBGrid1->setCurrentIndex(gridModel_->index(row, std::max(DBGrid1->currentIndex().column(), 0)));
        followingCursor_ = false;
    });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (followingCursor_)
                    return;
                handle([&] {
                    if (current.column() != previous.column())
                        desk_.storeEdit();
                    if (current.isValid() && current.row() != previous.row())
                        desk_.selectPhoto(current.row());
                });
            });
}

template <typename Handler>
bool OrderForm::handle(Handler&& handler)
{
    return order::runReportingErrors(environment_.dialogs, applicationTitle_, std::forward<Handler>(handler));
}

void OrderForm::showEvent(QShowEvent* event)
{
    if (!shown_) {
        shown_ = true;
        handle([this] { FormShow(); });
        focusFirstEmptyField();
        // Asked once the form is on the screen, so the customer sees whose program asks.
        QTimer::singleShot(0, this, [this] { handle([this] { finishLeftOrder(); }); });
    }
    QWidget::showEvent(event);
}

// What the customer types first goes into the first field still to fill, not into the grid that
// the designed tab order would give it.
void OrderForm::focusFirstEmptyField()
{
    const std::pair<QWidget*, bool> fields[] = {
        {EdImie, EdImie->text().isEmpty()}, {EdNazwisko, EdNazwisko->text().isEmpty()},
        {MAdr, MAdr->toPlainText().isEmpty()}, {EdMail, EdMail->text().isEmpty()}, {EdTel, EdTel->text().isEmpty()},
    };
    for (const auto& [field, empty] : fields) {
        if (empty) {
            field->setFocus();
            return;
        }
    }
    DBGrid1->setFocus();
}

// The photo group and its grid take what the window has beyond its designed size.
void OrderForm::resizeEvent(QResizeEvent* event)
{
    const QSize extra = size() - minimumSize();
    GroupBox1->resize(scaled(kPhotoGroupSize) + extra);
    DBGrid1->resize(scaled(kGridSize) + extra);
    QWidget::resizeEvent(event);
}

void OrderForm::closeEvent(QCloseEvent* event)
{
    // The download in progress runs inside a handler of this window: it closes once that is over.
    if (desk_.downloading()) {
        event->ignore();
        return;
    }
    // So does an order being sent; the customer is asked whether to stop it.
    if (sendingWindow_) {
        event->ignore();
        sendingWindow_->askToStop();
        return;
    }
    handle([this] { FormClose(); });
    event->accept();
}

void OrderForm::paintTotal()
{
    QPalette palette = Label11->palette();
    palette.setColor(QPalette::WindowText, totalRed(this->palette()));
    Label11->setPalette(palette);
}

// A desktop that switches to a dark scheme (or back) while the program runs.
void OrderForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange && Label11)
        paintTotal();
    QWidget::changeEvent(event);
}

// Text fields take Ctrl+Z for their own typing; everywhere else it brings back a removed photo.
void OrderForm::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Undo)) {
        handle([&] { restoreRemovedPhoto(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OrderForm::eventFilter(QObject* watched, QEvent* event)
{
    // Keys released in the quantity editor are the editor's: Delete there erases a digit, not the
    // photo, and the release of the Enter that closed a refusal box stores nothing.
    if (event->type() == QEvent::KeyRelease && watched == DBGrid1) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            handle([&] { DBGrid1KeyUp(key->key()); });
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched == DBGrid1) {
        bool consumed = false;
        handle([&] { consumed = DBGrid1KeyDown(*static_cast<QKeyEvent*>(event)); });
        return consumed;
    }
    const bool dragging = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove;
    if ((dragging || event->type() == QEvent::Drop) && watched != DBGrid1
        && static_cast<QDropEvent*>(event)->mimeData()->hasUrls()) {
        if (dragging)
            takeDrop(static_cast<QDropEvent*>(event), busy());
        else
            dropEvent(static_cast<QDropEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OrderForm::dragEnterEvent(QDragEnterEvent* event)
{
    takeDrop(event, busy());
}

void OrderForm::dropEvent(QDropEvent* event)
{
    const auto paths = takeDrop(event, busy());
    if (!paths)
        return;
    // The file manager waits for the drop to end: the photos are added, and any box about them shown,
    // once it has.
    QTimer::singleShot(0, this, [this, paths] {
        if (!busy())
            handle([&] { addDropped(paths->files, paths->folders); });
    });
}

void OrderForm::FormShow()
{
    // A home the program cannot write to (read-only, full, another's): it says so once, shows the
    // laboratory's prices, and neither keeps the customer's data nor sends.
    if (const std::optional<std::string> problem = desk_.openFolders())
        environment_.dialogs.messageDialog(
            order::MessageIcon::Error,
            "Nie można zapisywać w folderze programu:\n" + desk_.ownFolderPath()
                + "\nProgram pokazuje ceny, ale nie zachowa danych klienta i nie wyśle zamówienia. Sprawdź, czy dysk "
                  "nie jest zapełniony ani tylko do odczytu.",
            *problem);
    const desk::Opening opening = desk_.readFiles();
    setWindowTitle(QString::fromStdString(opening.caption));
    // A laboratory that crops by its own rules is offered no fits.
    cropButton_->setVisible(desk_.fitsPhotos());
    gridModel_->setFitsPhotos(desk_.fitsPhotos());
    const desk::Customer& customer = desk_.customer();
    EdImie->setText(QString::fromStdString(customer.firstName));
    EdNazwisko->setText(QString::fromStdString(customer.surname));
    MAdr->setPlainText(QString::fromStdString(customer.address));
    EdMail->setText(QString::fromStdString(customer.email));
    EdTel->setText(QString::fromStdString(customer.phone));
    selectKey(CBOdbior, desk_.choices().pickup);
    selectKey(CBRozm, desk_.choices().printSize);
    selectKey(CBPapier, desk_.choices().paper);

    // A price list whose day cannot be read is reported and then treated as out of date.
    if (opening.priceListDateError)
        environment_.dialogs.messageBox(applicationTitle_, order::generalErrorText(*opening.priceListDateError),
                                        order::MessageIcon::Error, "");
    if (opening.priceListOutOfDate)
        environment_.dialogs.messageDialog(order::MessageIcon::Information, "Cennik jest nieaktualny.", "");
    // An old list is brought up to date once by itself, where the laboratory serves one; after the
    // constructor, so that the form is there to show how it went.
    if (opening.updateOldPriceList)
        QTimer::singleShot(0, this, [this] {
            // A download the customer began meanwhile (its waits keep the form painted) does it.
            if (!desk_.downloading())
                handle([&] { updateOutOfDatePriceList(); });
        });
    RecalcPrices();
}

void OrderForm::comeForward(const QStringList& paths)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (sendingWindow_) {
        sendingWindow_->raise();
        sendingWindow_->activateWindow();
    }
    if (paths.isEmpty() || busy())
        return;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    for (const QString& path : paths)
        (QFileInfo(path).isDir() ? folders : files).push_back(corePath(path));
    handle([&] { addDropped(files, folders); });
}

void OrderForm::FormClose()
{
    desk_.close();
}

// The first missing item shows its marker and nothing else happens; then the order goes out.
// The first field refused is marked and takes the focus, so the customer types the fix at once.
// An e-mail address the laboratory could not answer is refused like a missing one, and said why.
void OrderForm::Button1Click()
{
    if (const std::optional<desk::Refusal> refusal = desk_.refusal()) {
        const std::pair<QLabel*, QWidget*> shown[] = {
            {ImgImie, EdImie}, {ImgNazw, EdNazwisko}, {ImgMail, EdMail},
            {ImgAdres, MAdr},  {ImgTel, EdTel},       {ImgZdj, DBGrid1},
        };
        const auto& [marker, field] = shown[static_cast<std::size_t>(refusal->item)];
        marker->show();
        field->setFocus();
        if (refusal->mailTyped)
            environment_.dialogs.messageDialog(order::MessageIcon::Error, kWrongMailMessage, "");
        return;
    }
    // Kept now too: a crash or a power cut after the order would otherwise take it all. A file that
    // cannot be written is reported and the order still goes.
    handle([this] { desk_.saveCustomerData(); });
    if (!finishLeftOrder())
        return;
    runInProgressWindow(orderSending(environment_.dialogs, applicationTitle_, desk_.photos(), desk_.sending()));
}

void OrderForm::runInProgressWindow(const std::function<bool(transmission::Progress&)>& transmission, bool tellWhenKept)
{
    runInProgressWindow({environment_.dialogs, applicationTitle_, desk_.photos(), transmission, {},
                         tellWhenKept ? [this] { return desk_.journalWaits(); } : std::function<bool()>()});
}

void OrderForm::runInProgressWindow(ProgressWindowEnvironment sending)
{
    ProgressWindow window(std::move(sending), this);
    const QScopedValueRollback shownWindow(sendingWindow_, &window);
    window.exec();
}

bool OrderForm::finishLeftOrder()
{
    return desk_.settleLeftOrder(desk::LeftOrderChoice(
        environment_.dialogs, applicationTitle_,
        [this](const std::function<bool(transmission::Progress&)>& transmission, bool tellWhenKept) {
            runInProgressWindow(transmission, tellWhenKept);
        }));
}

// The old price list stays until a new one has come whole; every failure gives the same message,
// with the address and the cause behind its details for the laboratory's support.
void OrderForm::Button2Click()
{
    downloadPriceList();
    CBRozmChange();
}

// The way out of an out-of-date price list: only a list downloaded brings prices back, unlike
// the group's button, which reads the old list's print price after any download.
void OrderForm::updateOutOfDatePriceList()
{
    if (downloadPriceList())
        CBRozmChange();
}

bool OrderForm::downloadPriceList()
{
    // The form stays painted while the server is slow, but takes no input until the list is here.
    const desk::PriceDownload download = desk_.downloadPriceList(paintPendingEvents);
    if (!download.downloaded) {
        environment_.dialogs.messageDialog(order::MessageIcon::Error, "Wystąpił błąd podczas pobierania cennika",
                                           download.failureDetail);
        return false;
    }
    environment_.dialogs.messageDialog(order::MessageIcon::Information, "Pobrano cennik", "");
    if (download.priceListDateError)
        environment_.dialogs.messageBox(applicationTitle_, order::generalErrorText(*download.priceListDateError),
                                        order::MessageIcon::Error, "");
    return true;
}

void OrderForm::SpeedButton3Click()
{
    const std::vector<std::string> files = environment_.dialogs.pickFiles(
        {.title = "Dodawanie plików", .initialFolder = desk_.photoFolderToOpen(), .filter = kPhotoFileFilter});
    if (files.empty())
        return;
    desk_.rememberPhotoFolder(folderPart(files.front()));
    ImgZdj->hide();
    tell(desk_.addFiles(files));
}

void OrderForm::SpeedButton1Click()
{
    if (const auto chosen = environment_.dialogs.pickFolder("Dodawanie katalogu", desk_.lastPhotoFolder())) {
        desk_.rememberPhotoFolder(*chosen);
        tell(desk_.addFolder(*chosen));
    }
}

void OrderForm::addDropped(const std::vector<std::string>& files, const std::vector<std::string>& folders)
{
    if (std::ranges::any_of(files, [](const std::string& path) { return desk::isPhotoName(fileNamePart(path)); }))
        ImgZdj->hide();
    tell(desk_.addDropped(files, folders));
}

void OrderForm::tell(const std::vector<desk::AdditionNotice>& notices)
{
    for (const desk::AdditionNotice& notice : notices) {
        switch (notice.kind) {
        case desk::AdditionNotice::Kind::FileAddedBefore:
            environment_.dialogs.messageDialog(order::MessageIcon::Error,
                                               "Plik " + notice.path + " został już wcześniej dodany.", "");
            break;
        case desk::AdditionNotice::Kind::FolderAddedBefore:
            environment_.dialogs.messageBox("Bład", "Zawartość katalogu został już wcześniej dodana",
                                            order::MessageIcon::Error, "");
            break;
        case desk::AdditionNotice::Kind::LeftOut:
            environment_.dialogs.messageDialog(order::MessageIcon::Information, leftOutMessage(notice.names), "");
            break;
        case desk::AdditionNotice::Kind::TooLarge:
            environment_.dialogs.messageDialog(order::MessageIcon::Information, tooLargeMessage(notice.names), "");
            break;
        }
    }
}

void OrderForm::SpeedButton2Click()
{
    desk_.removeCurrentPhoto();
}

void OrderForm::restoreRemovedPhoto()
{
    if (!busy() && desk_.restoreRemovedPhoto())
        ImgZdj->hide();
}

void OrderForm::openCropWindow()
{
    if (busy() || desk_.photos().recordCount() == 0)
        return;
    // The current photo, or the first when none is chosen.
    const int row = std::max(0, desk_.photos().recNo() - 1);
    auto* window = new CropWindow(desk_, row, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->open();
}

void OrderForm::DBGrid1DblClick()
{
    if (const std::optional<std::string> path = desk_.currentPhotoPath())
        environment_.dialogs.openWithDesktop(*path);
}

void OrderForm::DBGrid1KeyUp(int key)
{
    if (key == Qt::Key_Delete)
        desk_.removeCurrentPhoto();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        desk_.storeEdit();
}

// The grid's own keys: Ctrl+Delete deletes after a confirmation; Insert, the down arrow on the last
// row and typing into an empty grid start a new record, which the desk turns away.
bool OrderForm::DBGrid1KeyDown(const QKeyEvent& event)
{
    const int photoCount = desk_.photos().recordCount();
    const bool lastRow = DBGrid1->currentIndex().row() >= photoCount - 1;
    if (event.key() == Qt::Key_Delete && event.modifiers() & Qt::ControlModifier) {
        if (photoCount > 0 && environment_.dialogs.confirm("Delete record?"))
            desk_.removeCurrentPhoto();
        return true;
    }
    const bool printable = !event.text().isEmpty() && event.text()[0].isPrint();
    if (event.key() == Qt::Key_Insert || (event.key() == Qt::Key_Down && lastRow) || (printable && photoCount == 0)) {
        desk_.startNewRecord();
        return true;
    }
    return false;
}

void OrderForm::CBRozmChange()
{
    desk_.choosePrintSize(keyOf(CBRozm));
}

void OrderForm::CBOdbiorChange()
{
    desk_.choosePickup(keyOf(CBOdbior));
}

void OrderForm::RecalcPrices()
{
    const desk::Totals totals = desk_.totals();
    Label12->setText(QString::fromStdString(totals.photos));
    Label13->setText(QString::fromStdString(totals.shipping));
    Label11->setText(QString::fromStdString(totals.total));
    // A screen reader reads an amount with what it is.
    Label12->setAccessibleName("Zdjęcia: " + Label12->text());
    Label13->setAccessibleName("Przesyłka: " + Label13->text());
    Label11->setAccessibleName("Razem: " + Label11->text());
    Button1->setEnabled(!totals.blocked);
    const QString why = whyNotSent(totals.blocked);
    whyNoSend_->setText(why);
    whyNoSend_->setToolTip(why);
    updatePrices_->setVisible(totals.offerPriceListUpdate);
}

} // namespace fotozam::ui
