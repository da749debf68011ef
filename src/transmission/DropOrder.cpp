/*
 * Removes a declined order from the server over one FTP connection, then deletes the local journal
 * and JPEG copies only once the server part ends without a reported failure. Refusals along the
 * way are skipped; any other std::exception is reported through progress and returns false,
 * leaving the journal.
 */
#include "transmission/DropOrder.h"

#include "transmission/JpegCopies.h"

#include <set>

namespace fotozam::transmission {

bool DropOrder(const Order& order, const OrderJournal& journal, Progress& progress)
{
    net::FtpClient ftp(ftpSettings(order));
    if (!logIn(ftp, order, progress))
        return false;
    progress.status("Usuwam niedokończone zamówienie z serwera");
    // Each removal that the server refuses is of something that is not there: the rest goes on.
    const auto removing = [](auto&& removal) {
        try {
            removal();
        } catch (const net::FtpError&) {
        }
    };
    try {
        ftp.changeDirectory(journal.orderDirectory);
        // The set keeps each folder directory once: photos a (no directory), b and c (both in X)
        // delete a here and visit X once for b and c.
        std::set<std::string> directories;
        for (const JournalPhoto& photo : journal.photos) {
            if (photo.directory.empty())
                removing([&] { ftp.deleteFile(photo.name); });
            else
                directories.insert(photo.directory);
        }
        removing([&] { ftp.deleteFile(std::string(kDescriptionFileName)); });
        for (const std::string& directory : directories) {
            // A refused change into a directory skips its files and its removal; a refused delete
            // inside it skips only that file.
            removing([&] {
                ftp.changeDirectory(directory);
                for (const JournalPhoto& photo : journal.photos)
                    if (photo.directory == directory)
                        removing([&] { ftp.deleteFile(photo.name); });
                ftp.changeToParentDirectory();
                ftp.removeDirectory(directory);
            });
        }
        ftp.changeToParentDirectory();
        removing([&] { ftp.removeDirectory(journal.orderDirectory); });
    } catch (const net::FtpError&) {
        // No order directory: nothing of the order is on the server.
    } catch (const std::exception& error) {
        progress.failure("Wystąpił błąd podczas usuwania zamówienia z serwera FTP.",
                         failureDetail(serverConcerned(order.ftp.host, order.ftp.port), error));
        ftp.disconnect();
        return false;
    } catch (...) {
        ftp.disconnect();
        throw;
    }
    removeJournal(journalPath(order));
    removeJpegCopies(order.programDir);
    progress.status("Wylogowanie z serwera FTP");
    ftp.disconnect();
    return true;
}

} // namespace fotozam::transmission
