#include "order/GeneralErrorReport.h"

#include "common/Error.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace fotozam::order {
namespace {

TEST(GeneralErrorReport, AppendsAFullStopAfterCharactersThatFollowIt)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Unable to write to /x/Ust.ini", "Unable to write to /x/Ust.ini."},
        {"Invalid argument to date encode", "Invalid argument to date encode."},
        {"Koniec.", "Koniec."},
        {"Błąd!", "Błąd!"},
        {"lista -", "lista -"},
        {"ścieżka /", "ścieżka /."},
        {"wartość 0", "wartość 0."},
        {"źle ź", "źle ź."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(generalErrorText(message), shown) << message;
}

TEST(GeneralErrorReport, ShowsAThrownErrorAndSkipsTheRestOfTheHandler)
{
    test::ScriptedDialogs dialogs;
    bool rest = false;
    runReportingErrors(dialogs, "fotozam", [&] {
        throw IniWriteError("/x/Ust.ini");
        rest = true;
    });
    EXPECT_FALSE(rest);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], (test::ShownMessage{test::ShownMessage::Box, "fotozam", "Unable to write to /x/Ust.ini.", MessageIcon::Error}));

    runReportingErrors(dialogs, "fotozam", [] {});
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

} // namespace
} // namespace fotozam::order
