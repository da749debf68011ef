/*
 * Reads the price list's INI file anew on every call. Each public method opens path_ through
 * IniFile and takes only the keys it needs, so a file replaced between calls is seen at once and
 * the object holds nothing but the path. Prices go through parsePrice, and the SMTP port through
 * portOr from the settings files.
 */
#include "order/PriceList.h"

#include "common/Error.h"
#include "common/IniFile.h"
#include "common/LocaleNumbers.h"
#include "common/Text.h"
#include "order/SettingsFiles.h"

namespace fotozam::order {
namespace {

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// True only for a day of the Gregorian calendar in years 1 to 9999. For example, 29 February
// passes in 2024 (divisible by 4, not by 100) and in 2000 (divisible by 400), but fails in 1900
// (divisible by 100, not by 400).
bool namesADay(int year, int month, int day)
{
    static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    return day <= kDaysInMonth[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

} // namespace

PriceList::PriceList(std::string path) : path_(std::move(path)) {}

bool PriceList::isOutOfDate(const LocalDateTime& now) const
{
    // A strict comparison: at exactly 00:00 of the expiry day the list still counts as current,
    // and any later moment makes it out of date.
    return expiry() < now;
}

LocalDateTime PriceList::expiry() const
{
    const IniFile file(path_);
    const int year = file.readInteger("Data", "rok", 2008);
    const int month = file.readInteger("Data", "mc", 12);
    const int day = file.readInteger("Data", "dn", 9);
    // Checked before building the date, so a file naming 31 for month 4 throws Error rather than
    // giving a LocalDateTime no calendar has.
    if (!namesADay(year, month, day))
        throw Error("Invalid argument to date encode");
    return LocalDateTime{year, month, day, 0, 0, 0, 0};
}

double PriceList::printPrice(std::string_view printSize) const
{
    return price("Cena", printSize);
}

double PriceList::deliveryPrice(std::string_view pickup) const
{
    return price("Odbior", pickup);
}

SmtpSettings PriceList::smtpSettings() const
{
    const IniFile file(path_);
    SmtpSettings settings;
    settings.server = file.readString("SMTP", "Server", kBuiltInSmtpHost);
    settings.mailbox = file.readString("SMTP", "Mail", kBuiltInMailbox);
    settings.user = file.readString("SMTP", "User", kBuiltInMailbox);
    const std::string tls = asciiLowerCase(file.readString("SMTP", "Tls", "auto"));
    // Lower-cased first, so "YES" or "Implicit" count as well; any other text, including the
    // default "auto", gives Auto.
    settings.tls = tls == "no" ? net::SmtpTls::No : tls == "yes" ? net::SmtpTls::Yes
                 : tls == "implicit" ? net::SmtpTls::Implicit : net::SmtpTls::Auto;
    // The Tls value must be settled first because it chooses the default port: "implicit" gives
    // 465, anything else 25. A Port that portOr refuses, such as "0" or "abc", also falls back.
    settings.port = portOr(file.readString("SMTP", "Port", ""), settings.tls == net::SmtpTls::Implicit ? 465 : 25);
    return settings;
}

double PriceList::price(std::string_view section, std::string_view key) const
{
    // A missing key reads as the empty text, and any text parsePrice gives no value for prices the
    // item at 0.
    return parsePrice(IniFile(path_).readString(section, key, "")).value_or(0.0);
}

} // namespace fotozam::order
