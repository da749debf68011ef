#include "transmission/UploadSequence.h"

#include "common/AtomicFile.h"
#include "common/Cp1250.h"
#include "common/Error.h"
#include "common/Files.h"
#include "common/Latin.h"
#include "common/Paths.h"
#include "net/NetError.h"
#include "transmission/JpegCopies.h"
#include "transmission/LeftOrder.h"
#include "transmission/OrderJournal.h"
#include "transmission/OrderMail.h"
#include "transmission/PhotoQueue.h"
#include "transmission/ServerNames.h"
#include "transmission/SessionsBoard.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace fotozam::transmission {
namespace {

constexpr const char* kChangingDirectory = "Zmieniam katalog roboczy";
constexpr const char* kUploadFailed = "Wystąpił błąd podczas wysyłania pliku na serwer FTP.";
// Two of the messages name the server "serwerz": the laboratory knows them by these very words.
constexpr const char* kSubdirectoryChangeFailed = "Wystąpił błąd podczas zmiany katalogu na serwerz FTP.";
constexpr const char* kSubdirectoryMakeFailed = "Wystąpił błąd podczas zakładania katalogu na serwerz FTP.";
constexpr const char* kBackToOrderDirectoryFailed = "Wystąpił błąd podczas zmiany katalogu na serwerze FTP.";
constexpr const char* kOrderNotOnServer =
    "Poprzedniego zamówienia nie ma już na serwerze FTP, więc nie można go dokończyć. Zamówienie trzeba wysłać ponownie.";

// Whether a failure is the connection's, which a new one may get past: the transport broke or went
// silent, or the server closed the session (421) or the transfer (426).
bool isConnectionTrouble(const std::exception& error)
{
    if (dynamic_cast<const net::NetError*>(&error))
        return true;
    const auto* refusal = dynamic_cast<const net::FtpError*>(&error);
    return refusal && (refusal->code() == 421 || refusal->code() == 426);
}

std::string retryStatus(std::chrono::milliseconds left, std::size_t tryNumber, std::size_t tries)
{
    const auto seconds = (left.count() + 999) / 1000;
    return "Połączenie przerwane — ponowna próba za " + std::to_string(seconds) + " s (" + std::to_string(tryNumber) + " z "
           + std::to_string(tries) + ")";
}

// Thrown by a session that is not the order's own when its connection broke and it cannot log in
// again: its photo goes to the other sessions instead of failing the order.
struct SessionLost {};

// The server steps of one session; the first failure is shown and stops every later one. Knows
// where on the server the session stands, so that after a new login it can go back there.
class Upload {
public:
    Upload(net::FtpClient& ftp, Progress& progress, const Order& order, const JpegCopies& copies, OrderBytes photos)
        : ftp_(ftp), progress_(progress), copies_(copies), retryPauses_(order.retryPauses), giveUpAfter_(order.giveUpAfter),
          bytes_(photos)
    {
        progress_.bytes(bytes_);
    }

    bool failed() const { return failed_; }

    // Going on with an order a journal kept: its directories may be there, its photo under way holds
    // what the server took.
    // Whether the server refused the directory outright: the journal tells of an order that is not
    // there (a copied folder, a laboratory that cleared it away), which cannot be finished.
    bool goOnInto(const std::string& orderDirectory)
    {
        resuming_ = true;
        progress_.status(kChangingDirectory);
        try {
            ftp_.changeDirectory(orderDirectory);
            orderDirectory_ = orderDirectory;
            return true;
        } catch (const net::FtpError& refusal) {
            if (!isConnectionTrouble(refusal)) {
                fail(kOrderNotOnServer, "Katalog: " + orderDirectory + "\n" + refusal.what());
                return false;
            }
        } catch (const net::NetError&) {
        }
        orderDirectory_ = orderDirectory;
        step(kBackToOrderDirectoryFailed, "Katalog: " + orderDirectory, [&](bool) { ftp_.changeDirectory(orderDirectory); });
        if (failed_)
            orderDirectory_.clear();
        return true;
    }

