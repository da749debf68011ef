/*
 * Decides, from the first argument alone, whether the program prints its version or help, rejects
 * an unknown option, or starts with the arguments as photos.
 */
#include "ui/CommandLine.h"

namespace fotozam::ui {

std::optional<TerminalAnswer> terminalAnswer(const std::vector<std::string>& arguments, const std::string& version)
{
    if (arguments.empty())
        return std::nullopt;
    const std::string& first = arguments.front();
    if (first == "--version" || first == "-v")
        return TerminalAnswer{"Fotozam " + version + "\n"};
    if (first == "--help" || first == "-h")
        return TerminalAnswer{"Użycie: fotozam [ZDJĘCIE…]\n"
                              "Zamówienie odbitek zdjęć w laboratorium fotograficznym.\n"
                              "Podane zdjęcia (JPEG, TIFF, BMP, GIF, HEIC, HEIF, PNG, WebP) trafiają na listę\n"
                              "zamówienia; gdy program już działa, do jego okna.\n\n"
                              "  -h, --help     pokazuje tę pomoc\n"
                              "  -v, --version  pokazuje wersję programu\n"};
    // A lone "-" and "--" are not options and start the program like any name; "-x" or "--colour"
    // gets the error answer.
    if (first.size() > 1 && first[0] == '-' && first != "--")
        return TerminalAnswer{"fotozam: nieznana opcja „" + first + "”. Pomoc: fotozam --help\n", true};
    return std::nullopt;
}

} // namespace fotozam::ui
