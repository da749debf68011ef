/*
 * Builds the order form's fixed-size window by hand, placing each control at absolute coordinates
 * with small helpers that create it as a child of its parent and give it an object name. The
 * constructor creates the controls, then connects the handlers, then centres the window; the
 * controls must exist before connectHandlers takes their pointers. Every slot and event handler
 * shown here runs its work through handle, which passes it to runReportingErrors with the
 * environment's dialogs and the application title. The first show reads the server settings and
 * the customer data file into the fields, and closing writes the fields back to that file.
 */
#include "orderform/OrderForm.h"

#include "common/Paths.h"
#include "orderform/GeneralErrorReport.h"
#include "orderform/Pictures.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTableView>
#include <QToolButton>

namespace fotozam::orderform {
namespace {

// FormClose stores each combo box's current text, and FormShow looks that text up among these same
// items through matchingItem.
const QStringList kPickupItems = {"Osobisty", "Poczta"};
const QStringList kPrintSizeItems = {"8,9x12,7", "10,2x15,2", "12,7x17,8", "15,2x21,2", "17,8x24",
                                     "20,3x30",  "20,3x25",   "24x30",     "30x45"};
const QStringList kPaperItems = {"Błyszczący", "Matowy"};
const QString kRequiredFieldHint = "Pole musi być wypełnione";

// Tahoma as designed; else a font of Windows metrics, so that every caption fits its control; else
// the system's sans font.
QFont formFont()
{
    // Families are tried in the listed order and the first installed one wins, always at 8 points.
    const QStringList installed = QFontDatabase::families();
    for (const char* family : {"Tahoma", "Arial", "Liberation Sans"})
        if (installed.contains(family))
            return QFont(family, 8);
    return QFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), 8);
}

// The new widget is owned by parent through Qt's parent-child ownership, so it is deleted with the
// form; its geometry is in parent coordinates.
template <typename Widget>
Widget* place(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* widget = new Widget(parent);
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
    // adjustSize measures with the font the label has now, so a caller that changes the font
    // afterwards must call it again, as Label16 does.
    label->adjustSize();
    return label;
}

