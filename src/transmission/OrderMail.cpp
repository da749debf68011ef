#include "transmission/OrderMail.h"

#include "common/Cp1250.h"
#include "common/Text.h"
#include "net/NetError.h"
#include "net/SmtpClient.h"

namespace fotozam::transmission {

net::MailMessage orderMail(const OrderDetails& details, const std::string& mailbox, const std::string& orderName,
                           const std::string& descriptionText)
{
    // The customer's own letters go in UTF-8 when code page 1250 lacks some of them; otherwise the
    // mail goes in code page 1250, as it always has.
    const std::string displayName = details.surname + " " + details.firstName;
    const bool ownLetters = !cp1250::holdsAll(displayName) || !cp1250::holdsAll(descriptionText);
    net::MailMessage mail;
    mail.charset = ownLetters ? net::MailCharset::Utf8 : net::MailCharset::Windows1250;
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

bool sendOrderMail(const net::MailMessage& mail, const order::SmtpSettings& server, const std::string& trustedCertificateFile,
                   const Clock& clock, Progress& progress, const MailWaits& waits, const std::function<void()>& accepted)
{
    net::SmtpClient client({.host = server.server, .port = server.port, .user = server.user,
                            .password = std::string(kSmtpPassword), .connectTimeout = waits.connect,
                            .replyTimeout = waits.reply, .tls = server.tls,
                            .trustedCertificateFile = trustedCertificateFile});
    try {
        client.connect();
        bool sent = false;
        while (client.isConnected()) {
            client.send(mail, clock);
            sent = true;
            if (accepted)
                accepted();
            client.disconnect();
        }
        // A server that hangs up after the greeting took no mail: that is a failure, not silence.
        if (!sent)
            throw net::NetError("The server closed the connection before the mail was sent");
        return true;
    } catch (const std::exception& error) {
        client.disconnectAfterFailure();
        progress.failure("Wystąpił błąd podczas wysyłania informacji mailem o zamówieniu.",
                         failureDetail(serverConcerned(server.server, server.port), error));
        return false;
    }
}

} // namespace fotozam::transmission
