#include "transmission/OrderMail.h"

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
    // Lines end at CR LF, a lone CR or a lone LF; the final line break makes no empty last line.
    for (std::size_t start = 0; start < descriptionText.size();) {
        const auto end = descriptionText.find_first_of("\r\n", start);
        mail.body.push_back(descriptionText.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + (descriptionText.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return mail;
}

void sendOrderMail(const net::MailMessage& mail, const orderform::SmtpSettings& server, const Clock& clock,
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
