/*
 * Settles a journal left by an earlier order before a new order goes. The journal is read and
 * checked against the current server; a damaged journal, or one already recorded as sent, is set
 * aside with a message. Otherwise the customer is asked whether to finish it, then whether to
 * remove what it sent. Finishing and removal run through the RunTransmission callback given at
 * construction. The answer of settle tells the caller whether its own order may follow.
 */
#include "desk/LeftOrderChoice.h"

#include "common/Paths.h"
#include "transmission/DropOrder.h"
#include "transmission/LeftOrder.h"
#include "transmission/OrderJournal.h"
#include "transmission/OrderRun.h"
#include "transmission/SentOrders.h"

#include <optional>

namespace fotozam::desk {
namespace {

constexpr const char* kJournalSetAsideMessage =
    "Zapis niedokończonego zamówienia jest uszkodzony i został odłożony. Zamówienie trzeba wysłać ponownie.";

constexpr const char* kOrderSentBeforeMessage =
    "Zapisane niedokończone zamówienie zostało już wcześniej wysłane, więc nie zostanie wysłane ponownie. Jego zapis odłożono.";

} // namespace

LeftOrderChoice::LeftOrderChoice(order::Dialogs& dialogs, std::string applicationTitle, RunTransmission run)
    : dialogs_(dialogs), applicationTitle_(std::move(applicationTitle)), run_(std::move(run))
{
}

bool LeftOrderChoice::settle(const std::string& journalPath, const transmission::Order& current,
                             const order::PhotoList& photos, const Clock& clock) const
{
    std::optional<transmission::OrderJournal> journal;
    try {
        journal = transmission::readJournal(journalPath);
        // A journal of another host, port, user or TLS setting is handled like a damaged one, so
        // the catch below sets it aside; the password is not compared.
        if (journal && (journal->host != current.ftp.host || journal->port != current.ftp.port
                        || journal->user != current.ftp.user || journal->tls != current.ftp.tls))
            throw transmission::JournalError("It names another server: " + journal->host + ":" + std::to_string(journal->port));
    } catch (const transmission::JournalError& error) {
        transmission::setJournalAside(journalPath);
        dialogs_.messageBox(applicationTitle_, kJournalSetAsideMessage, order::MessageIcon::Error,
                            journalPath + "\n" + error.what());
        return true;
    }
    if (!journal)
        return true;
    if (transmission::wasSent(folderPart(journalPath), *journal)) {
        transmission::setDeclinedOrderAside(journalPath, *journal);
        dialogs_.messageBox(applicationTitle_, kOrderSentBeforeMessage, order::MessageIcon::Information, journal->orderDirectory);
        return true;
    }
    // Finishing the left order takes this send's place, so false keeps the form's order from going
    // now; tellWhenKept true lets the window tell whether the journal still keeps it.
    if (dialogs_.question(transmission::finishLeftOrderQuestion(*journal, transmission::formDiffersFromLeftOrder(*journal, photos)))) {
        run_([&](transmission::Progress& progress) { return transmission::ResumeOrder(current, *journal, clock, progress); },
             true);
        return false;
    }
    if (!dialogs_.question(transmission::removeLeftOrderQuestion(*journal))) {
        // Declined twice: kept as a record, and the form's order goes.
        transmission::setDeclinedOrderAside(journalPath, *journal);
        return true;
    }
    bool dropped = false;
    // The callback itself answers false. Whether the form's order may go is the DropOrder result
    // captured in dropped, which stays false if the run never calls the callback.
    run_([&](transmission::Progress& progress) {
        dropped = transmission::DropOrder(current, *journal, progress);
        return false;
    }, false);
    return dropped;
}

} // namespace fotozam::desk
