// The order of sample-order placed through the program's real order form, as a customer places it: the
// customer's data typed into its fields, the photos added with its button, the order sent with its
// button, at the same fixed moment. The laboratory's files go into WORK_FOLDER, which the form takes as
// the program's folder. Built for Linux and for Windows, so that tests/windows/same-order.sh can compare
// what each delivers to the laboratory.
// Usage: sample-form-order FTPS_PORT SMTP_STARTTLS_PORT CA_CERTIFICATE WORK_FOLDER

#include "common/Paths.h"
#include "common/Regional.h"
#include "order/Dialogs.h"
#include "support/FixedClock.h"
#include "support/TempFolder.h"
#include "ui/OrderForm.h"
#include "ui/PolishQtTexts.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <iostream>

namespace {

using namespace fotozam;

// Answers as the customer: the photos when asked for files, no to every question; messages go to
// the terminal, errors counted.
class CustomerDialogs : public order::Dialogs {
public:
    explicit CustomerDialogs(std::vector<std::string> photos) : photos_(std::move(photos)) {}

    void messageBox(const std::string&, const std::string& text, order::MessageIcon icon, const std::string& detail) override
    {
        messageDialog(icon, text, detail);
    }
    void messageDialog(order::MessageIcon icon, const std::string& text, const std::string& detail) override
    {
        std::cout << text << (detail.empty() ? "" : " [" + detail + "]") << '\n';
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
    if (argc != 5) {
        std::fputs("usage: sample-form-order FTPS_PORT SMTP_STARTTLS_PORT CA_CERTIFICATE WORK_FOLDER\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ui::installPolishQtTexts(application);
    const std::string work = EnsureTrailingDelimiter(argv[4]);
    test::writeFile(work + "fsrv.ini", std::string("[Dane]\r\nNazwa=Fotolab\r\nHost=127.0.0.1\r\nPort=") + argv[1] + "\r\nTls=yes\r\n");
    test::writeFile(work + ".setcen.txt", std::string("[Data]\r\nrok=2030\r\nmc=12\r\ndn=31\r\n[Cena]\r\n10,2x15,2=0,45\r\n"
                                                      "[Odbior]\r\nOsobisty=0\r\nPoczta=5,00\r\n[SMTP]\r\nServer=127.0.0.1\r\n"
                                                      "Mail=lab@fotolab.example\r\nUser=lab@fotolab.example\r\nPort=")
                                              + argv[2] + "\r\nTls=yes\r\n");
    test::writeFile(work + "certyfikat.pem", test::readFile(argv[3]));
    test::writeFile(work + "Ust.ini", "[Dane]\r\nOdbior=Poczta\r\n[Zdjecia]\r\nRozmiar=10,2x15,2\r\nPapier=Matowy\r\n");
    std::vector<std::string> photos;
    const std::pair<const char*, std::string> files[] = {
        {"plaża.jpg", std::string(200000, 'p')}, {"Łódź nocą.jpg", "JPEG"}, {"źródło.JPG", std::string(70000, 'z')}};
    for (const auto& [name, bytes] : files) {
        photos.push_back(work + name);
        test::writeFile(photos.back(), bytes);
    }

    CustomerDialogs dialogs(photos);
    const test::FixedClock clock({2026, 12, 13, 18, 30, 5, 0});
    ui::OrderForm form({dialogs, clock, Regional::polish(), work + "fotozam"});
    form.show();
    for (const char* name : {"EdImie", "EdNazwisko", "EdMail", "EdTel"})
        form.findChild<QLineEdit*>(name)->clear();
    for (const char* name : {"MAdr", "MUwagi"})
        form.findChild<QPlainTextEdit*>(name)->clear();
    const auto field = [&form](const char* name) { return form.findChild<QWidget*>(name); };
    type(field("EdImie"), "Łukasz");
    type(field("EdNazwisko"), "Żółkiewski");
    type(field("MAdr"), "ul. Źródlana 7\nGdańsk");
    type(field("EdMail"), "lukasz@example.pl");
    type(field("EdTel"), "600 100 200");
    type(field("MUwagi"), "Proszę o błyszczący papier — zażółć gęślą jaźń");
    QTest::mouseClick(form.findChild<QToolButton*>("SpeedButton3"), Qt::LeftButton);
    auto* send = form.findChild<QPushButton*>("Button1");
    if (!send->isEnabled()) {
        std::cerr << "the form does not let the order go\n";
        return 1;
    }
    QTest::mouseClick(send, Qt::LeftButton);
    return dialogs.errors == 0 ? 0 : 1;
}
