#pragma once

// The e-mail that tells the laboratory about an order that reached its FTP server: from and to the
// laboratory's own mailbox, with the customer as display name and reply address, the order name as
// subject and the order description as body.

#include "common/Clock.h"
#include "net/MailMessage.h"
#include "net/TcpConnection.h"
#include "order/PriceList.h"
#include "transmission/OrderDescription.h"
#include "transmission/Progress.h"

#include <chrono>
#include <functional>
#include <string>

namespace fotozam::transmission {

// The mail account's password, the same for every laboratory.
inline constexpr std::string_view kSmtpPassword = "tresvak581";

// Display name: surname, one space, first name, as typed. In UTF-8 when the names or the description
// hold letters code page 1250 lacks, with those letters; otherwise in code page 1250.
net::MailMessage orderMail(const OrderDetails& details, const std::string& mailbox, const std::string& orderName,
                           const std::string& descriptionText);

// How long the mail's connection waits: connecting, name and TLS handshake included; each reply.
struct MailWaits {
    std::chrono::milliseconds connect{net::TcpConnection::defaultConnectTimeout};
    std::chrono::milliseconds reply{60000};
};

// Sends the mail through the price list's server; whether it was sent. Any failure says goodbye as
// far as the connection allows (ignoring what goes wrong then) and shows "Wystąpił błąd podczas
// wysyłania informacji mailem o zamówieniu."; nothing is thrown. accepted hears the moment the
// server took the mail, before the goodbye.
bool sendOrderMail(const net::MailMessage& mail, const order::SmtpSettings& server, const std::string& trustedCertificateFile,
                   const Clock& clock, Progress& progress, const MailWaits& waits,
                   const std::function<void()>& accepted = {});

} // namespace fotozam::transmission
