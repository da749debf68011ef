#include "transmission/UploadSequence.h"

#include "common/AtomicFile.h"
#include "common/Cp1250.h"
#include "common/Error.h"
#include "common/Paths.h"
#include "net/NetError.h"
#include "transmission/OrderMail.h"
#include "transmission/ServerNames.h"

#include <filesystem>
#include <optional>
#include <set>

namespace fotozam::transmission {
namespace {

constexpr const char* kChangingDirectory = "Zmieniam katalog roboczy";
constexpr const char* kUploadFailed = "Wystąpił błąd podczas wysyłania pliku na serwer FTP.";
// Two of the messages name the server "serwerz": the laboratory knows them by these very words.
constexpr const char* kSubdirectoryChangeFailed = "Wystąpił błąd podczas zmiany katalogu na serwerz FTP.";
constexpr const char* kSubdirectoryMakeFailed = "Wystąpił błąd podczas zakładania katalogu na serwerz FTP.";
constexpr const char* kBackToOrderDirectoryFailed = "Wystąpił błąd podczas zmiany katalogu na serwerze FTP.";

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

// The server steps of one run; the first failure is shown and stops every later one. Knows where on
// the server the run stands, so that after a new login it can go back there.
class Upload {
public:
    Upload(net::FtpClient& ftp, Progress& progress, const std::vector<std::chrono::milliseconds>& retryPauses,
           OrderBytes photos)
        : ftp_(ftp), progress_(progress), retryPauses_(retryPauses), bytes_(photos)
    {
        progress_.bytes(bytes_);
    }

    bool failed() const { return failed_; }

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
        if (madeDirectories_.insert(directory).second) {
            progress_.status(kChangingDirectory);
            step(kSubdirectoryMakeFailed, "Katalog: " + directory, [&](bool afterBreak) {
                try {
                    ftp_.makeDirectory(directory);
                } catch (const net::FtpError&) {
                    // The try the break cut short may have made it; entering it tells.
                    if (!afterBreak)
                        throw;
                }
            });
        }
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

    // Sends the photo numbered number (from 1) into the current directory, telling its bytes.
    void sendPhoto(int number, const std::string& localPath, const std::string& remoteName)
    {
        bytes_.photo = number;
        const std::uint64_t before = bytes_.sent;
        send(localPath, remoteName, [&](std::uint64_t held) {
            bytes_.sent = before + held;
            progress_.bytes(bytes_);
        });
        bytes_.sent = before + fileSize(localPath);
        progress_.bytes(bytes_);
    }

