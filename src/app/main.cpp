// Fotozam: a photo laboratory's customer places a print order from home.

#include "common/Clock.h"
#include "common/Paths.h"
#include "common/Regional.h"
#include "order/ProgramFolders.h"
#include "ui/OrderForm.h"
#include "ui/PolishQtTexts.h"
#include "ui/ProgramIcon.h"
#include "ui/QtDialogs.h"

#include <QApplication>

#include <cstdlib>

namespace {

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(fotozam::ui::programIcon());
    QGuiApplication::setDesktopFileName("fotozam");
    fotozam::ui::installPolishQtTexts(application);
    fotozam::ui::QtDialogs dialogs;
    const fotozam::SystemClock clock;
    fotozam::ui::OrderForm form({dialogs, clock, fotozam::Regional::fromSystem(), fotozam::executablePath(),
                                 variable(fotozam::order::kOwnFolderVariable),
                                 variable(fotozam::order::kLaboratoryFolderVariable)});
    form.show();
    return application.exec();
}