    // A session of its own for an order whose directories are made, logged in to its directory;
    // one that may leave throws SessionLost instead of failing when it cannot get back after a break.
    void joinOrder(const std::string& orderDirectory, std::set<std::string> madeDirectories, bool mayLeave, bool resuming)
    {
        resuming_ = resuming;
        orderDirectory_ = orderDirectory;
        madeDirectories_ = std::move(madeDirectories);
        mayLeave_ = mayLeave;
    }

    // The folder directories of the photos still to go, made before the sessions share them out.
    void makeFolderDirectories(const std::vector<std::string>& directories)
    {
        for (const std::string& directory : directories)
            if (!directory.empty() && !madeDirectories_.contains(directory))
                makeFolderDirectory(directory);
    }

    const std::set<std::string>& madeDirectories() const { return madeDirectories_; }
    bool resuming() const { return resuming_; }

    // Shows a failure of another session as this one's: the order's later steps are skipped.
    void fail(const std::string& message, const std::string& detail)
    {
        failed_ = true;
        progress_.failure(message, detail);
    }

    // The order directory, made and entered; from here on a broken connection is ridden out.
    void makeOrderDirectory(const std::string& name)
    {
        progress_.status("Zakładam katalog roboczy");
        step("Wystąpił błąd podczas zakładania katalogu na serwerze FTP.", "Katalog: " + name, [&](bool) {
            ftp_.makeDirectory(name);
            ftp_.changeDirectory(name);
        });
        if (!failed_)
            orderDirectory_ = name;
    }

    // Into the folder directory (empty: the order directory), made the first time.
    void enter(const std::string& directory)
    {
        if (current_ == directory)
            return;
        leaveFolderDirectory(directory.empty() ? kBackToOrderDirectoryFailed : kSubdirectoryChangeFailed);
        if (directory.empty())
            return;
        // A folder whose photos come in two runs goes on in the directory made for it.
        if (!madeDirectories_.contains(directory))
            makeFolderDirectory(directory);
        progress_.status(kChangingDirectory);
        step(kSubdirectoryChangeFailed, "Katalog: " + directory, [&](bool) { goTo(directory); });
    }

    void leaveFolderDirectory(const char* message)
    {
        if (current_.empty())
            return;
        progress_.status(kChangingDirectory);
        step(message, "Katalog: " + current_, [&](bool) { goTo(""); });
    }

    // Sends the photo numbered number (from 1) into the current directory, telling its bytes: the
    // photo's own, or its JPEG copy's. A photo that was under way goes on from what the server holds,
    // or whole after it is deleted when the file changed since or its copy is made anew.
    void sendPhoto(int number, const JournalPhoto& photo, bool wasUnderWay)
    {
        photoStatus_ = "Zapisuję plik " + fileNamePart(photo.path) + " na serwer";
        progress_.fileStatus(photoStatus_);
        bytes_.photo = number;
        const std::uint64_t before = bytes_.sent;
        const bool changed = wasUnderWay && (!unchangedSinceBegun(photo) || copies_.madeNow(number));
        const std::string source = copies_.source(number);
        try {
            send(source, photo.path, photo.name, wasUnderWay, changed, [&](std::uint64_t held) {
                if (before + held > bytes_.sent)
                    moved_ = std::chrono::steady_clock::now();
                bytes_.sent = before + held;
                progress_.bytes(bytes_);
            });
        } catch (const SessionLost&) {
            // Another session sends it: its bytes are counted there.
            bytes_.sent = before;
            progress_.bytes(bytes_);
            throw;
        }
        bytes_.sent = before + fileSize(source);
        progress_.bytes(bytes_);
        photoStatus_.clear();
    }

    void sendDescription(const std::string& localCopy, bool wasUnderWay)
    {
        send(localCopy, localCopy, std::string(kDescriptionFileName), wasUnderWay, false, {});
    }

private:
    // Made from the order directory (the session stays there).
    void makeFolderDirectory(const std::string& directory)
    {
        leaveFolderDirectory(kBackToOrderDirectoryFailed);
        madeDirectories_.insert(directory);
        progress_.status(kChangingDirectory);
        step(kSubdirectoryMakeFailed, "Katalog: " + directory, [&](bool afterBreak) {
            try {
                ftp_.makeDirectory(directory);
            } catch (const net::FtpError&) {
                // The try the break cut short, or the run the journal tells of, may have made it;
                // entering it tells.
                if (!afterBreak && !resuming_)
                    throw;
            }
        });
    }

