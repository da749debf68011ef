// Renders the order form, as it opens for a program in the given folder, into a PNG file, so that
// anyone can look at the form without a display.
//
// Usage: order-form-screenshot PROGRAM_FOLDER OUTPUT.png

#include "common/Clock.h"
#include "common/Regional.h"
#include "order/Dialogs.h"
#include "ui/OrderForm.h"
#include "ui/PolishQtTexts.h"

#include <QApplication>
#include <QPixmap>

#include <iostream>

namespace {

// Nobody is there to answer: messages go to the terminal, and every question is cancelled.
class PrintedDialogs : public fotozam::order::Dialogs {
public:
    void messageBox(const std::string& title, const std::string& text, fotozam::order::MessageIcon,
                    const std::string&) override
    {
        std::cerr << title << ": " << text << '\n';
    }
    void messageDialog(fotozam::order::MessageIcon, const std::string& text, const std::string&) override
    {
        std::cerr << text << '\n';
    }
    bool confirm(const std::string&) override { return false; }
    bool question(const std::string&) override { return false; }
    std::vector<std::string> pickFiles(const fotozam::order::FilePickRequest&) override { return {}; }
    std::optional<std::string> pickFolder(const std::string&, const std::string&) override { return std::nullopt; }
    void openWithDesktop(const std::string&) override {}
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: order-form-screenshot PROGRAM_FOLDER OUTPUT.png\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    fotozam::ui::installPolishQtTexts(application);
    PrintedDialogs dialogs;
    const fotozam::SystemClock clock;
    fotozam::ui::OrderForm form(
        {dialogs, clock, fotozam::Regional::fromSystem(), std::string(argv[1]) + "/fotozam"});
    form.show();
    if (!form.grab().save(argv[2])) {
        std::cerr << "cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
