#include "transmission/FtpSession.h"

#include "common/Error.h"
#include "common/Files.h"
#include "common/Paths.h"
#include "net/NetError.h"

#include <optional>
#include <utility>

namespace fotozam::transmission {
namespace {

constexpr const char* kChangingDirectory = "Zmieniam katalog roboczy";
// Two of the messages name the server "serwerz": the laboratory knows them by these very words.
constexpr const char* kSubdirectoryChangeFailed = "Wystąpił błąd podczas zmiany katalogu na serwerz FTP.";
constexpr const char* kSubdirectoryMakeFailed = "Wystąpił błąd podczas zakładania katalogu na serwerz FTP.";
constexpr const char* kBackToOrderDirectoryFailed = "Wystąpił błąd podczas zmiany katalogu na serwerze FTP.";
constexpr const char* kOrderNotOnServer =
    "Poprzedniego zamówienia nie ma już na serwerze FTP, więc nie można go dokończyć. Zamówienie trzeba wysłać ponownie.";

std::string retryStatus(std::chrono::milliseconds left, std::size_t tryNumber, std::size_t tries)
{
    const auto seconds = (left.count() + 999) / 1000;
    return "Połączenie przerwane — ponowna próba za " + std::to_string(seconds) + " s (" + std::to_string(tryNumber) + " z "
           + std::to_string(tries) + ")";
}

std::uint64_t fileSize(const std::string& path)
{
    const auto now = fileState(path);
    return now ? now->size : 0;
}

} // namespace

bool isConnectionTrouble(const std::exception& error)
{
    if (dynamic_cast<const net::NetError*>(&error))
        return true;
    const auto* refusal = dynamic_cast<const net::FtpError*>(&error);
    return refusal && (refusal->code() == 421 || refusal->code() == 426);
}

FtpSession::FtpSession(net::FtpClient& ftp, Progress& progress, const Order& order, const JpegCopies& copies,
                       OrderBytes photos)
    : ftp_(ftp), progress_(progress), copies_(copies), retryPauses_(order.retryPauses), giveUpAfter_(order.giveUpAfter),
      time_(*order.time), moved_(time_.now()), bytes_(photos)
{
    progress_.bytes(bytes_);
}

void FtpSession::makeOrderDirectory(const std::string& name)
{
    progress_.status("Zakładam katalog roboczy");
    step("Wystąpił błąd podczas zakładania katalogu na serwerze FTP.", "Katalog: " + name, [&](bool) {
        ftp_.makeDirectory(name);
        ftp_.changeDirectory(name);
    });
    if (!failed()) {
        orderDirectory_ = name;
        standing_ = Standing::InOrder;
    }
}

bool FtpSession::goOnInto(const std::string& orderDirectory)
{
    start_ = Start::TakenUp;
    progress_.status(kChangingDirectory);
    try {
        ftp_.changeDirectory(orderDirectory);
        orderDirectory_ = orderDirectory;
        standing_ = Standing::InOrder;
        return true;
    } catch (const net::FtpError& refusal) {
        if (!isConnectionTrouble(refusal)) {
            fail(kOrderNotOnServer, "Katalog: " + orderDirectory + "\n" + refusal.what());
            return false;
        }
    } catch (const net::NetError&) {
    }
    orderDirectory_ = orderDirectory;
    standing_ = Standing::InOrder;
    step(kBackToOrderDirectoryFailed, "Katalog: " + orderDirectory, [&](bool) { ftp_.changeDirectory(orderDirectory); });
    return true;
}

void FtpSession::joinOrder(const std::string& orderDirectory, std::set<std::string> madeDirectories, Role role, Start start)
{
    start_ = start;
    orderDirectory_ = orderDirectory;
    madeDirectories_ = std::move(madeDirectories);
    role_ = role;
    standing_ = Standing::InOrder;
}

void FtpSession::makeFolderDirectories(const std::vector<std::string>& directories)
{
    for (const std::string& directory : directories)
        if (!directory.empty() && !madeDirectories_.contains(directory))
            makeFolderDirectory(directory);
}

void FtpSession::fail(const std::string& message, const std::string& detail)
{
    standing_ = Standing::Failed;
    progress_.failure(message, detail);
}

void FtpSession::enter(const std::string& directory)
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

void FtpSession::returnToOrderDirectory()
{
    leaveFolderDirectory(kBackToOrderDirectoryFailed);
}

void FtpSession::leaveFolderDirectory(const char* message)
{
    if (current_.empty())
        return;
    progress_.status(kChangingDirectory);
    step(message, "Katalog: " + current_, [&](bool) { goTo(""); });
}

void FtpSession::sendPhoto(int number, const JournalPhoto& photo, bool wasUnderWay, bool nextHere)
{
    photoStatus_ = "Zapisuję plik " + fileNamePart(photo.path) + " na serwer";
    progress_.fileStatus(photoStatus_);
    bytes_.photo = number;
    const std::uint64_t before = bytes_.sent;
    const bool changed = wasUnderWay && (!unchangedSinceBegun(photo) || copies_.madeNow(number));
    const std::string source = copies_.source(number);
    try {
        send(source, photo.path, photo.name, wasUnderWay, changed, nextHere, [&](std::uint64_t held) {
            if (before + held > bytes_.sent)
                moved_ = time_.now();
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

void FtpSession::sendDescription(const std::string& localCopy, bool wasUnderWay)
{
    send(localCopy, localCopy, std::string(kDescriptionFileName), wasUnderWay, false, false, {});
}

// Made from the order directory (the session stays there).
void FtpSession::makeFolderDirectory(const std::string& directory)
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
            if (!afterBreak && start_ == Start::Fresh)
                throw;
        }
    });
}

// Sends a local file into the current directory, continuing what a broken try or an earlier
// run (wasUnderWay) left, or replacing it (changed). Where the server tells sizes, the file it
// then holds must be the local file's size: one told otherwise is deleted and sent whole once
// more, and one told otherwise again fails the step, naming the file the customer knows (shown).
void FtpSession::send(const std::string& localPath, const std::string& shown, const std::string& remoteName,
                      bool wasUnderWay, bool changed, bool nextHere, const net::FtpClient::SentBytes& sentBytes)
{
    const std::string directory = current_;
    bool sentWholeAgain = false;
    bool appended = false;
    step(kUploadFailed, "Plik: " + shown, [&](bool) {
        goTo(directory);
        const std::uint64_t size = fileSize(localPath);
        // A journal may be older than the server (a backup, a copied folder): an order taken up
        // again asks about every photo (its size, or the directory's listing) before a byte of it goes.
        const bool mayBeThere = appended || wasUnderWay || start_ == Start::TakenUp;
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
        const auto heldOtherwise = [&](bool uploadFollows) -> std::optional<std::uint64_t> {
            const std::optional<std::uint64_t> held = ftp_.remoteSize(remoteName, uploadFollows);
            return held && *held != size ? held : std::nullopt;
        };
        std::optional<std::uint64_t> otherwise;
        try {
            otherwise = heldOtherwise(nextHere);
        } catch (const Cancelled&) {
            // The server confirmed the file whole, or told its whole size: a stop now leaves it sent.
            throw StoppedOnceSent();
        }
        if (otherwise && !std::exchange(sentWholeAgain, true)) {
            ftp_.deleteIfThere(remoteName);
            ftp_.append(localPath, remoteName, 0, appending);
            otherwise = heldOtherwise(false);
        }
        if (otherwise)
            throw Error("The server holds " + std::to_string(*otherwise) + " bytes of " + remoteName + ", not its "
                        + std::to_string(size));
    });
}

// Runs one server step unless an earlier one failed. A connection trouble in the order's directories
// is followed by a pause, a new login and the step again (afterBreak), as long as tries are left; a
// failure shows message, with what the step concerned, the first cause and the last one as its detail.
template <typename Step>
void FtpSession::step(const char* message, const std::string& concerned, Step&& serverStep)
{
    if (failed())
        return;
    std::string firstCause;
    std::size_t tries = 0;
    for (;;) {
        try {
            serverStep(tries > 0);
            moved_ = time_.now();
            return;
        } catch (const std::exception& error) {
            const bool first = firstCause.empty();
            if (first)
                firstCause = error.what();
            // Only the order's own session tries again: a further one leaves its photo to the others.
            if (standing_ == Standing::OutsideOrder || !isConnectionTrouble(error) || role_ == Role::Further
                || !loggedInAgain(tries, firstCause)) {
                if (role_ == Role::Further && isConnectionTrouble(error))
                    throw SessionLost();
                standing_ = Standing::Failed;
                progress_.failure(message, concerned + "\n" + firstCause + (first ? "" : std::string("\n") + error.what()));
                return;
            }
        }
    }
}

// Pauses and logs in again into the order directory until it works or the tries are spent;
// whether it worked. A refusal ends the tries at once, and its cause joins the first one.
bool FtpSession::loggedInAgain(std::size_t& tries, std::string& firstCause)
{
    bytes_.waiting = true;
    progress_.bytes(bytes_);
    struct BackToSending {
        FtpSession& upload;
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
                                                 time_.now() - moved_);
        if (allowed <= pause)
            return false;
        for (auto left = pause; left.count() > 0; left -= std::chrono::seconds(1)) {
            progress_.status(retryStatus(left, tries, retryPauses_.size()));
            time_.pause(std::min<std::chrono::milliseconds>(left, std::chrono::seconds(1)));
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
void FtpSession::goTo(const std::string& directory)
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

// Where a file a broken try or an earlier run may have left on the server goes on: nothing there,
// the bytes it holds, or 0 once it is deleted because it holds more than the file has, a file that
// changed since, or what the server cannot tell.
std::uint64_t FtpSession::resumePoint(const std::string& localPath, const std::string& remoteName, bool changed)
{
    using Presence = net::DirectoryListing::Presence;
    const net::DirectoryListing::Held held = heldOnServer(remoteName);
    if (held.presence == Presence::Absent)
        return 0;
    if (held.presence == Presence::Present && (held.size == 0 || (!changed && held.size <= fileSize(localPath))))
        return changed ? 0 : held.size;
    // Where the server tells sizes, what then arrives is checked, so a 550 may mean "nothing
    // there"; where it does not, a part the delete left would be doubled, so it must go.
    if (ftp_.offersSize())
        ftp_.deleteIfThere(remoteName);
    else
        ftp_.deleteFile(remoteName);
    return 0;
}

// What the server holds under remoteName in the current directory: SIZE where it tells, else the
// directory's listing (a server without SIZE, an account that may not ask it: 550); not known when
// neither can tell.
net::DirectoryListing::Held FtpSession::heldOnServer(const std::string& remoteName)
{
    using Presence = net::DirectoryListing::Presence;
    if (ftp_.offersSize())
        if (const std::optional<std::uint64_t> size = ftp_.remoteSize(remoteName))
            return {Presence::Present, *size};
    if (listingRefused_)
        return {Presence::NotKnown, 0};
    try {
        return ftp_.listDirectory().held(remoteName);
    } catch (const net::FtpError&) {
        listingRefused_ = true;
        return {Presence::NotKnown, 0};
    }
}

} // namespace fotozam::transmission
