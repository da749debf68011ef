#pragma once

// The servers laboratories really run, from Debian's packages, started for one test in their
// default settings but for what a test must set: 127.0.0.1 at a free port, a fresh folder, and TLS
// with a self-signed certificate made for 127.0.0.1. Each is stopped and its folder removed at the
// end. They run as root, as they do on a laboratory's machine: a test without root skips them. A test
// under Wine has them started on the Linux side through tools/windows/lab-broker.py (by the program
// lab-daemon-host), and sees their folders as Z:\…

#include "support/TempFolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fotozam::test {

// Whether the daemons can run here; the reason they cannot otherwise.
std::string labDaemonsUnavailable();

// Who a server's self-signed certificate names: its subject's common name, and its subjectAltName
// extension (none when empty).
struct CertificateNames {
    std::string commonName = "127.0.0.1";
    std::string subjectAltName = "IP:127.0.0.1";
};

class LabDaemon {
public:
    ~LabDaemon();
    LabDaemon(const LabDaemon&) = delete;
    LabDaemon& operator=(const LabDaemon&) = delete;

    int port() const { return port_; }
    // The server's self-signed certificate (PEM), for a client that is to trust it.
    std::string certificate() const { return file("cert.pem"); }
    // Where the server stores what it receives.
    std::string received() const { return file("received"); }
    // A file of the server's folder: its configuration, its logs.
    std::string file(const std::string& name) const;
    // The folder itself.
    const std::string& folder() const { return folder_; }
    // Waits (at most 5 s) until the server holds no connection any more: one that limits sessions
    // counts a session until its process has ended, a little after the client's goodbye. Under Wine,
    // where the server's host cannot be asked, a pause of 2 s.
    void waitUntilNoConnections() const;

protected:
    explicit LabDaemon(const CertificateNames& names = {});
    // Starts the command in the foreground and waits until the port takes connections. Under Wine:
    // asks the broker for the daemon that lab-daemon-host makes of command.
    void start(const std::vector<std::string>& command);
    void stop();

    std::optional<TempFolder> ownFolder_;  // POSIX: the folder made for the daemon
    std::string folder_;
    int port_ = 0;

private:
    std::intptr_t process_ = -1;  // POSIX: the daemon's process group; Windows: the broker's connection
};

// vsftpd with TLS required for logins and data, and its default require_ssl_reuse=YES, each session
// at 10 MB/s. A system user of the test's own receives the uploads in received(). Every command,
// reply and upload is logged to file("vsftpd.log"). sessionsPerAddress: its max_per_ip (0: none).
class Vsftpd : public LabDaemon {
public:
    static constexpr const char* kUser = "fotozam-vsftpd";
    static constexpr const char* kPassword = "wilmrot4kan";
    explicit Vsftpd(int sessionsPerAddress = 0);
    ~Vsftpd();

private:
    // POSIX: a lock held while the system user is this server's: tests running at once take turns.
    int userLock_ = -1;
};

// proftpd with mod_tls, TLS required and session reuse required (its default), one virtual user
// (AuthUserFile) whose home is received(). tlsProtocol: "" for the default, or "TLSv1.2";
// sessionsPerHost: its MaxClientsPerHost (0: none).
class Proftpd : public LabDaemon {
public:
    static constexpr const char* kUser = "scjsxrr";
    static constexpr const char* kPassword = "wilmrot4kan";
    explicit Proftpd(const std::string& tlsProtocol = "", int sessionsPerHost = 0);
};

// pure-ftpd in plain FTP, no anonymous logins, one virtual user (its PureDB) chrooted to received(),
// each session at 10 MB/s; sessionsPerAddress: its -C (0: none). It offers PRET, so no command goes
// pipelined to it.
class PureFtpd : public LabDaemon {
public:
    static constexpr const char* kUser = "scjsxrr";
    static constexpr const char* kPassword = "wilmrot4kan";
    explicit PureFtpd(int sessionsPerAddress = 0);
};

// postfix offering STARTTLS with its own self-signed certificate (Debian's default security level
// "may"), delivering mail for fotolab.example into the Maildir received() (new/).
class Postfix : public LabDaemon {
public:
    Postfix();
    // The messages delivered so far, as stored.
    std::vector<std::string> delivered() const;
};

// nginx serving received() over HTTPS, closing a connection idle for keepAlive.
class Nginx : public LabDaemon {
public:
    explicit Nginx(const std::string& keepAlive, const CertificateNames& names = {});
};

} // namespace fotozam::test