    // Sends a local file into the current directory, continuing what a broken try or an earlier
    // run (wasUnderWay) left, or replacing it (changed). Where the server tells sizes, the file it
    // then holds must be the local file's size: one told otherwise is deleted and sent whole once
    // more, and one told otherwise again fails the step, naming the file the customer knows (shown).
    void send(const std::string& localPath, const std::string& shown, const std::string& remoteName, bool wasUnderWay,
              bool changed, const net::FtpClient::SentBytes& sentBytes)
    {
        const std::string directory = current_;
        bool sentWholeAgain = false;
        bool appended = false;
        step(kUploadFailed, "Plik: " + shown, [&](bool) {
            goTo(directory);
            const std::uint64_t size = fileSize(localPath);
            // A journal may be older than the server (a backup, a copied folder): an order taken up
            // again asks about every photo, where the server can tell, before a byte of it goes.
            const bool mayBeThere = appended || wasUnderWay || (resuming_ && ftp_.offersSize());
            const std::uint64_t from = mayBeThere ? resumePoint(localPath, remoteName, changed) : 0;
            const auto appending = [&](std::uint64_t held) {
                appended = true;
                if (sentBytes)
                    sentBytes(held);
            };
            if (from == 0 || from < size)
                ftp_.append(localPath, remoteName, from, appending);
            if (!ftp_.offersSize())
                return;
            // A size the server will not tell (550: an account that may upload but not look) is no
            // difference: only a size told otherwise is.
            const auto heldOtherwise = [&]() -> std::optional<std::uint64_t> {
                const std::optional<std::uint64_t> held = ftp_.remoteSize(remoteName);
                return held && *held != size ? held : std::nullopt;
            };
            std::optional<std::uint64_t> otherwise = heldOtherwise();
            if (otherwise && !std::exchange(sentWholeAgain, true)) {
                ftp_.deleteIfThere(remoteName);
                ftp_.append(localPath, remoteName, 0, appending);
                otherwise = heldOtherwise();
            }
            if (otherwise)
                throw Error("The server holds " + std::to_string(*otherwise) + " bytes of " + remoteName + ", not its "
                            + std::to_string(size));
        });
    }

    // Runs one server step unless an earlier one failed. A connection trouble after the order
    // directory exists is followed by a pause, a new login and the step again (afterBreak), as
    // long as tries are left; a failure shows message, with what the step concerned, the first
    // cause and the last one as its detail.
    template <typename Step>
    void step(const char* message, const std::string& concerned, Step&& serverStep)
    {
        if (failed_)
            return;
        std::string firstCause;
        std::size_t tries = 0;
        for (;;) {
            try {
                serverStep(tries > 0);
                moved_ = std::chrono::steady_clock::now();
                return;
            } catch (const std::exception& error) {
                const bool first = firstCause.empty();
                if (first)
                    firstCause = error.what();
                // Only the order's own session tries again: a further one leaves its photo to the others.
                if (orderDirectory_.empty() || !isConnectionTrouble(error) || mayLeave_ || !loggedInAgain(tries, firstCause)) {
                    if (mayLeave_ && isConnectionTrouble(error))
                        throw SessionLost();
                    failed_ = true;
                    progress_.failure(message, concerned + "\n" + firstCause + (first ? "" : std::string("\n") + error.what()));
                    return;
                }
            }
        }
    }

