// The program's start as main does it, up to the order form's first paint, where the process ends
// at once: a parent times it from process start. The program's files are in FOLDER.
//
//   startup_probe FOLDER

#include "common/Clock.h"
#include "common/Paths.h"
#include "common/Regional.h"
#include "ui/OrderForm.h"
#include "ui/PolishQtTexts.h"
#include "ui/QtDialogs.h"

#include "FirstPaint.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    QApplication application(argc, argv);
    fotozam::ui::installPolishQtTexts(application);
    fotozam::ui::QtDialogs dialogs("Fotozam");
    const fotozam::SystemClock clock;
    fotozam::ui::OrderForm form({dialogs, clock, fotozam::Regional::fromSystem(), fotozam::EnsureTrailingDelimiter(argv[1]) + "fotozam"});
    FirstPaint firstPaint;
    form.installEventFilter(&firstPaint);
    form.show();
    return application.exec();
}
