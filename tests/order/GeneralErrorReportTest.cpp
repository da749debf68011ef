/*
 * Tests two things. generalErrorText adds a full stop unless the message already ends in one of
 * the characters the table keeps. runReportingErrors shows a thrown error as a single error box
 * titled with the given caption and returns false, while a handler that ends normally returns true
 * and shows nothing.
 */
#include "order/GeneralErrorReport.h"

#include "common/Error.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace fotozam::order {
namespace {

// ".", "!" and "-" at the end are kept as they are. A slash, a digit or a Polish letter gets a
// full stop, and the empty message stays empty.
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

TEST(GeneralErrorReport, ShowsAThrownErrorAndTellsTheHandlerDidNotEnd)
{
    test::ScriptedDialogs dialogs;
    EXPECT_FALSE(runReportingErrors(dialogs, "fotozam", [] { throw IniWriteError("/x/Ust.ini"); }));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], (test::ShownMessage{test::ShownMessage::Box, "fotozam", "Unable to write to /x/Ust.ini.", MessageIcon::Error}));

    EXPECT_TRUE(runReportingErrors(dialogs, "fotozam", [] {}));
    EXPECT_EQ(dialogs.messages.size(), 1u) << "nothing shown for a handler that ran to its end";
}

} // namespace
} // namespace fotozam::order
