#pragma once

// The laboratory's price list ".setcen.txt" beside the program: its expiry day, the price of one
// print of each size, the price of each pickup method, and the mail settings for the order e-mail.
// The program only reads it; a download replaces it.

#include "common/Clock.h"
#include "net/SmtpClient.h"

#include <string>
#include <string_view>

namespace fotozam::order {

inline constexpr std::string_view kPriceListName = ".setcen.txt";
inline constexpr std::string_view kBuiltInSmtpHost = "smtp.fotolab.example";
inline constexpr std::string_view kBuiltInMailbox = "zamowienia@fotolab.example";

struct SmtpSettings {
    std::string server;   // [SMTP] Server
    std::string mailbox;  // [SMTP] Mail, the laboratory's mailbox
    std::string user;     // [SMTP] User
    int port = 25;        // [SMTP] Port
    net::SmtpTls tls = net::SmtpTls::Auto;  // [SMTP] Tls
};

class PriceList {
public:
    explicit PriceList(std::string path);

    // Whether now is later than 00:00 of the day [Data] rok, mc, dn (defaults 2008, 12, 9), so the
    // list is out of date from the first moment of that day. Throws Error "Invalid argument to date
    // encode" when the three name no calendar day.
    bool isOutOfDate(const LocalDateTime& now) const;

    // 00:00 of that day; throws as isOutOfDate.
    LocalDateTime expiry() const;

    // [Cena] under a print size's text, [Odbior] under a pickup method's, read by parsePrice (","
    // or "." whatever the customer's locale); 0 when missing or no number.
    double printPrice(std::string_view printSize) const;
    double deliveryPrice(std::string_view pickup) const;

    // [SMTP] Server, Mail and User, in this order, with the built-in host and address as defaults,
    // the optional Tls ("auto", the default and for any other text; "no", "yes", "implicit") and
    // Port (default 25, or 465 with implicit TLS).
    SmtpSettings smtpSettings() const;

private:
    double price(std::string_view section, std::string_view key) const;

    std::string path_;
};

} // namespace fotozam::order