// A bold amount, right-aligned in a fixed box.
QLabel* placeAmount(QWidget* parent, const char* name, int top, int pointSize, const QColor& colour)
{
    // The box spans x 128 to 233 in the price group, so every amount ends at the same right edge
    // whatever its width; 0,00 shows until an amount is set.
    auto* label = place<QLabel>(parent, name, 128, top, 105, 14);
    label->setText("0,00");
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(pointSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QLabel* placeMarker(QWidget* parent, const char* name, int left, int top, const QString& hint)
{
    // The 12x12 marker starts hidden, and its tooltip gives the reason once it is shown.
    auto* marker = place<QLabel>(parent, name, left, top, 12, 12);
    marker->setPixmap(requiredFieldMarker());
    marker->setAlignment(Qt::AlignCenter);
    marker->setToolTip(hint);
    marker->hide();
    return marker;
}

QToolButton* placeSpeedButton(QWidget* parent, const char* name, int left, const QPixmap& picture,
                              const QString& hint)
{
    // Speed buttons share top 16 and size 23x22 and take no focus, which is why the tab order
    // built in createControls can leave them out.
    auto* button = place<QToolButton>(parent, name, left, 16, 23, 22);
    button->setIcon(picture);
    button->setIconSize(picture.size());
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(hint);
    return button;
}

QComboBox* placeList(QWidget* parent, const char* name, int top, const QStringList& items)
{
    auto* list = place<QComboBox>(parent, name, 328, top, 185, 21);
    list->addItems(items);
    // Each list shows its first item until FormShow selects the stored one.
    list->setCurrentIndex(0);
    return list;
}

QPlainTextEdit* placeMemo(QWidget* parent, const char* name, int top, int height)
{
    auto* memo = place<QPlainTextEdit>(parent, name, 80, top, 185, height);
    // Tab moves focus to the next control instead of typing a tab character, which keeps the memos
    // in the tab chain.
    memo->setTabChangesFocus(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

std::vector<std::string> itemsOf(const QComboBox* list)
{
    std::vector<std::string> items;
    // Texts are copied in list order, so an index into the returned vector is also the combo box
    // index.
    for (int i = 0; i < list->count(); ++i)
        items.push_back(list->itemText(i).toStdString());
    return items;
}

void selectMatchingItem(QComboBox* list, const std::string& value)
{
    list->setCurrentIndex(matchingItem(itemsOf(list), value));
}

} // namespace

// environment_ is declared before applicationTitle_, so it is already set when the title is
// computed; the parameter itself has been moved from by then and must not be used.
OrderForm::OrderForm(OrderFormEnvironment environment)
    : environment_(std::move(environment)), applicationTitle_(applicationTitle(environment_.executablePath))
{
    // CustomizeWindowHint keeps only the listed decorations: title, system menu and close button,
    // with no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle("Zamówienia");
    setFont(formFont());
    setFixedSize(525, 467);
    createControls();
    connectHandlers();
    // For an available area of 0,0 and 1920x1040 the centre is (959,519) and the 525x467 rect's
    // centre is (262,233), so the form moves to (697,286); without a screen it stays where it is.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void OrderForm::createControls()
{
    auto* button1 = place<QPushButton>(this, "Button1", 408, 8, 105, 25);
    button1->setText("Wyślij zamówienie");

    // Group box captions sit on the frame line, as in the classic dialog whose positions these are.
    auto* classicStyle = QStyleFactory::create("Windows");
    // Owned by the form, the style lives as long as both group boxes that use it.
    classicStyle->setParent(this);

    // This group spans the full form width and runs from y 253 to the form's bottom edge at 467.
    auto* groupBox1 = place<QGroupBox>(this, "GroupBox1", 0, 253, 525, 214);
    groupBox1->setStyle(classicStyle);
    groupBox1->setTitle("Zdjęcia");
    placeSpeedButton(groupBox1, "SpeedButton3", 16, addFilesPicture(), "Dodaj pliki");
    placeSpeedButton(groupBox1, "SpeedButton1", 40, addFolderPicture(), "Dodaj katalog");
    placeSpeedButton(groupBox1, "SpeedButton2", 64, removeFilePicture(), "Usuń plik");
    auto* grid = place<QTableView>(groupBox1, "DBGrid1", 16, 40, 497, 165);
    // The model starts with no rows and three columns and is owned by the grid.
    auto* columns = new QStandardItemModel(0, 3, grid);
    columns->setHorizontalHeaderLabels({"Ilosc", "Nazwa pliku", "Katalog"});
    grid->setModel(columns);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->setColumnWidth(0, 40);
    grid->setColumnWidth(1, 350);
    grid->setColumnWidth(2, 200);
    grid->setTabKeyNavigation(false);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // ImgZdj sits at x 2, left of the grid that starts at x 16, level with the grid's top.
    ImgZdj = placeMarker(groupBox1, "ImgZdj", 2, 40, "Nie wybrano zdjęć");

    EdImie = place<QLineEdit>(this, "EdImie", 80, 8, 185, 21);
    EdNazwisko = place<QLineEdit>(this, "EdNazwisko", 80, 32, 185, 21);
    // The address memo runs from y 56 to 134, just above the e-mail field at 136; the remarks memo
    // likewise ends at 253, where the photo group begins.
    MAdr = placeMemo(this, "MAdr", 56, 78);
    EdMail = place<QLineEdit>(this, "EdMail", 80, 136, 185, 21);
    EdTel = place<QLineEdit>(this, "EdTel", 80, 160, 185, 21);
    CBOdbior = placeList(this, "CBOdbior", 184, kPickupItems);
    MUwagi = placeMemo(this, "MUwagi", 184, 69);
    CBRozm = placeList(this, "CBRozm", 208, kPrintSizeItems);
    // Nine visible items show all nine print sizes without scrolling.
    CBRozm->setMaxVisibleItems(9);
    CBPapier = placeList(this, "CBPapier", 232, kPaperItems);

    auto* groupBox2 = place<QGroupBox>(this, "GroupBox2", 272, 56, 249, 121);
    groupBox2->setTitle("Cena");
    groupBox2->setStyle(classicStyle);
    auto* button2 = place<QPushButton>(groupBox2, "Button2", 136, 16, 105, 25);
    button2->setText("Aktualizuj cennik");
    placeLabel(groupBox2, "Label14", 8, 48, "Zdjęcia");
    placeAmount(groupBox2, "Label12", 48, 8, Qt::black);
    placeLabel(groupBox2, "Label15", 8, 64, "Przesyłka");
    placeAmount(groupBox2, "Label13", 64, 8, Qt::black);
    // A one-pixel-high rule, drawn only because autoFillBackground paints the palette's Window
    // colour, set to black below.
    auto* shape1 = place<QWidget>(groupBox2, "Shape1", 8, 84, 228, 1);
    shape1->setAutoFillBackground(true);
    QPalette rule = shape1->palette();
    rule.setColor(QPalette::Window, Qt::black);
    shape1->setPalette(rule);
    QLabel* total = placeLabel(groupBox2, "Label16", 8, 96, "Razem:");
    QFont totalFont = total->font();
    totalFont.setBold(true);
    totalFont.setPointSize(9);
    total->setFont(totalFont);
    // Needed again because placeLabel sized the caption for the form's 8-point font before it
    // became bold at 9 points.
    total->adjustSize();
    placeAmount(groupBox2, "Label11", 96, 9, Qt::red);

    placeLabel(this, "Label3", 8, 8, "Imię");
    placeLabel(this, "Label4", 8, 32, "Nazwisko");
    placeLabel(this, "Label5", 8, 56, "Adres");
    placeLabel(this, "Label6", 8, 136, "Adres eMail");
    placeLabel(this, "Label9", 8, 160, "Telefon");
    placeLabel(this, "Label8", 8, 184, "Uwagi");
    placeLabel(this, "Label7", 272, 184, "Odbiór");
    placeLabel(this, "Label1", 272, 208, "Rozmiar");
    placeLabel(this, "Label2", 272, 232, "Papier");

    // Markers sit at x 66, between each caption at x 8 and its field at x 80, their 12-pixel width
    // ending at 78.
    ImgImie = placeMarker(this, "ImgImie", 66, 8, kRequiredFieldHint);
    ImgNazw = placeMarker(this, "ImgNazw", 66, 32, kRequiredFieldHint);
    ImgAdres = placeMarker(this, "ImgAdres", 66, 56, kRequiredFieldHint);
    ImgMail = placeMarker(this, "ImgMail", 66, 136, kRequiredFieldHint);
    ImgTel = placeMarker(this, "ImgTel", 66, 160, kRequiredFieldHint);

    // Each control is chained to the one before it; MUwagi follows CBOdbior although it sits in
    // the left column, and labels, markers and speed buttons stay out of the chain.
    const QList<QWidget*> tabOrder = {button1, grid, EdImie, EdNazwisko, MAdr, EdMail, EdTel,
                                      CBOdbior, MUwagi, CBRozm, CBPapier, button2};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void OrderForm::connectHandlers()
{
    // marker is captured by value, so each returned slot hides only its own field's marker,
    // through handle so that an error is reported.
    const auto hides = [this](QLabel* marker) { return [this, marker] { handle([marker] { marker->hide(); }); }; };
    connect(EdImie, &QLineEdit::textChanged, this, hides(ImgImie));
    connect(EdNazwisko, &QLineEdit::textChanged, this, hides(ImgNazw));
    connect(MAdr, &QPlainTextEdit::textChanged, this, hides(ImgAdres));
    connect(EdMail, &QLineEdit::textChanged, this, hides(ImgMail));
    connect(EdTel, &QLineEdit::textChanged, this, hides(ImgTel));
}

template <typename Handler>
void OrderForm::handle(Handler&& handler)
{
    runReportingErrors(environment_.dialogs, applicationTitle_, std::forward<Handler>(handler));
}

void OrderForm::showEvent(QShowEvent* event)
{
    // shown_ is set before FormShow runs, so later shows never read the files again, also after a
    // FormShow that threw.
    if (!shown_) {
        shown_ = true;
        handle([this] { FormShow(); });
    }
    QWidget::showEvent(event);
}

void OrderForm::closeEvent(QCloseEvent* event)
{
    handle([this] { FormClose(); });
    event->accept();
}

void OrderForm::FormShow()
{
    PriceListName = ".setcen.txt";
    ServerSettingsName = kServerSettingsName;
    // ProgramDir ends in a delimiter, so file names are appended to it directly, as in the
    // settings path below.
    ProgramDir = EnsureTrailingDelimiter(folderPart(environment_.executablePath));

    const ServerSettings server = readServerSettings(ProgramDir + ServerSettingsName);
    // The server settings' caption replaces the fixed title the constructor set.
    setWindowTitle(QString::fromStdString(server.caption));
    FtpHost = server.ftp.host;
    // FtpHost keeps only the host; ftpAccount_ keeps the whole account read from the settings.
    ftpAccount_ = server.ftp;

    const CustomerData customer = readCustomerData(customerDataPath());
    EdImie->setText(QString::fromStdString(customer.firstName));
    EdNazwisko->setText(QString::fromStdString(customer.surname));
    MAdr->setPlainText(QString::fromStdString(customer.address));
    EdMail->setText(QString::fromStdString(customer.email));
    EdTel->setText(QString::fromStdString(customer.phone));
    selectMatchingItem(CBOdbior, customer.pickup);
    selectMatchingItem(CBRozm, customer.printSize);
    selectMatchingItem(CBPapier, customer.paper);
}

void OrderForm::FormClose()
{
    // Each combo box stores its current text, which is one of its fixed items, so the next
    // FormShow can match it again.
    writeCustomerData(customerDataPath(), {
        .firstName = EdImie->text().toStdString(),
        .surname = EdNazwisko->text().toStdString(),
        .address = MAdr->toPlainText().toStdString(),
        .email = EdMail->text().toStdString(),
        .phone = EdTel->text().toStdString(),
        .pickup = CBOdbior->currentText().toStdString(),
        .printSize = CBRozm->currentText().toStdString(),
        .paper = CBPapier->currentText().toStdString(),
    });
}

// "Ust.ini" lies in the executable's own folder, which is ProgramDir for any ordinary path.
std::string OrderForm::customerDataPath() const
{
    return folderPart(environment_.executablePath) + std::string(kCustomerDataName);
}

} // namespace fotozam::orderform