    void sendDescription(const std::string& localCopy) { send(localCopy, std::string(kDescriptionFileName), {}); }

private:
    // Sends a local file into the current directory, continuing what a broken try left.
    void send(const std::string& localPath, const std::string& remoteName, const net::FtpClient::SentBytes& sentBytes)
    {
        const std::string directory = current_;
        step(kUploadFailed, "Plik: " + localPath, [&](bool afterBreak) {
            goTo(directory);
            const std::uint64_t from = afterBreak ? resumePoint(localPath, remoteName) : 0;
            if (from == 0 || from < fileSize(localPath))
                ftp_.append(localPath, remoteName, from, sentBytes);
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
                return;
            } catch (const std::exception& error) {
                const bool first = firstCause.empty();
                if (first)
                    firstCause = error.what();
                if (orderDirectory_.empty() || !isConnectionTrouble(error) || !loggedInAgain(tries, firstCause)) {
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
        while (tries < retryPauses_.size()) {
            const std::chrono::milliseconds pause = retryPauses_[tries++];
            for (auto left = pause; left.count() > 0; left -= std::chrono::seconds(1)) {
                progress_.status(retryStatus(left, tries, retryPauses_.size()));
                net::pauseLikeAWait(std::min<std::chrono::milliseconds>(left, std::chrono::seconds(1)));
            }
            progress_.status("Logowanie do serwera FTP");
            try {
                ftp_.disconnect();
                ftp_.connect();
                ftp_.changeDirectory(orderDirectory_);
                current_.clear();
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

    // Where a file a broken try left on the server goes on: the bytes it holds, or 0 once it is
    // deleted because the server cannot tell its size or holds more than the file has.
    std::uint64_t resumePoint(const std::string& localPath, const std::string& remoteName)
    {
        const std::optional<std::uint64_t> held = ftp_.remoteSize(remoteName);
        if (held && *held <= fileSize(localPath))
            return *held;
        ftp_.deleteFile(remoteName);
        return 0;
    }

    static std::uint64_t fileSize(const std::string& path)
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        return error ? 0 : size;
    }

    net::FtpClient& ftp_;
    Progress& progress_;
    const std::vector<std::chrono::milliseconds>& retryPauses_;
    OrderBytes bytes_;
    bool failed_ = false;
    std::string orderDirectory_;
    std::string current_;  // the folder directory the session is in; empty: the order directory
    std::set<std::string> madeDirectories_;
};

std::uint64_t photosSize(const order::PhotoList& photos)
{
    std::uint64_t total = 0;
    for (int row = 0; row < photos.recordCount(); ++row) {
        std::error_code error;
        const auto size = std::filesystem::file_size(photos.record(row).Plik, error);
        total += error ? 0 : size;
    }
    return total;
}

void writeLocalCopy(const std::string& path, const std::string& text)
{
    if (!replaceFileAtomically(path, cp1250::fromUtf8(text)))
        throw Error("Cannot create file " + path);
}

} // namespace

bool SendOrder(const Order& order, order::PhotoList& photos, const Clock& clock, Regional& formats,
               Progress& progress)
{
    net::FtpClient::Settings ftpSettings = order.ftp;
    ftpSettings.trustedCertificateFile = order.trustedCertificateFile;
    net::FtpClient ftp(ftpSettings);
    CheckNames(photos, progress);
    progress.resetBar(photos.recordCount());
    OrderDescription description(order.details, clock, formats);
    const OrderName name = makeOrderName(order.details, clock, formats);

    if (!ftp.isConnected()) {
        progress.status("Logowanie do serwera FTP");
        try {
            ftp.connect();
        } catch (const std::exception& error) {
            progress.failure("Wystąpił błąd podczas logowania na serwer FTP.",
                             failureDetail(serverConcerned(order.ftp.host, order.ftp.port), error));
        }
    }
    if (!ftp.isConnected())
        return false;

    bool sent = false;
    try {
        Upload upload(ftp, progress, order.retryPauses, {.photos = photos.recordCount(), .total = photosSize(photos)});
        upload.makeOrderDirectory(name.name);

        const std::vector<ServerPlace> places = serverPlaces(photos);
        for (photos.first(); !photos.eof() && !upload.failed(); photos.next()) {
            const order::PhotoRecord& photo = photos.current();
            const ServerPlace& place = places[static_cast<std::size_t>(photos.recNo() - 1)];
            upload.enter(place.directory);
            if (upload.failed())
                continue;
            progress.fileStatus("Zapisuję plik " + fileNamePart(photo.Plik) + " na serwer");
            upload.sendPhoto(photos.recNo(), photo.Plik, place.name);
            if (photo.Kat.empty())
                description.addLoosePhotoLine(photo, place);
            else
                description.addFolderPhotoLine(photo, place);
        }

        const std::string localCopy = order.programDir + name.stem + ".txt";
        if (!upload.failed()) {
            writeLocalCopy(localCopy, description.text());
            upload.leaveFolderDirectory(kBackToOrderDirectoryFailed);
        }
        progress.status("Zapisuję informację o zamówieniu");
        if (!upload.failed())
            upload.sendDescription(localCopy);
        if (!upload.failed())
            sent = sendOrderMail(orderMail(order.details, order.mail.mailbox, name.name, description.text()), order.mail,
                                 order.trustedCertificateFile, clock, progress, order.mailWaits);
    } catch (...) {
        ftp.disconnect();
        throw;
    }
    progress.status("Wylogowanie z serwera FTP");
    ftp.disconnect();
    return sent;
}

} // namespace fotozam::transmission
