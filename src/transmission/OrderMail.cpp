#include "transmission/OrderMail.h"

#include "common/Text.h"
#include "net/SmtpClient.h"

namespace fotozam::transmission {

net::MailMessage orderMail(const OrderDetails& details, const std::string& mailbox, const std::string& orderName,
                           const std::string& descriptionText)
{
    const std::string displayName = details.surname + " " + details.firstName;
    net::MailMessage mail;
    mail.from = {{mailbox, displayName}};
    mail.sender = {mailbox, displayName};
    mail.replyTo = {{details.email, displayName}};
    mail.recipients = {{mailbox, displayName}};
    mail.subject = orderName;
    // The description's final line break makes no empty last line.
    for (const std::string_view line : splitLines(descriptionText))
        mail.body.emplace_back(line);
    if (mail.body.back().empty())
        mail.body.pop_back();
    return mail;
}

void sendOrderMail(const net::MailMessage& mail, const order::SmtpSettings& server, const Clock& clock,
                   Progress& progress, std::chrono::milliseconds replyTimeout)
{
    net::SmtpClient client({.host = server.server, .port = server.port, .user = server.user,
                            .password = std::string(kSmtpPassword), .replyTimeout = replyTimeout});
    try {
        client.connect();
        while (client.isConnected()) {
            client.send(mail, clock);
            client.disconnect();
        }
    } catch (const std::exception&) {
        try {
            client.disconnect();
        } catch (const std::exception&) {
            // The failure is reported below; how the goodbye went adds nothing.
        }
        progress.failure("Wystąpił błąd podczas wysyłania informacji mailem o zamówieniu.");
    }
}

} // namespace fotozam::transmission
