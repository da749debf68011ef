#pragma once

// One order's transmission (SendOrder): the photos' server names, the order description, the upload
// into a new directory on the laboratory's FTP server, the local copy of the description, the e-mail
// to the laboratory, the logout. Each failed server step shows its message and stops every later
// server step of the order but the logout.
// Once the order directory exists, a connection that breaks, goes silent or is closed by the server
// (421) does not end the order: after a pause the program logs in again, goes back where it was and
// goes on; a photo under way is continued from the bytes the server holds (SIZE), or deleted and sent
// whole where the server cannot tell its size. Only when every try is spent, or nothing has moved for
// the order's allowance, does the step fail, with the first cause in its detail. A refusal (a login,
// a permission, a full disk) fails at once. Where the server tells sizes, each file is checked after
// its transfer: one held otherwise is deleted and sent whole once more, then fails the step.
// With several sessions, the order's own session makes the order's directories; the photos are then
// shared out over all of them, each on a thread of its own, while the calling thread shows what
// they tell and keeps calling its wait hook (a customer's stop there stops every session). Further
// sessions go to the order directory by the path the server named to the first (PWD). A further
// session the server refuses, or whose connection breaks, leaves its photo to the others at once;
// the first failure of any session stops them all and is the order's. "Opis.Txt" and the mail follow
// once every session has ended, over the order's own session. Every session that logged in logs out.

#include "common/Clock.h"
#include "common/Regional.h"
#include "net/FtpClient.h"
#include "order/PhotoList.h"
#include "order/PriceList.h"
#include "order/SettingsFiles.h"
#include "transmission/OrderDescription.h"
#include "transmission/OrderJournal.h"
#include "transmission/Progress.h"

#include "transmission/OrderMail.h"

#include <chrono>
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
    // The pauses before each new try after a broken connection; their number is the number of tries.
    std::vector<std::chrono::milliseconds> retryPauses = kRetryPauses;
    // The tries as a whole give up once no byte has moved (and no step went through) for this long,
    // each new login's waits cut to what is left of it.
    std::chrono::milliseconds giveUpAfter = std::chrono::seconds(150);
};

// Runs the whole transmission; whether the order went through completely (photos, description,
// e-mail). A photo that is no readable file fails the order before anything is sent. The photo list's loose photos may get new names. Every order's description shows its
// date and time in the regional formats (formats), the second of a run as the first. An error no step handles (the
// local copy cannot be written) logs out and is thrown; then no "Opis.Txt" is uploaded and no
// e-mail sent.
// While the order goes, its journal (kJournalName in programDir) says how far it went; it is
// removed once the mail has gone, and stays after a failure, a stop or a crash.
bool SendOrder(const Order& order, order::PhotoList& photos, const Clock& clock, const Regional& formats,
               Progress& progress);

// SendOrder in two halves, for a program that sends on another thread than the one that owns the
// photo list: PlanOrder checks the names (the list's loose photos may get new names) and works out
// everything the order sends, the server names, the description, each photo's size and time;
// SendPlannedOrder sends it as SendOrder does.
OrderJournal PlanOrder(const Order& order, order::PhotoList& photos, const Clock& clock, const Regional& formats,
                       Progress& progress);
bool SendPlannedOrder(const Order& order, OrderJournal planned, const Clock& clock, Progress& progress);

// Finishes the order a journal tells of, into its directory on order's server: the photos not yet
// there (each asked about first where the server tells sizes, since the journal may be older than the
// server; the one under way continued from the server's bytes, or sent whole after a delete when the
// file changed since), then "Opis.Txt" and the mail unless they went. Whether the order is now
// complete; the journal is then removed. An order whose directory the server refuses is reported and
// its journal set aside.
bool ResumeOrder(const Order& order, OrderJournal journal, const Clock& clock, Progress& progress);

// Removes from the server what the order a journal tells of put there (its photos, "Opis.Txt",
// its folder directories, its directory), what is not there being no failure, then the journal.
// Whether it could; a connection that fails shows "Wystąpił błąd podczas usuwania zamówienia z
// serwera FTP." and keeps the journal.
bool DropOrder(const Order& order, const OrderJournal& journal, Progress& progress);

} // namespace fotozam::transmission