    // Pauses and logs in again into the order directory until it works or the tries are spent;
    // whether it worked. A refusal ends the tries at once, and its cause joins the first one.
    bool loggedInAgain(std::size_t& tries, std::string& firstCause)
    {
        bytes_.waiting = true;
        progress_.bytes(bytes_);
        struct BackToSending {
            Upload& upload;
            ~BackToSending()
            {
                upload.bytes_.waiting = false;
                upload.progress_.bytes(upload.bytes_);
            }
        } backToSending{*this};
        while (tries < retryPauses_.size()) {
            const std::chrono::milliseconds pause = retryPauses_[tries++];
            // A network gone silent is reported once no byte has moved for the whole allowance, not
            // after every try has waited its full time.
            const auto allowed = giveUpAfter_ - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::steady_clock::now() - moved_);
            if (allowed <= pause)
                return false;
            for (auto left = pause; left.count() > 0; left -= std::chrono::seconds(1)) {
                progress_.status(retryStatus(left, tries, retryPauses_.size()));
                net::pauseLikeAWait(std::min<std::chrono::milliseconds>(left, std::chrono::seconds(1)));
            }
            progress_.status("Logowanie do serwera FTP");
            try {
                ftp_.disconnect();
                ftp_.connect(allowed - pause);
                ftp_.changeDirectory(orderDirectory_);
                current_.clear();
                if (!photoStatus_.empty())
                    progress_.status(photoStatus_);
                return true;
            } catch (const std::exception& error) {
                if (!isConnectionTrouble(error)) {
                    firstCause += std::string("\n") + error.what();
                    return false;
                }
            }
        }
        return false;
    }

    // Moves between the order directory and its folder directories.
    void goTo(const std::string& directory)
    {
        if (current_ == directory)
            return;
        if (!current_.empty()) {
            ftp_.changeToParentDirectory();
            current_.clear();
        }
        if (!directory.empty()) {
            ftp_.changeDirectory(directory);
            current_ = directory;
        }
    }

    // Where a file a broken try or an earlier run may have left on the server goes on: the bytes it
    // holds, or 0 once it is deleted because the server cannot tell its size (550 included: "not
    // known" is no "nothing there"), holds more than the file has, or holds a file that changed since.
    std::uint64_t resumePoint(const std::string& localPath, const std::string& remoteName, bool changed)
    {
        const std::optional<std::uint64_t> held = ftp_.remoteSize(remoteName);
        if (held && (*held == 0 || (!changed && *held <= fileSize(localPath))))
            return changed ? 0 : *held;
        // Where the server tells sizes, what then arrives is checked, so a 550 may mean "nothing
        // there"; where it does not, a part the delete left would be doubled, so it must go.
        if (ftp_.offersSize())
            ftp_.deleteIfThere(remoteName);
        else
            ftp_.deleteFile(remoteName);
        return 0;
    }

    static std::uint64_t fileSize(const std::string& path)
    {
        const auto now = fileState(path);
        return now ? now->size : 0;
    }

    net::FtpClient& ftp_;
    Progress& progress_;
    const JpegCopies& copies_;
    const std::vector<std::chrono::milliseconds>& retryPauses_;
    const std::chrono::milliseconds giveUpAfter_;
    // When a byte last moved or a step last went through.
    std::chrono::steady_clock::time_point moved_ = std::chrono::steady_clock::now();
    OrderBytes bytes_;
    std::string photoStatus_;  // what the status line says while a photo goes
    bool resuming_ = false;
    bool mayLeave_ = false;
    bool failed_ = false;
    std::string orderDirectory_;
    std::string current_;  // the folder directory the session is in; empty: the order directory
    std::set<std::string> madeDirectories_;
};

void writeLocalCopy(const std::string& path, const std::string& text)
{
    if (!replaceFileAtomically(path, cp1250::fromUtf8(latinized(text))))
        throw Error("Cannot create file " + path);
}

std::string journalPath(const Order& order)
{
    return order.programDir + std::string(kJournalName);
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

// Logs in; false after showing the failure.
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

net::FtpClient::Settings ftpSettings(const Order& order)
{
    net::FtpClient::Settings settings = order.ftp;
    settings.trustedCertificateFile = order.trustedCertificateFile;
    return settings;
}

} // namespace

