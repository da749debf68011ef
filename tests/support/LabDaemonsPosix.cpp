/*
 * Runs the real daemons on POSIX. The base constructor makes the folder, picks a free loopback
 * port and writes a self-signed certificate before any derived constructor runs. Each derived
 * constructor then writes its configuration from `port_`, `received()` and the key files, and
 * calls `start`. `start` forks the daemon into its own process group, sends its output to
 * `daemon.log`, and waits until the port accepts. `stop` ends the whole group; the base destructor
 * calls it again, which does nothing once `process_` is -1.
 */
#include "support/LabDaemons.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fotozam::test {
namespace {

namespace fs = std::filesystem;

// A zero port in `address` lets the kernel pick one, which `getsockname` reads back. The socket is
// closed so the daemon can bind that port.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A connect succeeds only once something listens on the port.
bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

void run(const std::string& command)
{
    // A nonzero shell status, from any command in a pipeline's last step or an `&&` chain, throws
    // with the full command.
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

void write(const std::string& path, const std::string& text)
{
    writeFile(path, text);
}

// The first of the paths that exists: a daemon installed by Debian, or one `make deps` unpacked
// where its package cannot be installed beside another (vsftpd and proftpd conflict).
std::string firstExisting(std::initializer_list<std::string> paths)
{
    for (const std::string& path : paths)
        if (fs::exists(path))
            return path;
    // Only the first path is named in the error.
    throw std::runtime_error("not installed: " + *paths.begin() + " (make deps installs it)");
}

// Returns `"uid gid"` with one space between, which callers split at that space: uid 1000 and gid
// 1001 give `"1000 1001"`.
std::string id(const char* user)
{
    const passwd* entry = ::getpwnam(user);
    if (!entry)
        throw std::runtime_error(std::string("no system user ") + user);
    return std::to_string(entry->pw_uid) + " " + std::to_string(entry->pw_gid);
}

} // namespace

// Empty means the daemons can run here.
std::string labDaemonsUnavailable()
{
    return ::geteuid() == 0 ? "" : "the servers laboratories run start as root; run the tests as root";
}

// `ownFolder_` is declared before `folder_`, so it is created first and `folder_` takes its path.
LabDaemon::LabDaemon(const CertificateNames& names) : folder_(ownFolder_.emplace().path()), port_(freePort())
{
    // The daemons drop to users of their own, which must reach the folder.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(received());
    // The certificate is valid for two days, and the `subjectAltName` extension is added only when
    // it is not empty. The key goes to `key.pem` beside `cert.pem`.
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + names.commonName
        + (names.subjectAltName.empty() ? "" : " -addext subjectAltName=" + names.subjectAltName) + " -keyout "
        + file("key.pem") + " -out " + certificate() + " 2>/dev/null");
}

