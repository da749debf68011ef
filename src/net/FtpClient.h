#pragma once

// The FTP client that carries one order to the laboratory: one logged-in control connection,
// directories made and changed by name, and files appended over passive binary data connections.
// Every operation blocks until it is done and throws FtpError (the server's reply) or NetError
// (the transport's message) when it fails; a local file that cannot be read throws Error.

#include "net/FtpListing.h"
#include "net/FtpReply.h"
#include "net/TcpConnection.h"
#include "net/Tls.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fotozam::net {

class FtpClient {
public:
    struct Settings {
        std::string host;
        int port = 21;
        std::string user;
        std::string password;
        // Each wait for a whole reply, and for the server to take more of a command or a file
        // (counted from the last byte it took); past it the operation fails.
        std::chrono::milliseconds replyTimeout{60000};
        // Connecting the control and each data connection, and each TLS handshake.
        std::chrono::milliseconds connectTimeout{TcpConnection::defaultConnectTimeout};
        // Explicit FTPS: the control connection and every data connection in TLS.
        bool tls = false;
        // A laboratory's own certificate, trusted besides the system's roots (see Tls.h).
        std::string trustedCertificateFile = "";
        // Shared by the sessions of one order: while true, a size check asked with the next upload
        // in view carries that upload's "PASV" in the same write; the first reply out of order, or
        // any failure among the two, sets it false for them all. None: one command at a time.
        std::shared_ptr<std::atomic<bool>> pipelining = nullptr;
    };

    explicit FtpClient(Settings settings);

    const Settings& settings() const { return settings_; }

    bool isConnected() const { return control_.has_value() && control_->isOpen(); }

    // Connects and logs in (a reply over kMaxReplySize bytes fails as a close would): greeting 220;
    // with TLS "AUTH TLS" (234) and the handshake; "USER" (230 and 232 log in, 331 asks for "PASS",
    // which takes 230); with TLS "PBSZ 0" and "PROT P" (200); "FEAT" (any reply; its lines are the
    // capabilities); "TYPE I" (200); "SYST" (any); "SITE ZONE" (any) for servers that offer it. On
    // a failure sends "QUIT", waits 10 ms for its reply, disconnects and throws. within: no wait of
    // the login longer than this (a new login when little time is left); none: the settings' waits.
    void connect(std::optional<std::chrono::milliseconds> within = std::nullopt);

    // "MKD name" (257), "CWD name" (200, 250), "CDUP" (200, 250), "RMD name" (250).
    void makeDirectory(const std::string& name);
    void removeDirectory(const std::string& name);
    void changeDirectory(const std::string& name);
    void changeToParentDirectory();
    // "PWD" (257): the directory the session is in, as the server names it; none when the server
    // gives no name in quotes. Names come back from code page 1250.
    std::optional<std::string> currentDirectory();

    // Appends a local file to remoteName on the server (the local file name when empty): the file
    // is opened first, and anything but a regular file fails at once; "PRET APPE name" when offered
    // (any reply); "PASV" (227); "APPE name" and the data connection to the control connection's
    // peer at the port the server named; 110, 125 or 150; with TLS the data connection's handshake,
    // taking up the control connection's session; the file from its first byte; 225, 226 or 250
    // within the reply time-out of the last byte. A data connection that cannot be opened or breaks
    // throws NetError with its own cause, after a short wait for the server's reply (added to it);
    // one that went silent throws TimeoutError at once. A file that is shorter, longer or written
    // when its upload ends throws Error: what the server got is neither version of it.
    // From a byte other than the first (from), only the file's end goes, appended to what the
    // server holds; sentBytes hears once "APPE" is sent (from then on the server may hold a part),
    // then after each piece how many bytes of the file the network has taken (those still in this
    // end's buffer not counted), and the final reply is awaited only once it has taken them all.
    using SentBytes = std::function<void(std::uint64_t)>;
    void append(const std::string& localPath, const std::string& remoteName = "", std::uint64_t from = 0,
                const SentBytes& sentBytes = {});

