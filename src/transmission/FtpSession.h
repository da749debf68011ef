#pragma once

// The server steps of one FTP session of an order, and its tries: the first failure is shown and
// skips every later step. Once the order directory exists, a connection that breaks, goes silent or
// is closed by the server (421, 426) does not end the step: after a pause the session logs in again,
// goes back where it stood and takes the step again, until its tries are spent or nothing has moved
// for the order's allowance (giveUpAfter). A refusal fails at once.

#include "net/FtpClient.h"
#include "transmission/JpegCopies.h"
#include "transmission/Order.h"
#include "transmission/OrderJournal.h"
#include "transmission/Progress.h"

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace fotozam::transmission {

inline constexpr const char* kUploadFailed = "Wystąpił błąd podczas wysyłania pliku na serwer FTP.";

// Thrown by a further session when its connection broke and it cannot log in again: its photo goes
// to the other sessions instead of failing the order.
struct SessionLost {};

// The customer's stop, come once the server had the photo whole (while its size was being checked):
// the photo counts as sent, and the order stops all the same.
struct StoppedOnceSent : Cancelled {};

// Whether a failure is the connection's, which a new one may get past: the transport broke or went
// silent, or the server closed the session (421) or the transfer (426).
bool isConnectionTrouble(const std::exception& error);

class FtpSession {
public:
    // Where the session stands with the order; it only moves down the list.
    enum class Standing {
        OutsideOrder,  // no order directory yet: a broken connection fails the step
        InOrder,       // in the order's directories: a broken connection is ridden out
        Failed,        // a step failed and was shown: every later step is skipped
    };
    // The order's own session makes the directories and tries again; a further one leaves.
    enum class Role { Own, Further };
    // An order sent anew, or one a journal kept, taken up again: its files may be there already.
    enum class Start { Fresh, TakenUp };

    // Tells photos (the order's photos and their bytes) to progress at once.
    FtpSession(net::FtpClient& ftp, Progress& progress, const Order& order, const JpegCopies& copies, OrderBytes photos);

    bool failed() const { return standing_ == Standing::Failed; }
    Start start() const { return start_; }
    const std::set<std::string>& madeDirectories() const { return madeDirectories_; }

    // The order directory, made and entered; from here on a broken connection is ridden out.
    void makeOrderDirectory(const std::string& name);
    // Goes on with an order a journal kept, in its directory: its folder directories may be there, its
    // photo under way holds what the server took. False when the server refused the directory
    // outright (shown): the journal tells of an order that is not there (a copied folder, a
    // laboratory that cleared it away), which cannot be finished. True otherwise, also when getting
    // there failed (shown: failed() tells).
    bool goOnInto(const std::string& orderDirectory);
    // A further session's start in an order whose directories are made, logged in to its directory.
    void joinOrder(const std::string& orderDirectory, std::set<std::string> madeDirectories, Role role, Start start);

    // The folder directories of the photos still to go, made before the sessions share them out.
    void makeFolderDirectories(const std::vector<std::string>& directories);
    // Into the folder directory (empty: the order directory), made the first time.
    void enter(const std::string& directory);
    // Back from a folder directory into the order directory.
    void returnToOrderDirectory();

    // Sends the photo numbered number (from 1) into the current directory, telling its bytes: the
    // photo's own, or its JPEG copy's. A photo that was under way goes on from what the server holds,
    // or whole after it is deleted when the file changed since or its copy is made anew. A further
    // session throws SessionLost when it cannot get back after a break; a stop after the server
    // confirmed the photo throws StoppedOnceSent. nextHere: another photo is likely to follow in this
    // directory (its data port may be asked with this one's size check).
    void sendPhoto(int number, const JournalPhoto& photo, bool wasUnderWay, bool nextHere = false);
    // "Opis.Txt" from the local copy, continued where a crash left a part of it (wasUnderWay).
    void sendDescription(const std::string& localCopy, bool wasUnderWay);

    // Shows a failure of another session as this one's: the order's later steps are skipped.
    void fail(const std::string& message, const std::string& detail);

private:
    void leaveFolderDirectory(const char* message);
    void makeFolderDirectory(const std::string& directory);
    void send(const std::string& localPath, const std::string& shown, const std::string& remoteName, bool wasUnderWay,
              bool changed, bool nextHere, const net::FtpClient::SentBytes& sentBytes);
    template <typename Step>
    void step(const char* message, const std::string& concerned, Step&& serverStep);
    bool loggedInAgain(std::size_t& tries, std::string& firstCause);
    void goTo(const std::string& directory);
    std::uint64_t resumePoint(const std::string& localPath, const std::string& remoteName, bool changed);
    net::DirectoryListing::Held heldOnServer(const std::string& remoteName);

    net::FtpClient& ftp_;
    Progress& progress_;
    const JpegCopies& copies_;
    const std::vector<std::chrono::milliseconds>& retryPauses_;
    const std::chrono::milliseconds giveUpAfter_;
    const SessionTime& time_;
    // When a byte last moved or a step last went through.
    std::chrono::steady_clock::time_point moved_;
    OrderBytes bytes_;
    std::string photoStatus_;  // what the status line says while a photo goes
    Standing standing_ = Standing::OutsideOrder;
    Role role_ = Role::Own;
    Start start_ = Start::Fresh;
    std::string orderDirectory_;
    std::string current_;  // the folder directory the session is in; empty: the order directory
    std::set<std::string> madeDirectories_;
    bool listingRefused_ = false;  // the server refused a directory listing: it is not asked again
};

} // namespace fotozam::transmission
