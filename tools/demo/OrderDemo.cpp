// One demo order, sent through the program's real window on Qt's offscreen platform, for machines
// without a display: fills the form, adds the sample photos, sends, and leaves screenshots of the
// filled form and of the progress window. The program's files beside this executable are used as
// the program uses them; the customer's "Ust.ini", which the program writes when it sends, is put
// back as it was: the demo's customer is nobody's.
//
// Usage: fotozam-demo SAMPLE_PHOTOS_FOLDER SCREENSHOT_FOLDER

#include "common/Clock.h"
#include "common/Paths.h"
#include "common/Regional.h"
#include "order/Dialogs.h"
#include "ui/OrderForm.h"
#include "ui/PolishQtTexts.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

namespace {

using namespace fotozam;

// Answers as the demo customer: the sample photos when asked for files, no to everything else;
// messages go to the terminal.
class DemoDialogs : public order::Dialogs {
public:
    explicit DemoDialogs(std::vector<std::string> photos) : photos_(std::move(photos)) {}

    void messageBox(const std::string& title, const std::string& text, order::MessageIcon icon,
                    const std::string& detail) override
    {
        std::cout << "Message" << (title.empty() ? "" : " (" + title + ")") << ": " << text
                  << (detail.empty() ? "" : " [" + detail + "]") << '\n';
        errors += icon == order::MessageIcon::Error ? 1 : 0;
    }
    void messageDialog(order::MessageIcon icon, const std::string& text, const std::string& detail) override
    {
        std::cout << "Message: " << text << (detail.empty() ? "" : " [" + detail + "]") << '\n';
        errors += icon == order::MessageIcon::Error ? 1 : 0;
    }
    bool confirm(const std::string&) override { return false; }
    bool question(const std::string&) override { return false; }
    std::vector<std::string> pickFiles(const order::FilePickRequest&) override { return photos_; }
    std::optional<std::string> pickFolder(const std::string&, const std::string&) override { return std::nullopt; }
    void openWithDesktop(const std::string&) override {}

    int errors = 0;

private:
    std::vector<std::string> photos_;
};

void type(QWidget* field, const QString& text)
{
    for (const QChar character : text) {
        if (character == '\n')
            QTest::keyClick(field, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: fotozam-demo SAMPLE_PHOTOS_FOLDER SCREENSHOT_FOLDER\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    fotozam::ui::installPolishQtTexts(application);
    const QString screenshots = argv[2];
    QDir().mkpath(screenshots);

    std::vector<std::string> photos;
    const QDir samples(argv[1]);
    for (const QString& name : samples.entryList({"*.jpg"}, QDir::Files, QDir::Name))
        photos.push_back(samples.absoluteFilePath(name).toStdString());

    DemoDialogs dialogs(photos);
    const SystemClock clock;
    ui::OrderForm form({dialogs, clock, Regional::fromSystem(), folderPart(executablePath()) + "fotozam"});
    form.show();
    const auto field = [&form](const char* name) { return form.findChild<QWidget*>(name); };
    for (const char* name : {"EdImie", "EdNazwisko", "EdMail", "EdTel"})
        form.findChild<QLineEdit*>(name)->clear();
    for (const char* name : {"MAdr", "MUwagi"})
        form.findChild<QPlainTextEdit*>(name)->clear();
    type(field("EdImie"), "Jan");
    type(field("EdNazwisko"), "Kowalski");
    type(field("MAdr"), "ul. Długa 1\n00-001 Warszawa");
    type(field("EdMail"), "jan.kowalski@example.pl");
    type(field("EdTel"), "600 100 200");
    type(field("MUwagi"), "Zamówienie pokazowe");
    QTest::mouseClick(form.findChild<QToolButton*>("SpeedButton3"), Qt::LeftButton);
    form.grab().save(screenshots + "/order-form-filled.png");

    // The progress window is modal; its picture is taken while the order goes out.
    QTimer::singleShot(1300, [&screenshots] {
        if (QWidget* progress = QApplication::activeModalWidget())
            progress->grab().save(screenshots + "/progress-window.png");
    });
    auto* send = form.findChild<QPushButton*>("Button1");
    if (!send->isEnabled()) {
        std::cout << "The order cannot be sent: the price list gives no price for the chosen size.\n";
        return 1;
    }
    const std::string customerData = folderPart(executablePath()) + "Ust.ini";
    std::optional<std::string> keptCustomerData;
    if (std::ifstream file(customerData, std::ios::binary); file)
        keptCustomerData = std::string(std::istreambuf_iterator<char>(file), {});
    QTest::mouseClick(send, Qt::LeftButton);
    if (keptCustomerData)
        std::ofstream(customerData, std::ios::binary | std::ios::trunc) << *keptCustomerData;
    else
        std::filesystem::remove(customerData);
    std::cout << "Sent " << photos.size() << " photos" << (dialogs.errors ? ", with the errors above" : "") << ".\n";
    return dialogs.errors == 0 ? 0 : 1;
}
