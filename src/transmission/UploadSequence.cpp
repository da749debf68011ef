#include "transmission/UploadSequence.h"

#include "common/AtomicFile.h"
#include "common/Cp1250.h"
#include "common/Error.h"
#include "common/Paths.h"
#include "transmission/OrderMail.h"
#include "transmission/ServerNames.h"

#include <set>

namespace fotozam::transmission {
namespace {

constexpr const char* kChangingDirectory = "Zmieniam katalog roboczy";
constexpr const char* kUploadFailed = "Wystąpił błąd podczas wysyłania pliku na serwer FTP.";
// Two of the messages name the server "serwerz": the laboratory knows them by these very words.
constexpr const char* kSubdirectoryChangeFailed = "Wystąpił błąd podczas zmiany katalogu na serwerz FTP.";
constexpr const char* kSubdirectoryMakeFailed = "Wystąpił błąd podczas zakładania katalogu na serwerz FTP.";
constexpr const char* kBackToOrderDirectoryFailed = "Wystąpił błąd podczas zmiany katalogu na serwerze FTP.";

// The server steps of one run; the first failure is shown and stops every later one.
class Upload {
public:
    Upload(net::FtpClient& ftp, Progress& progress) : ftp_(ftp), progress_(progress) {}

    bool failed() const { return failed_; }

    // Runs one server step unless an earlier one failed; a failure shows message, with what the
    // step concerned and the cause as its detail.
    template <typename Step>
    void step(const char* message, const std::string& concerned, Step&& serverStep)
    {
        if (failed_)
            return;
        try {
            serverStep();
        } catch (const std::exception& error) {
            failed_ = true;
            progress_.failure(message, failureDetail(concerned, error));
        }
    }

    void leaveSubdirectory(const char* message, const std::string& directory)
    {
        progress_.status(kChangingDirectory);
        step(message, "Katalog: " + directory, [this] { ftp_.changeToParentDirectory(); });
    }

private:
    net::FtpClient& ftp_;
    Progress& progress_;
    bool failed_ = false;
};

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
        Upload upload(ftp, progress);
        progress.status("Zakładam katalog roboczy");
        upload.step("Wystąpił błąd podczas zakładania katalogu na serwerze FTP.", "Katalog: " + name.name, [&] {
            ftp.makeDirectory(name.name);
            ftp.changeDirectory(name.name);
        });

        const std::vector<ServerPlace> places = serverPlaces(photos);
        std::set<std::string> madeDirectories;
        bool inFolderDirectory = false;
        std::string currentFolderDirectory;
        for (photos.first(); !photos.eof() && !upload.failed(); photos.next()) {
            const order::PhotoRecord& photo = photos.current();
            const ServerPlace& place = places[static_cast<std::size_t>(photos.recNo() - 1)];
            const std::string fileName = fileNamePart(photo.Plik);
            if (!photo.Kat.empty()) {
                if (place.directory != currentFolderDirectory) {
                    if (inFolderDirectory)
                        upload.leaveSubdirectory(kSubdirectoryChangeFailed, currentFolderDirectory);
                    currentFolderDirectory = place.directory;
                    // A folder whose photos come in two runs goes on in the directory made for it.
                    if (madeDirectories.insert(place.directory).second) {
                        progress.status(kChangingDirectory);
                        upload.step(kSubdirectoryMakeFailed, "Katalog: " + place.directory, [&] { ftp.makeDirectory(place.directory); });
                    }
                    progress.status(kChangingDirectory);
                    upload.step(kSubdirectoryChangeFailed, "Katalog: " + place.directory, [&] { ftp.changeDirectory(place.directory); });
                }
                if (upload.failed())
                    continue;
                progress.fileStatus("Zapisuję plik " + fileName + " na serwer");
                upload.step(kUploadFailed, "Plik: " + photo.Plik, [&] { ftp.append(photo.Plik, place.name); });
                description.addFolderPhotoLine(photo, place);
                inFolderDirectory = true;
            } else {
                if (inFolderDirectory)
                    upload.leaveSubdirectory(kBackToOrderDirectoryFailed, currentFolderDirectory);
                if (upload.failed())
                    continue;
                progress.fileStatus("Zapisuję plik " + fileName + " na serwer");
                upload.step(kUploadFailed, "Plik: " + photo.Plik, [&] { ftp.append(photo.Plik, place.name); });
                description.addLoosePhotoLine(photo, place);
                inFolderDirectory = false;
                currentFolderDirectory.clear();
            }
        }

        const std::string localCopy = order.programDir + name.stem + ".txt";
        if (!upload.failed()) {
            writeLocalCopy(localCopy, description.text());
            if (inFolderDirectory)
                upload.leaveSubdirectory(kBackToOrderDirectoryFailed, currentFolderDirectory);
        }
        progress.status("Zapisuję informację o zamówieniu");
        upload.step(kUploadFailed, "Plik: " + localCopy, [&] { ftp.append(localCopy, std::string(kDescriptionFileName)); });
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