    // "SIZE name" in the binary type: 213 gives the size; 550 (no such file, or a size the server
    // will not tell) and 500 and 502 (no SIZE on this server) give none: not known. With
    // uploadFollows, while the settings' pipelining holds and the server asks for no "PRET", "PASV"
    // goes in the same write: the next append, when it comes within kPassiveKeptFor and no other
    // command came between, uses its 227 instead of asking again. Replies are read in order: a 227
    // first is taken for the PASV's (the size's reply then follows); any reply but 213 and 227 where
    // they belong switches pipelining off.
    std::optional<std::uint64_t> remoteSize(const std::string& name, bool uploadFollows = false);
    static constexpr std::chrono::seconds kPassiveKeptFor{5};
    // Whether the server tells sizes: it lists SIZE among its capabilities and has not refused the
    // command (500, 502) since the login.
    bool offersSize() const { return offersSize_; }
    // The current directory's listing: "MLSD" where the server lists MLST among its capabilities,
    // else "LIST"; "PASV" (227), the command and the data connection as for append (with TLS its
    // handshake), 125 or 150, the listing read to its end (at most kMaxListingSize bytes, names from
    // code page 1250), then 226 or 250.
    DirectoryListing listDirectory();
    static constexpr std::size_t kMaxListingSize = 32 << 20;

    // "DELE name" (200, 250).
    void deleteFile(const std::string& name);
    // "DELE name" for a file that may not be there: 550 (nothing to delete) is no failure.
    void deleteIfThere(const std::string& name);

    // "QUIT" when connected, written within 5 s and its reply awaited 10 ms, then closed; nothing is
    // sent through a broken connection (a failed handshake, a stall, a reset). A goodbye: the wait
    // hook is not called, and a stop that ended the last operation does not keep QUIT back. Never
    // throws.
    void disconnect() noexcept;

private:
    // Sends one command line; names go out as code page 1250 bytes. Throws FtpError for an
    // argument holding CR or LF, before anything is sent. A passive port asked ahead is given up.
    void send(const std::string& command, const std::string& argument = "");
    static std::string commandLine(const std::string& command, const std::string& argument);
    void sendLines(const std::string& lines);
    // The size's reply read as remoteSize reads it.
    std::optional<std::uint64_t> sizeOf(const FtpReply& reply);
    bool pipelining() const { return settings_.pipelining && settings_.pipelining->load(); }
    void stopPipelining() const
    {
        if (settings_.pipelining)
            settings_.pipelining->store(false);
    }
    // Throws TimeoutError when no whole reply came within the timeout.
    FtpReply readReply(std::chrono::milliseconds timeout);
    std::optional<FtpReply> readReplyIfAny(std::chrono::milliseconds timeout);
    // The reply that says whether an upload arrived, within timeout; a time-out names the whole wait
    // (the reply time-out from the last byte taken). A stop thrown by the wait hook meanwhile waits
    // up to 2 s more, without the hook, for a confirmation, which is then returned; otherwise the
    // stop is thrown on.
    FtpReply finalReply(std::chrono::milliseconds timeout);
    FtpReply command(const std::string& command, const std::string& argument, std::initializer_list<int> accepted);
    void login();
    // A wait of the login, as long as its limit allows.
    std::chrono::milliseconds loginWait(std::chrono::milliseconds wait) const;
    // After a failed transfer: a silent one is thrown at once; otherwise the server's reply, when it
    // comes within a short wait, is added to the cause.
    [[noreturn]] void throwWithQuickReply(const NetError& dataFailure);
    std::string withQuickReply(std::string cause);

    Settings settings_;
    std::optional<TcpConnection> control_;
    TlsContext tlsContext_;
    std::vector<std::string> capabilities_;
    bool offersSize_ = false;
    std::optional<std::chrono::milliseconds> loginLimit_;
    // The data port of a "PASV" asked ahead of the next upload, and when its reply came.
    struct PassivePort {
        int port = 0;
        std::chrono::steady_clock::time_point given;
    };
    std::optional<PassivePort> passiveAhead_;
};

} // namespace fotozam::net
