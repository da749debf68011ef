#pragma once

// The e-mail that tells the laboratory about an order that reached its FTP server: from and to the
// laboratory's own mailbox, with the customer as display name and reply address, the order name as
// subject and the order description as body.

#include "common/Clock.h"
#include "net/MailMessage.h"
#include "order/PriceList.h"
#include "transmission/OrderDescription.h"
#include "transmission/Progress.h"

#include <chrono>
#include <string>

namespace fotozam::transmission {

// The mail account's password, the same for every laboratory.
inline constexpr std::string_view kSmtpPassword = "tresvak581";

// Display name: surname, one space, first name, as typed.
net::MailMessage orderMail(const OrderDetails& details, const std::string& mailbox, const std::string& orderName,
                           const std::string& descriptionText);

// Sends the mail through the price list's server; whether it was sent. Any failure disconnects
// (ignoring what goes wrong then) and shows "Wystąpił błąd podczas wysyłania informacji mailem o
// zamówieniu."; nothing is thrown.
bool sendOrderMail(const net::MailMessage& mail, const order::SmtpSettings& server, const std::string& trustedCertificateFile,
                   const Clock& clock, Progress& progress, std::chrono::milliseconds replyTimeout);

} // namespace fotozam::transmission
