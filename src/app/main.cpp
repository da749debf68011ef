// Fotozam: a photo laboratory's customer places a print order from home.

#include "common/Clock.h"
#include "common/Paths.h"
#include "common/Regional.h"
#include "order/ProgramFolders.h"
#include "ui/CommandLine.h"
#include "ui/OneCopyPerFolder.h"
#include "ui/OrderForm.h"
#include "ui/PolishQtTexts.h"
#include "ui/ProgramIcon.h"
#include "ui/QtDialogs.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Gives an empty string for an unset variable, so callers treat unset and empty alike.
std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The files the program was started with (a desktop's "open with"), as absolute paths.
QStringList givenFiles()
{
    QStringList files;
    const QStringList arguments = QApplication::arguments();
    // Starts at 1 to skip the program's own path. A "--" is dropped only when it is the first
    // argument; a later "--" is taken as a file name.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!(i == 1 && arguments[i] == "--"))
            files.push_back(QFileInfo(arguments[i]).absoluteFilePath());
    return files;
}

} // namespace

int main(int argc, char* argv[])
{
    // Answered before any window or display is needed.
    if (const auto answer = fotozam::ui::terminalAnswer(std::vector<std::string>(argv + 1, argv + argc), FOTOZAM_VERSION)) {
        (answer->error ? std::cerr : std::cout) << answer->text;
        // Exit status 2 for an answer marked as an error, 0 for any other answer.
        return answer->error ? 2 : 0;
    }
    QApplication application(argc, argv);
    QApplication::setWindowIcon(fotozam::ui::programIcon());
    // Named by the program's AppStream id, as its menu entry is.
    QGuiApplication::setDesktopFileName("example.fotolab.fotozam");
    fotozam::ui::installPolishQtTexts(application);
    const std::string executable = fotozam::executablePath();
    fotozam::ui::QtDialogs dialogs(fotozam::applicationTitle(executable));
    const std::string namedOwnFolder = variable(fotozam::order::kOwnFolderVariable);
    // An own folder named by the environment variable wins; otherwise it is derived from the
    // executable's location and the user's program files folder.
    const std::string ownFolder = !namedOwnFolder.empty() ? namedOwnFolder
        : fotozam::order::ownFolderWithoutLauncher(executable, fotozam::userProgramFilesFolder());
    const std::string laboratoryFolder = variable(fotozam::order::kLaboratoryFolderVariable);

    // The guard is keyed by the own folder that programFolders derives from the executable and the
    // two folders above.
    fotozam::ui::OneCopyPerFolder copy(fotozam::order::programFolders(executable, ownFolder, laboratoryFolder).own);
    // When another running copy already holds that folder, this start only passes its files on and
    // exits with status 0, without opening a form.
    if (copy.ownedElsewhere()) {
        dialogs.messageBox("Fotozam",
                           "Program jest już uruchomiony. Po zamknięciu tego komunikatu pojawi się jego okno.",
                           fotozam::order::MessageIcon::Information, "");
        copy.handOver(givenFiles());
        return 0;
    }

    const fotozam::SystemClock clock;
    fotozam::ui::OrderForm form(
        {dialogs, clock, fotozam::Regional::fromSystem(), executable, ownFolder, laboratoryFolder});
    // Registered before the form is shown, so files from later starts reach it. The lambda
    // captures form by reference, and form lives until exec returns.
    copy.onAnotherStart([&form](const QStringList& files) { form.comeForward(files); });
    form.show();
    // This start's own files reach the form after it is shown, the same way later starts' files
    // do.
    if (const QStringList files = givenFiles(); !files.isEmpty())
        form.comeForward(files);
    return application.exec();
}
