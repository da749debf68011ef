#include "transmission/OrderRun.h"

#include "common/AtomicFile.h"
#include "common/Cp1250.h"
#include "common/Error.h"
#include "common/Files.h"
#include "common/Latin.h"
#include "common/Paths.h"
#include "order/SettingsFiles.h"
#include "transmission/FtpSession.h"
#include "transmission/JpegCopies.h"
#include "transmission/LeftOrder.h"
#include "transmission/OrderJournal.h"
#include "transmission/OrderMail.h"
#include "transmission/PlanOrder.h"
#include "transmission/SentOrders.h"
#include "transmission/SessionThreads.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>

namespace fotozam::transmission {
namespace {

void writeLocalCopy(const std::string& path, const std::string& text)
{
    if (std::error_code failure; !replaceFileAtomically(path, cp1250::fromUtf8(latinized(text)), &failure))
        throw Error(writeFailureText(path, failure));
}

// The first photo still to go that cannot be sent as it is, with why: gone, no regular file (a
// folder, a pipe), or unreadable. None when every one can.
std::optional<std::pair<std::string, std::string>> unreadablePhoto(const OrderJournal& journal)
{
    for (const JournalPhoto& photo : journal.photos) {
        if (photo.sent)
            continue;
        std::error_code error;
        if (!std::filesystem::is_regular_file(pathOf(photo.path), error))
            return std::pair{photo.path, error ? error.message() : std::string("not a regular file")};
        if (!std::ifstream(pathOf(photo.path), std::ios::binary))
            return std::pair{photo.path, std::string("cannot be read")};
    }
    return std::nullopt;
}

// The photos in the list's order over the order's own session.
void sendPhotosOneByOne(FtpSession& upload, OrderJournal& journal, JournalWriter& writer)
{
    // Only a photo an earlier run began may hold a part on the server; the one this run marks
    // under way ahead of starting it holds nothing yet.
    const std::set<int> begunBefore(journal.underWay.begin(), journal.underWay.end());
    for (std::size_t i = 0; i < journal.photos.size() && !upload.failed(); ++i) {
        const JournalPhoto& photo = journal.photos[i];
        if (photo.sent)
            continue;
        upload.enter(photo.directory);
        if (upload.failed())
            break;
        const int number = static_cast<int>(i) + 1;
        if (journal.markUnderWay(number))
            writer.changed(journal);
        const auto next = std::find_if(journal.photos.begin() + static_cast<std::ptrdiff_t>(i) + 1, journal.photos.end(),
                                       [](const JournalPhoto& later) { return !later.sent; });
        try {
            upload.sendPhoto(number, photo, begunBefore.contains(number),
                             next != journal.photos.end() && next->directory == photo.directory);
        } catch (const StoppedOnceSent&) {
            journal.markSent(number);
            throw;
        }
        if (upload.failed())
            break;
        journal.markSent(number);
        // One change a photo: it is complete, and the next one is under way.
        if (next != journal.photos.end())
            journal.markUnderWay(static_cast<int>(next - journal.photos.begin()) + 1);
        writer.changed(journal);
    }
}

// Carries the order out from where the journal stands (new: nothing of it on the server yet),
// writing the journal at every step and removing it once the mail has gone; whether it did.
bool carryOut(const Order& order, OrderJournal& journal, bool fresh, const Clock& clock, Progress& progress)
{
    // Found before anything is sent: with several sessions it would otherwise be found last.
    if (const auto unreadable = unreadablePhoto(journal)) {
        progress.failure(kUploadFailed, "Plik: " + unreadable->first + "\n" + unreadable->second);
        return false;
    }
    // The JPEG copies go with the order's journal: an order that keeps none has no use for them.
    struct CopiesFollowTheJournal {
        const Order& order;
        ~CopiesFollowTheJournal()
        {
            std::error_code error;
            if (!std::filesystem::exists(pathOf(journalPath(order)), error) && !error)
                removeJpegCopies(order.programDir);
        }
    } copiesFollowTheJournal{order};
    if (fresh)
        removeJpegCopies(order.programDir);
    JpegCopies copies(order.programDir, journal);
    if (!copies.prepare(progress))
        return false;
    // The order's sessions pipeline until the server stumbles once; an order that brings no switch
    // of its own gets one.
    net::FtpClient::Settings settings = ftpSettings(order);
    if (!settings.pipelining)
        settings.pipelining = std::make_shared<std::atomic<bool>>(true);
    net::FtpClient ftp(settings);
    if (!logIn(ftp, order, progress))
        return false;
    // Written at once where a later run must find it; between, at most once a second.
    JournalWriter writer(journalPath(order));
    bool journalKept = true;
    bool sent = false;
    try {
        OrderBytes bytes{.photos = static_cast<int>(journal.photos.size())};
        for (std::size_t i = 0; i < journal.photos.size(); ++i) {
            const std::uint64_t size = copies.sourceSize(static_cast<int>(i) + 1);
            bytes.total += size;
            bytes.sent += journal.photos[i].sent ? size : 0;
        }
        FtpSession upload(ftp, progress, order, copies, bytes);
        if (fresh) {
            upload.makeOrderDirectory(journal.orderDirectory);
            if (!upload.failed())
                writer.writeNow(journal);
        } else if (!upload.goOnInto(journal.orderDirectory)) {
            setDeclinedOrderAside(writer.path(), journal);
            journalKept = false;
        }

        const auto unsent = static_cast<int>(journal.photos.size()) - journal.photosSent();
        const int sessions = std::min(std::clamp(order.sessions, 1, order::kMostFtpSessions), unsent);
        const int mostSessions = std::min(std::clamp(order.mostSessions, sessions, order::kMostFtpSessions), unsent);
        if (sessions > 1)
            sendPhotosOverSessions(order, ftp, upload, journal, writer, copies, bytes, progress, sessions, mostSessions);
        else
            sendPhotosOneByOne(upload, journal, writer);

        const std::string localCopy = order.programDir + journal.stem + ".txt";
        if (!upload.failed()) {
            writeLocalCopy(localCopy, journal.description);
            upload.returnToOrderDirectory();
        }
        progress.status("Zapisuję informację o zamówieniu");
        if (!upload.failed() && !journal.descriptionSent) {
            // Marked under way first: a part of it left by a crash is continued, not doubled.
            const bool wasUnderWay = journal.underWay == std::vector<int>{kDescriptionUnderWay};
            journal.underWay = {kDescriptionUnderWay};
            writer.writeNow(journal);
            upload.sendDescription(localCopy, wasUnderWay);
            if (!upload.failed()) {
                journal.descriptionSent = true;
                journal.underWay.clear();
                writer.writeNow(journal);
            }
        }
        if (!upload.failed()) {
            OrderDetails names;
            names.firstName = journal.firstName;
            names.surname = journal.surname;
            names.email = journal.email;
            // The mail goes once: taken by the server, it is marked, whatever its goodbye brings.
            sent = journal.mailSent
                   || sendOrderMail(orderMail(names, order.mail.mailbox, journal.orderDirectory, journal.description),
                                    order.mail, order.trustedCertificateFile, clock, progress, order.mailWaits, [&] {
                                        journal.mailSent = true;
                                        writer.writeNow(journal);
                                    });
            if (sent) {
                // Only a guard against the journal's return: the order went whether or not it holds.
                (void)recordSentOrder(order.programDir, journal);
                removeJournal(writer.path());
                journalKept = false;
            }
        }
        if (journalKept)
            writer.flush(journal);
    } catch (...) {
        // A stop or an error: what the order got so far is kept as well as it can be.
        try {
            if (journalKept)
                writer.flush(journal);
        } catch (const Error&) {
        }
        ftp.disconnect();
        throw;
    }
    progress.status("Wylogowanie z serwera FTP");
    ftp.disconnect();
    return sent;
}

} // namespace

bool SendOrder(const Order& order, order::PhotoList& photos, const Clock& clock, const Regional& formats,
               Progress& progress)
{
    return SendPlannedOrder(order, PlanOrder(order, photos, clock, formats, progress), clock, progress);
}

bool SendPlannedOrder(const Order& order, OrderJournal planned, const Clock& clock, Progress& progress)
{
    return carryOut(order, planned, true, clock, progress);
}

bool ResumeOrder(const Order& order, OrderJournal journal, const Clock& clock, Progress& progress)
{
    progress.resetBar(static_cast<int>(journal.photos.size()));
    return carryOut(order, journal, false, clock, progress);
}

} // namespace fotozam::transmission