OrderJournal PlanOrder(const Order& order, order::PhotoList& photos, const Clock& clock, const Regional& formats, Progress& progress)
{
    CheckNames(photos, progress);
    progress.resetBar(photos.recordCount());
    OrderDescription description(order.details, clock, formats);
    const OrderName name = makeOrderName(order.details, clock, formats);
    OrderJournal journal;
    journal.host = order.ftp.host;
    journal.port = order.ftp.port;
    journal.user = order.ftp.user;
    journal.tls = order.ftp.tls;
    journal.orderDirectory = name.name;
    journal.stem = name.stem;
    journal.firstName = order.details.firstName;
    journal.surname = order.details.surname;
    journal.email = order.details.email;
    const std::vector<ServerPlace> places = serverPlaces(photos);
    for (int row = 0; row < photos.recordCount(); ++row) {
        const order::PhotoRecord& photo = photos.record(row);
        const ServerPlace& place = places[static_cast<std::size_t>(row)];
        if (photo.Kat.empty())
            description.addLoosePhotoLine(photo, place);
        else
            description.addFolderPhotoLine(photo, place);
        const auto now = fileState(photo.Plik);
        journal.photos.push_back({.path = photo.Plik, .size = now ? now->size : 0, .modified = now ? now->modified : 0,
                                  .directory = place.directory, .name = place.name, .prints = photo.Ilosc.value_or(0)});
    }
    journal.description = description.text();
    return journal;
}

namespace {

// The photos in the list's order over the order's own session.
void sendPhotosOneByOne(Upload& upload, OrderJournal& journal, JournalWriter& writer)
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
        upload.sendPhoto(number, photo, begunBefore.contains(number));
        if (upload.failed())
            break;
        journal.markSent(number);
        // One change a photo: it is complete, and the next one is under way.
        const auto next = std::find_if(journal.photos.begin() + static_cast<std::ptrdiff_t>(i) + 1, journal.photos.end(),
                                       [](const JournalPhoto& later) { return !later.sent; });
        if (next != journal.photos.end())
            journal.markUnderWay(static_cast<int>(next - journal.photos.begin()) + 1);
        writer.changed(journal);
    }
}

// What the sessions of an order share; each reads the journal's photos it takes, the queue writes it.
struct Sessions {
    const Order& order;
    const OrderJournal& journal;
    const std::set<std::string>& madeDirectories;
    PhotoQueue& queue;
    SessionsBoard& board;
    const JpegCopies& copies;
    OrderBytes bytes;  // the order's photos and their bytes, none of them sent by a session yet
    bool resuming;     // an order a journal told of, taken up again
    // Where the order's own session found the order directory (PWD): a further session whose server
    // put it in another home goes there by this path. None: by the directory's name.
    std::optional<std::string> orderPath;
};

// Photos from the queue over one session until none is left for it, on a thread of its own. The
// order's own session (first) goes on with the order afterwards, back in the order directory; every
// other one logs in here, and one the server refuses, or one that cannot get back after a break,
// only leaves its photos to the others.
void sendFromSession(Sessions& sessions, net::FtpClient& ftp, bool first, std::size_t index)
{
    const OrderJournal& journal = sessions.journal;
    SessionsBoard& board = sessions.board;
    // A further session still logging in when the others have sent every photo has nothing to do.
    const net::ScopedWaitHook stopWhenAsked([&board, &queue = sessions.queue, first] {
        if (board.stopping() || (!first && queue.allSent()))
            throw Cancelled();
    });
    SessionsBoard::SessionProgress progress(board, index);
    if (!first) {
        try {
            ftp.connect();
            ftp.changeDirectory(sessions.orderPath.value_or(journal.orderDirectory));
            // One order in one directory: a session that cannot reach the same one sends nothing.
            if (sessions.orderPath && ftp.currentDirectory() != sessions.orderPath)
                throw Error("Another directory than the order's");
        } catch (...) {
            // The server takes fewer sessions (or the order stops meanwhile): the others send the photos.
            ftp.disconnect();
            board.sessionEnded();
            return;
        }
    }
    try {
        Upload upload(ftp, progress, sessions.order, sessions.copies, sessions.bytes);
        upload.joinOrder(journal.orderDirectory, sessions.madeDirectories, !first, sessions.resuming);
        int finished = 0;
        try {
            while (const auto taken = sessions.queue.next(finished, first)) {
                finished = 0;
                const JournalPhoto& photo = journal.photos[static_cast<std::size_t>(taken->number) - 1];
                try {
                    upload.enter(photo.directory);
                    if (!upload.failed())
                        upload.sendPhoto(taken->number, photo, taken->mayBeOnServer);
                } catch (const SessionLost&) {
                    sessions.queue.giveBack(taken->number);
                    throw;
                }
                if (upload.failed())
                    break;
                finished = taken->number;
            }
        } catch (const SessionLost&) {
        }
        if (first)
            upload.leaveFolderDirectory(kBackToOrderDirectoryFailed);
    } catch (const Cancelled&) {
    } catch (...) {
        board.fail(std::current_exception());
    }
    if (!first)
        ftp.disconnect();
    board.sessionEnded();
}

