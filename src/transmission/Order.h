#pragma once

// One order as it goes out: the customer's details, the laboratory's servers and account, and how
// its sessions share the photos and ride out broken connections.

#include "net/FtpClient.h"
#include "order/PriceList.h"
#include "transmission/OrderDescription.h"
#include "transmission/OrderMail.h"
#include "transmission/Progress.h"
#include "transmission/SessionTime.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace fotozam::transmission {

inline const std::vector<std::chrono::milliseconds> kRetryPauses = {
    std::chrono::seconds(2), std::chrono::seconds(5), std::chrono::seconds(10), std::chrono::seconds(20), std::chrono::seconds(30)};

struct Order {
    OrderDetails details;
    std::string programDir;              // where the local copy of the description goes
    net::FtpClient::Settings ftp;        // the laboratory's server and account
    std::string trustedCertificateFile;  // a laboratory's own certificate, for FTPS and the mail
    order::SmtpSettings mail;        // the price list's mail server, mailbox and user
    MailWaits mailWaits;
    // FTP sessions the photos are shared out over, at most order::kMostFtpSessions; 1 sends them one
    // after another in the list's order, over the order's own session.
    int sessions = 1;
    // More sessions than sessions, up to this many, are added while photos remain and each addition
    // raised the order's rate; no more than sessions: their number stays.
    int mostSessions = 0;
    // The pauses before each new try after a broken connection; their number is the number of tries.
    std::vector<std::chrono::milliseconds> retryPauses = kRetryPauses;
    // The tries as a whole give up once no byte has moved (and no step went through) for this long,
    // each new login's waits cut to what is left of it.
    std::chrono::milliseconds giveUpAfter = std::chrono::seconds(150);
    // Keeps the pauses and the time since a byte moved; it outlives the order.
    const SessionTime* time = &steadyTime();
    // Told, on the order's thread once its sessions have ended, how many sessions the server took
    // when it refused a further login (421, or 530 to the account it had let in): the most it takes
    // at once. None: nobody is told.
    std::function<void(int sessions)> sessionLimitFound = {};
    // The print size (its name, "10,2x15,2") whose paper each photo is fitted to as its fit says;
    // empty: the photos go as they are.
    std::string paperShape = {};
};

// The order's journal: kJournalName in its programDir.
std::string journalPath(const Order& order);
// Whether that journal is there: the order was kept to be finished later.
bool journalWaits(const Order& order);

// The laboratory's account with the laboratory's own certificate.
net::FtpClient::Settings ftpSettings(const Order& order);

// Logs the order's session in; false after showing the failure.
bool logIn(net::FtpClient& ftp, const Order& order, Progress& progress);

} // namespace fotozam::transmission
