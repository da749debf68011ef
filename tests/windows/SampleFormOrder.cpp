// The order of sample-order placed through the program's real order form, as a customer places it: the
// customer's data typed into its fields, the photos added with its button, the order sent with its
// button, at the same fixed moment. The laboratory's files go into WORK_FOLDER, which the form takes as
// the program's folder. Built for Linux and for Windows, so that tests/windows/same-order.sh can compare
// what each delivers to the laboratory.
// Usage: sample-form-order FTPS_PORT SMTP_STARTTLS_PORT CA_CERTIFICATE WORK_FOLDER

#include "common/Paths.h"
#include "common/Regional.h"
#include "support/FixedClock.h"
#include "support/Keyboard.h"
#include "support/ScriptedDialogs.h"
#include "support/StandInPhoto.h"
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

using namespace fotozam;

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
        {"plaża.jpg", test::standInJpeg(std::string(200000, 'p'))},
        {"Łódź nocą.jpg", test::standInJpeg()},
        {"źródło.JPG", test::standInJpeg(std::string(70000, 'z'))}};
    for (const auto& [name, bytes] : files) {
        photos.push_back(work + name);
        test::writeFile(photos.back(), bytes);
    }

    test::ScriptedDialogs dialogs;
    dialogs.filesToPick.push_back(photos);
    const test::FixedClock clock({2026, 12, 13, 18, 30, 5, 0});
    ui::OrderForm form({dialogs, clock, Regional::polish(), work + "fotozam"});
    form.show();
    for (const char* name : {"EdImie", "EdNazwisko", "EdMail", "EdTel"})
        form.findChild<QLineEdit*>(name)->clear();
    for (const char* name : {"MAdr", "MUwagi"})
        form.findChild<QPlainTextEdit*>(name)->clear();
    const auto field = [&form](const char* name) { return form.findChild<QWidget*>(name); };
    test::type(field("EdImie"), "Łukasz");
    test::type(field("EdNazwisko"), "Żółkiewski");
    test::type(field("MAdr"), "ul. Źródlana 7\nGdańsk");
    test::type(field("EdMail"), "lukasz@example.pl");
    test::type(field("EdTel"), "600 100 200");
    test::type(field("MUwagi"), "Proszę o błyszczący papier — zażółć gęślą jaźń");
    QTest::mouseClick(form.findChild<QToolButton*>("SpeedButton3"), Qt::LeftButton);
    auto* send = form.findChild<QPushButton*>("Button1");
    if (!send->isEnabled()) {
        std::cerr << "the form does not let the order go\n";
        return 1;
    }
    QTest::mouseClick(send, Qt::LeftButton);
    bool failed = false;
    for (const test::ShownMessage& message : dialogs.messages) {
        std::cout << message.text << '\n';
        failed = failed || message.icon == order::MessageIcon::Error;
    }
    return failed ? 1 : 0;
}