// The order directory's path as the server names it, with the order's own session in it; none
// when the server does not say.
std::optional<std::string> orderPath(net::FtpClient& ftp)
{
    try {
        return ftp.currentDirectory();
    } catch (const net::FtpError&) {
        return std::nullopt;
    } catch (const net::NetError&) {
        // The order's own session rides the break out at its next step.
        return std::nullopt;
    }
}

// The photos over several sessions at once, each on a thread of its own, while this thread shows
// what they tell; the order's own session among them. Returns once every session has ended, with
// the first failure of any of them shown as the order's.
void sendPhotosOverSessions(const Order& order, net::FtpClient& ftp, Upload& upload, OrderJournal& journal,
                            JournalWriter& writer, const JpegCopies& copies, const OrderBytes& bytes, Progress& progress,
                            int sessionCount)
{
    std::vector<std::string> directories;
    for (const JournalPhoto& photo : journal.photos)
        if (!photo.sent && std::ranges::find(directories, photo.directory) == directories.end())
            directories.push_back(photo.directory);
    upload.makeFolderDirectories(directories);
    if (upload.failed())
        return;

    OrderBytes start = bytes;
    start.photo = journal.photosSent();
    SessionsBoard board(static_cast<std::size_t>(sessionCount), start);
    PhotoQueue queue(journal, writer, [&board] { return board.stopping(); });
    Sessions sessions{order, journal, upload.madeDirectories(), queue, board, copies,
                      OrderBytes{.photos = start.photos, .total = start.total}, upload.resuming(), orderPath(ftp)};
    std::vector<std::unique_ptr<net::FtpClient>> others;
    for (int i = 1; i < sessionCount; ++i)
        others.push_back(std::make_unique<net::FtpClient>(ftpSettings(order)));
    {
        std::vector<std::jthread> threads;
        // However this thread leaves (a customer's stop from its wait hook), every session ends first.
        struct StopAndJoin {
            SessionsBoard& board;
            std::vector<std::jthread>& threads;
            ~StopAndJoin()
            {
                board.stop();
                threads.clear();
            }
        } stopAndJoin{board, threads};
        for (int i = 0; i < sessionCount; ++i) {
            net::FtpClient& session = i == 0 ? ftp : *others[static_cast<std::size_t>(i) - 1];
            threads.emplace_back(sendFromSession, std::ref(sessions), std::ref(session), i == 0, static_cast<std::size_t>(i));
        }
        board.showUntilEveryoneEnded(progress);
    }
    if (const std::exception_ptr error = board.error())
        std::rethrow_exception(error);
    if (const auto failure = board.failure())
        upload.fail(failure->message, failure->detail);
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
    net::FtpClient ftp(ftpSettings(order));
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
        Upload upload(ftp, progress, order, copies, bytes);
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
        if (sessions > 1)
            sendPhotosOverSessions(order, ftp, upload, journal, writer, copies, bytes, progress, sessions);
        else
            sendPhotosOneByOne(upload, journal, writer);

        const std::string localCopy = order.programDir + journal.stem + ".txt";
        if (!upload.failed()) {
            writeLocalCopy(localCopy, journal.description);
            upload.leaveFolderDirectory(kBackToOrderDirectoryFailed);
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
        std::set<std::string> directories;
        for (const JournalPhoto& photo : journal.photos) {
            if (photo.directory.empty())
                removing([&] { ftp.deleteFile(photo.name); });
            else
                directories.insert(photo.directory);
        }
        removing([&] { ftp.deleteFile(std::string(kDescriptionFileName)); });
        for (const std::string& directory : directories) {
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
