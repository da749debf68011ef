/*
 * Feeds terminalAnswer a table of argument lists with the version string "1.2.3": the version and
 * help options get text to print, an unknown option gets error text, and file names (also after
 * "--", a lone "-", or before an option) get no answer, so the program starts.
 */
#include "ui/CommandLine.h"

#include <gtest/gtest.h>

namespace fotozam::ui {
namespace {

TEST(CommandLine, TheVersionAndTheHelpAreAnsweredAndEverythingElseIsAPhoto)
{
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> starts;  // the answer's beginning; none: the program starts
        bool error;
    } cases[] = {
        {{}, std::nullopt, false},
        {{"a.jpg", "--help"}, std::nullopt, false},
        {{"--", "-zdjęcie.jpg"}, std::nullopt, false},
        {{"-"}, std::nullopt, false},
        {{"--version"}, "Fotozam 1.2.3\n", false},
        {{"-v", "a.jpg"}, "Fotozam 1.2.3\n", false},
        {{"--help"}, "Użycie: fotozam [ZDJĘCIE…]\n", false},
        {{"-h"}, "Użycie: fotozam [ZDJĘCIE…]\n", false},
        {{"--wersja"}, "fotozam: nieznana opcja „--wersja”. Pomoc: fotozam --help\n", true},
    };
    for (const auto& c : cases) {
        const auto answer = terminalAnswer(c.arguments, "1.2.3");
        // ASSERT ends the test on a mismatch, before *c.starts or answer-> is read; the printed
        // arguments name the failing case.
        ASSERT_EQ(answer.has_value(), c.starts.has_value()) << testing::PrintToString(c.arguments);
        if (answer) {
            // Only the beginning is compared, so the rest of the help text can change without
            // breaking the test.
            EXPECT_TRUE(answer->text.starts_with(*c.starts)) << answer->text;
            EXPECT_EQ(answer->error, c.error);
        }
    }
}

} // namespace
} // namespace fotozam::ui
