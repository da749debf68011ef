// Fotozam: a photo laboratory's customer places a print order from home.

#include "common/Clock.h"
#include "common/Paths.h"
#include "common/Regional.h"
#include "orderform/OrderForm.h"
#include "orderform/QtDialogs.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    fotozam::orderform::QtDialogs dialogs;
    const fotozam::SystemClock clock;
    fotozam::orderform::OrderForm form({dialogs, clock, fotozam::Regional::fromSystem(), fotozam::executablePath()});
    form.show();
    return application.exec();
}
