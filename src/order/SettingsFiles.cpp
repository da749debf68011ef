/*
 * Reads and writes the two INI files through IniFile and supplies the small parsers they need.
 * portOr checks ports, encodeAddress and decodeAddress fit a multi-line address into one INI
 * value, and matchingItem restores a drop-down choice. Server settings are read into a
 * ServerSettings with a default for every key. The customer data goes out through
 * writeCustomerData and comes back through readCustomerData.
 */
#include "order/SettingsFiles.h"

#include "common/Cp1250.h"
#include "common/IniFile.h"
#include "common/Text.h"

#include <algorithm>
#include <charconv>

namespace fotozam::order {
namespace {

constexpr std::string_view kStoredLineBreak = "%13%10";

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    std::size_t start = 0;
    // Each search resumes after the previous match, so replaced text is never scanned again:
    // replacing "XX" by "X" in "aXXXXa" gives "aXXa".
    for (auto at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    return out.append(text.substr(start));
}

} // namespace

int portOr(std::string_view text, int fallback)
{
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be one decimal number in range. "8080" gives 8080, while "70000", "-21",
    // "+21" (which from_chars does not accept) and "21 " with a trailing blank give fallback.
    return error == std::errc() && end == text.data() + text.size() && port > 0 && port < 65536 ? port : fallback;
}

ServerSettings readServerSettings(const std::string& path)
{
    const IniFile file(path);
    ServerSettings settings;
    settings.caption = file.readString("Dane", "Nazwa", "FTP");
    settings.ftp.host = file.readString("Dane", "Host", kBuiltInFtpHost);
    settings.ftp.port = portOr(file.readString("Dane", "Port", ""), 21);
    settings.ftp.password = "wilmrot4kan";
    settings.ftp.user = "scjsxrr";
    settings.ftp.tls = asciiLowerCase(file.readString("Dane", "Tls", "no")) == "yes";
    const std::string sessions = file.readString("Dane", "Polaczenia", "");
    // A number beyond the range, however far, counts as the nearest end of it.
    if (int number = 0; !sessions.empty()) {
        // Trailing characters, or no number at all, leave sessions without value, so the count is
        // chosen as the order goes. "12" becomes kMostFtpSessions, and "0" or "-5" becomes 1.
        const auto [end, error] = std::from_chars(sessions.data(), sessions.data() + sessions.size(), number);
        if (end == sessions.data() + sessions.size() && error == std::errc::result_out_of_range)
            settings.ftp.sessions = sessions.front() == '-' ? 1 : kMostFtpSessions;
        else if (end == sessions.data() + sessions.size() && error == std::errc())
            settings.ftp.sessions = std::clamp(number, 1, kMostFtpSessions);
    }
    // Only "nie", in any letter case, turns fitting off; an empty or missing key keeps it on.
    settings.fitsPhotos = asciiLowerCase(file.readString("Dane", "Kadrowanie", "")) != "nie";
    std::string web = file.readString("Dane", "Www", kBuiltInWebHost);
    constexpr std::string_view kHttps = "https://";
    settings.webTls = asciiLowerCase(web.substr(0, kHttps.size())) == kHttps;
    if (settings.webTls)
        web.erase(0, kHttps.size());
    const int defaultPort = settings.webTls ? 443 : 80;
    const auto colon = web.rfind(':');
    settings.webHost = web.substr(0, colon);
    settings.webPort = colon == std::string::npos ? defaultPort : portOr(std::string_view(web).substr(colon + 1), defaultPort);
    return settings;
}

CustomerData readCustomerData(const std::string& path)
{
    const IniFile file(path);
    CustomerData data;
    data.firstName = file.readString("Dane", "Imie", "");
    data.surname = file.readString("Dane", "Nazw", "");
    data.address = decodeAddress(file.readString("Dane", "Adr", ""));
    data.email = file.readString("Dane", "Mail", "");
    data.phone = file.readString("Dane", "Tel", "");
    data.pickup = file.readString("Dane", "Odbior", "");
    data.printSize = file.readString("Zdjecia", "Rozmiar", "");
    data.paper = file.readString("Zdjecia", "Papier", "");
    return data;
}

void writeCustomerData(const std::string& path, const CustomerData& data)
{
    // The address is encoded here, so its line breaks cannot split the INI line that holds it.
    IniFile(path).writeStrings({
        {"Dane", "Imie", data.firstName},
        {"Dane", "Nazw", data.surname},
        {"Dane", "Adr", encodeAddress(data.address)},
        {"Dane", "Mail", data.email},
        {"Dane", "Tel", data.phone},
        {"Dane", "Odbior", data.pickup},
        {"Zdjecia", "Rozmiar", data.printSize},
        {"Zdjecia", "Papier", data.paper},
    });
}

std::string encodeAddress(std::string_view address)
{
    // CRLF becomes LF first, so a Windows break yields one "%13%10", not two: "a\r\nb" gives
    // "a%13%10b". A lone "\r" stays, and decoding gives back "\n" only.
    return replaceAll(replaceAll(address, "\r\n", "\n"), "\n", kStoredLineBreak);
}

std::string decodeAddress(std::string_view stored)
{
    return replaceAll(stored, kStoredLineBreak, "\n");
}

int matchingItem(const std::vector<std::string>& items, std::string_view value)
{
    // Returns at once with 0, the same as no match, so the first item is chosen.
    if (value.empty())
        return 0;
    // Both sides are lowered by cp1250::lowerCaseText. The first equal item wins, so duplicates
    // resolve to the earlier index.
    const std::string wanted = cp1250::lowerCaseText(value);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (cp1250::lowerCaseText(items[i]) == wanted)
            return static_cast<int>(i);
    return 0;
}

} // namespace fotozam::order
