/*
 * Derives an order's journal path and FTP settings and logs its session in, turning a login
 * failure into a shown failure and a false result instead of an exception.
 */
#include "transmission/Order.h"

#include "common/Files.h"
#include "transmission/OrderJournal.h"

#include <filesystem>

namespace fotozam::transmission {

std::string journalPath(const Order& order)
{
    return order.programDir + std::string(kJournalName);
}

bool journalWaits(const Order& order)
{
    std::error_code error;
    // The error_code form does not throw: a folder that cannot be checked counts as no journal
    // waiting.
    return std::filesystem::exists(pathOf(journalPath(order)), error);
}

net::FtpClient::Settings ftpSettings(const Order& order)
{
    net::FtpClient::Settings settings = order.ftp;
    // The order's own certificate file replaces whatever order.ftp held there.
    settings.trustedCertificateFile = order.trustedCertificateFile;
    return settings;
}

bool logIn(net::FtpClient& ftp, const Order& order, Progress& progress)
{
    progress.status("Logowanie do serwera FTP");
    try {
        ftp.connect();
        return true;
    } catch (const std::exception& error) {
        progress.failure("Wystąpił błąd podczas logowania na serwer FTP.",
                         failureDetail(serverConcerned(order.ftp.host, order.ftp.port), error));
        return false;
    }
}

} // namespace fotozam::transmission
