#pragma once

// A scripted FTP server: the table answers a whole successful order (login, FEAT with PASV, TYPE,
// SYST, MKD, CWD, CDUP, PASV with a real data listener, APPE that stores the bytes, SIZE, DELE, LIST
// and MLSD of what it stored, QUIT). Tests
// change single answers with on(), once(), closeOn() and silentOn(), and set the data faults below.

#include "support/ScriptedServer.h"

#include <atomic>
#include <map>
#include <memory>

namespace fotozam::test {

class ScriptedFtpServer : public ScriptedServer {
public:
    ScriptedFtpServer();
    ~ScriptedFtpServer() override { stopServing(); }

    // The host part of the 227 reply: "127,0,0,1" unless a test names another.
    void setPassiveHost(std::string host);
    // The 227 reply gives the six numbers after its last space, without parentheses.
    void replyPassiveWithoutParentheses() { passiveWithoutParentheses_ = true; }
    // The data listener is closed before the client can connect.
    void refuseDataConnections() { refuseData_ = true; }
    // APPE of this name is refused with 553.
    void refuseAppendOf(std::string name)
    {
        std::lock_guard lock(filesMutex_);
        refusedName_ = std::move(name);
    }
    // During the next upload the server accepts the data connection and never reads from it.
    void stallDataConnection() { stallData_ = true; }
    // Uploads are read at about this many bytes a second, as over a slow link; 0 reads them as fast
    // as they come.
    void readDataAt(std::size_t bytesPerSecond) { readRate_ = bytesPerSecond; }
    // During the next upload the server keeps the first bytes and closes both connections.
    void closeDuringTransfer() { closeDuringTransfer_ = true; }
    // During the next upload, once the client's bytes wait unread, the server ends the transfer with
    // "426" and then, with resetData, resets the data connection (closing it unread); without it
    // the data connection stays open, unread, until the client closes it.
    void abortTransferUnread(bool resetData) { abortUnread_ = resetData ? Abort::Reset : Abort::KeepOpen; }

    // How the next PASV that comes in the same write as a SIZE before it is answered: as any other,
    // before the SIZE (its 227 first), with "500 Unknown command", or not at all.
    enum class PassiveWithSize { AsAnyOther, First, Refused, Unanswered };
    void answerPassiveWithSize(PassiveWithSize how) { passiveWithSize_ = how; }
    // How many PASV came in the same write as a SIZE before them.
    int passivesWithSize() const { return passivesWithSize_; }

    // A file the server holds before the test's upload, by path ("/order/folder/name").
    void hold(const std::string& path, std::string bytes)
    {
        std::lock_guard lock(filesMutex_);
        files_[path.substr(path.rfind('/') + 1)] = bytes;
        filesByPath_[path] = std::move(bytes);
    }

    // What every APPE stored, by the name as sent (code page 1250 bytes).
    std::map<std::string, std::string> files() const;
    // The same by path ("/order/folder/name"), as SIZE, DELE and PWD see them.
    std::map<std::string, std::string> filesByPath() const;

private:
    // The session's directory joined with name.
    std::string pathOf(const ServerSocket& session, const std::string& name) const;

    mutable std::mutex filesMutex_;
    std::string passiveHost_ = "127,0,0,1";
    std::string refusedName_;
    std::unique_ptr<Listener> dataListener_;
    std::atomic<bool> passiveWithoutParentheses_{false};
    std::atomic<bool> refuseData_{false};
    std::atomic<bool> closeDuringTransfer_{false};
    std::atomic<bool> stallData_{false};
    std::atomic<PassiveWithSize> passiveWithSize_{PassiveWithSize::AsAnyOther};
    std::atomic<int> passivesWithSize_{0};
    enum class Abort { None, Reset, KeepOpen };
    std::atomic<Abort> abortUnread_{Abort::None};
    std::atomic<std::size_t> readRate_{0};
    std::map<std::string, std::string> files_;
    std::map<std::string, std::string> filesByPath_;
    std::map<loopback::Socket, std::string> directories_;  // each session's, by its socket; "" is the root
};

} // namespace fotozam::test