void LabDaemon::waitUntilNoConnections() const
{
    // /proc/net/tcp: "sl local_address rem_address st …", addresses as HEXADDRESS:HEXPORT; every
    // state but LISTEN (0A) and TIME_WAIT (06) is a connection a process still holds.
    const auto held = [this] {
        std::istringstream table(readFile("/proc/net/tcp"));
        std::string line;
        std::getline(table, line);
        while (std::getline(table, line)) {
            std::istringstream words(line);
            std::string number, local, remote, state;
            // A local address such as `0100007F:1F90` has the hex port `1F90`, which is 8080.
            words >> number >> local >> remote >> state;
            const auto colon = local.find(':');
            if (colon != std::string::npos && std::stoi(local.substr(colon + 1), nullptr, 16) == port_ && state != "0A"
                && state != "06")
                return true;
        }
        return false;
    };
    // At most 100 looks 50 ms apart, 5 s; then it returns without error while a connection is
    // still held.
    for (int look = 0; look < 100 && held(); ++look)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void LabDaemon::start(const std::vector<std::string>& command)
{
    // The child gets its own process group, so `stop` can signal the daemon and everything it
    // forks.
    process_ = ::fork();
    if (process_ == 0) {
        ::setpgid(0, 0);
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        const std::string log = file("daemon.log");
        // Output is appended; the child exits with 126 if the log cannot be opened, or 127 if
        // `execv` fails. `execv` does not search `PATH`, so `command[0]` must be a full path, as
        // `firstExisting` returns.
        if (!std::freopen(log.c_str(), "a", stdout) || !std::freopen(log.c_str(), "a", stderr))
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Up to 500 × 20 ms, 10 s. A child that has already ended is reaped here and reported with its
    // log.
    for (int tries = 0; tries < 500 && !accepts(port_); ++tries) {
        if (::waitpid(process_, nullptr, WNOHANG) == process_) {
            process_ = -1;
            throw std::runtime_error(command[0] + " ended at start: " + readFile(file("daemon.log")));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!accepts(port_))
        throw std::runtime_error(command[0] + " does not listen: " + readFile(file("daemon.log")));
}

LabDaemon::~LabDaemon()
{
    stop();
}

void LabDaemon::stop()
{
    // -1 after a stop or a failed start, so a second call returns at once.
    if (process_ <= 0)
        return;
    // The whole group: a daemon's sessions and helpers go with it.
    ::kill(-process_, SIGTERM);
    // SIGTERM gets up to 250 × 20 ms, 5 s, before the group is killed.
    for (int tries = 0; tries < 250; ++tries) {
        if (::waitpid(process_, nullptr, WNOHANG) == process_) {
            process_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-process_, SIGKILL);
    ::waitpid(process_, nullptr, 0);
    process_ = -1;
}

Vsftpd::Vsftpd(int sessionsPerAddress)
{
    // The lock file stays held for the object's lifetime and is released only in the destructor,
    // after the user is deleted.
    const std::string binary = firstExisting({"/usr/sbin/vsftpd", FOTOZAM_SOURCE_DIR "/build/test-daemons/usr/sbin/vsftpd"});
    // A user of the test's own: vsftpd in TLS takes no anonymous uploads into the login folder. Its
    // home is this server's folder, so two servers at once would take it from each other.
    userLock_ = ::open("/tmp/fotozam-test-vsftpd.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (userLock_ < 0 || ::flock(userLock_, LOCK_EX) != 0)
        throw std::runtime_error("the lock of the test's vsftpd user");
    // The user is created only when `id` does not find it.
    run(std::string("id ") + kUser + " >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin " + kUser);
    // vsftpd enters the user's home before its local_root.
    run("usermod --home " + received() + " " + kUser);
    run(std::string("echo '") + kUser + ":" + kPassword + "' | chpasswd");
    // The user must own `received()` to write uploads into it.
    run(std::string("chown ") + kUser + " " + received());
    // An empty folder for `secure_chroot_dir`.
    fs::create_directory(file("empty"));
    write(file("vsftpd.conf"),
          "listen=YES\nbackground=NO\nlisten_address=127.0.0.1\nlisten_port=" + std::to_string(port_)
              + "\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\nlocal_root=" + received()
              + "\npam_service_name=fotozam-test-vsftpd\nsecure_chroot_dir=" + file("empty")
              + "\nssl_enable=YES\nforce_local_logins_ssl=YES\nforce_local_data_ssl=YES\nrsa_cert_file=" + certificate()
              + "\nrsa_private_key_file=" + file("key.pem") + "\nvsftpd_log_file=" + file("vsftpd.log")
              + "\nxferlog_enable=YES\nlog_ftp_protocol=YES"
              // As over a laboratory's real link (10 MB/s a session), not a copy in memory: an order's
              // further sessions, slow to log in under Wine, then still find photos to send.
              + "\nlocal_max_rate=10000000\n"
              + (sessionsPerAddress > 0 ? "max_per_ip=" + std::to_string(sessionsPerAddress) + "\n" : ""));
    start({binary, file("vsftpd.conf")});
}

Vsftpd::~Vsftpd()
{
    // Stopped first, so no daemon process still runs as the user when `userdel` is called.
    stop();
    // A user that cannot be removed stays; the next test adds it again if it is gone.
    [[maybe_unused]] const int removed = std::system((std::string("userdel ") + kUser + " >/dev/null 2>&1").c_str());
    ::close(userLock_);
}

Proftpd::Proftpd(const std::string& tlsProtocol, int sessionsPerHost)
{
    const std::string binary = firstExisting({"/usr/sbin/proftpd"});
    // `nobody`'s uid owns `received()`, and its uid and gid go into the user's line.
    const std::string nobody = id("nobody");
    run("chown " + nobody.substr(0, nobody.find(' ')) + " " + received());
    // Writes one `AuthUserFile` line, user:hash:uid:gid::home:shell. `printf` fills the two `%s`
    // with the user and a SHA-512 crypt hash from `openssl passwd -6`.
    run("printf '%s:%s:" + nobody.substr(0, nobody.find(' ')) + ":" + nobody.substr(nobody.find(' ') + 1) + "::" + received()
        + ":/bin/false\\n' " + kUser + " \"$(openssl passwd -6 " + kPassword + ")\" > " + file("passwd") + " && chmod 600 "
        + file("passwd"));
    write(file("proftpd.conf"),
          "ServerType standalone\nDefaultAddress 127.0.0.1\nSocketBindTight on\nUseIPv6 off\nPort " + std::to_string(port_)
              + "\nUser nobody\nGroup nogroup\nPidFile " + file("proftpd.pid") + "\nScoreboardFile " + file("scoreboard")
              + "\nDelayTable none\nWtmpLog off\nServerLog " + file("server.log") + "\nSystemLog " + file("system.log")
              + "\nAuthOrder mod_auth_file.c\nAuthUserFile " + file("passwd") + "\nRequireValidShell off\nDefaultRoot ~\n"
              + "<Directory />\n  AllowOverwrite on\n</Directory>\nLoadModule mod_tls.c\nTLSEngine on\nTLSRequired on\nTLSLog "
              + file("tls.log") + "\nTLSRSACertificateFile " + certificate() + "\nTLSRSACertificateKeyFile " + file("key.pem")
              + "\n" + (tlsProtocol.empty() ? "" : "TLSProtocol " + tlsProtocol + "\n")
              + (sessionsPerHost > 0 ? "MaxClientsPerHost " + std::to_string(sessionsPerHost) + "\n" : ""));
    // `-n` keeps `proftpd` in the foreground, so the forked process is the one `stop` waits for.
    start({binary, "-n", "-c", file("proftpd.conf")});
}

PureFtpd::PureFtpd(int sessionsPerAddress)
{
    const std::string binary = firstExisting({"/usr/sbin/pure-ftpd", FOTOZAM_SOURCE_DIR "/build/test-daemons/usr/sbin/pure-ftpd"});
    // `pure-pw` builds the user database.
    const std::string passwords = firstExisting({"/usr/bin/pure-pw", FOTOZAM_SOURCE_DIR "/build/test-daemons/usr/bin/pure-pw"});
    const std::string nobody = id("nobody");
    run("chown " + nobody.substr(0, nobody.find(' ')) + " " + received());
    // The server reads its user database after dropping its privileges.
    run("printf '%s\\n%s\\n' " + std::string(kPassword) + " " + kPassword + " | " + passwords + " useradd " + kUser
        + " -u nobody -g nogroup -d " + received() + " -f " + file("pureftpd.passwd") + " -m -F " + file("pureftpd.pdb")
        + " >/dev/null && chmod 644 " + file("pureftpd.pdb"));
    // Each session at 10 MB/s either way (KB/s, upload:download), as over a laboratory's real link.
    std::vector<std::string> command{binary, "-S", "127.0.0.1," + std::to_string(port_), "-E", "-A", "-H", "-u", "1",
                                     "-l", "puredb:" + file("pureftpd.pdb"), "-T", "10000:10000"};
    // No `-C` when the limit is 0, so sessions are not limited.
    if (sessionsPerAddress > 0)
        command.insert(command.end(), {"-C", std::to_string(sessionsPerAddress)});
    start(command);
}

Postfix::Postfix()
{
    // `postfix`'s uid and gid serve as the owner of every virtual mailbox.
    const std::string postfix = id("postfix");
    const std::string uid = postfix.substr(0, postfix.find(' '));
    const std::string gid = postfix.substr(postfix.find(' ') + 1);
    fs::create_directories(file("spool"));
    fs::create_directories(file("data"));
    run("chown " + uid + " " + file("data") + " " + received());
    // An empty `mydestination` leaves no local delivery. `static:./` maps every recipient at the
    // virtual domain to a Maildir at `received()` itself.
    write(file("main.cf"), "compatibility_level = 3.6\nqueue_directory = " + file("spool") + "\ndata_directory = " + file("data")
                               + "\ninet_interfaces = 127.0.0.1\ninet_protocols = ipv4\nmyhostname = mail.fotolab.example\n"
                               + "mydestination =\nvirtual_mailbox_domains = fotolab.example\nvirtual_mailbox_base = "
                               + received() + "\nvirtual_mailbox_maps = static:./\nvirtual_uid_maps = static:" + uid
                               + "\nvirtual_gid_maps = static:" + gid + "\nsmtpd_tls_cert_file = " + certificate()
                               + "\nsmtpd_tls_key_file = " + file("key.pem") + "\nsmtpd_tls_security_level = may\nsmtpd_tls_loglevel = 1\n"
                               + "maillog_file_prefixes = /\nmaillog_file = " + file("maillog") + "\n");
    // Debian's master.cf with the SMTP server on the test's port, and no service in a chroot: the
    // test's queue holds none of the files a chroot needs.
    std::string master = readFile("/etc/postfix/master.cf");
    master.replace(master.find("smtp      inet"), 4, "127.0.0.1:" + std::to_string(port_) + " ");
    // On each service line, the four fields after the name are skipped and a `y` in the chroot
    // column becomes `n`. Comments and indented continuation lines are left alone.
    write(file("master.cf"), std::regex_replace(master, std::regex(R"(^([^#\s]\S*\s+\S+\s+\S+\s+\S+\s+)y)", std::regex::multiline), "$1n"));
    // `start-fg` keeps the master in the foreground under the forked process. `-c` points at the
    // folder holding `main.cf` and `master.cf`.
    start({firstExisting({"/usr/sbin/postfix"}), "-c", folder_, "start-fg"});
}

// The certificate names go to the base, so a test can serve a certificate whose names do not
// match.
Nginx::Nginx(const std::string& keepAlive, const CertificateNames& names) : LabDaemon(names)
{
    // With `daemon off` and `master_process off`, `nginx` runs as one foreground process.
    // `keepAlive` is written verbatim, so it must be in `nginx`'s time syntax.
    write(file("nginx.conf"), "daemon off;\nmaster_process off;\npid " + file("nginx.pid") + ";\nerror_log " + file("error.log")
                                  + ";\nevents {}\nhttp {\n  access_log off;\n  keepalive_timeout " + keepAlive
                                  + ";\n  client_body_temp_path " + file("tmp") + ";\n  server {\n    listen 127.0.0.1:"
                                  + std::to_string(port_) + " ssl;\n    ssl_certificate " + certificate()
                                  + ";\n    ssl_certificate_key " + file("key.pem") + ";\n    root " + received()
                                  + ";\n  }\n}\n");
    start({firstExisting({"/usr/sbin/nginx"}), "-c", file("nginx.conf"), "-e", file("error.log")});
}

} // namespace fotozam::test
