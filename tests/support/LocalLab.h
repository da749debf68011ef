#pragma once

// The local laboratory (tools/lab) started for a test: real FTP, mail and web servers from Debian's
// packages on 127.0.0.1 at free ports, in a fresh folder. Stopped and removed at the end. A test
// under Wine has it started on the Linux side by tools/windows/lab-broker.py, and sees its folder as
// Z:\…

#include "support/TempFolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fotozam::test {

class LocalLab {
public:
    // extraArguments go to lab.py as they are ("--only", "ftp", "--discard-uploads", …).
    explicit LocalLab(std::vector<std::string> extraArguments = {});
    ~LocalLab();
    LocalLab(const LocalLab&) = delete;
    LocalLab& operator=(const LocalLab&) = delete;

    int ftpPort() const { return ftpPort_; }
    int smtpPort() const { return smtpPort_; }
    int webPort() const { return webPort_; }
    // The same servers with TLS: FTPS that requires it, mail that requires STARTTLS, mail in TLS
    // from the first byte, HTTPS; their certificate is signed by certificateAuthority().
    int ftpsPort() const { return ftpsPort_; }
    int smtpStartTlsPort() const { return smtpStartTlsPort_; }
    int smtpsPort() const { return smtpsPort_; }
    int httpsPort() const { return httpsPort_; }
    std::string certificateAuthority() const { return file("tls/ca.pem"); }
    // The FTP account's root, the folder of received mail, the web server's folder.
    std::string ftpRoot() const { return file("ftp"); }
    std::string mailFolder() const { return file("mail"); }
    std::string webRoot() const { return file("web"); }
    // What the FTP servers saw so far, in order, each file by its name alone: "login", "begin NAME"
    // when an upload started, "end NAME" when it was complete, "cut NAME" when it broke off.
    std::vector<std::string> ftpEvents() const;

private:
    // Starts the lab with these arguments, sets folder_ and returns its first line (the ports).
    std::string start(const std::vector<std::string>& extraArguments);
    void stop();
    // A file of the lab's folder, in the system's own form.
    std::string file(const std::string& name) const;

    std::optional<TempFolder> ownFolder_;  // POSIX: the folder made for the lab
    std::string folder_;
    std::intptr_t process_ = -1;  // POSIX: the lab's process
    std::intptr_t channel_ = -1;  // POSIX: its output, kept open so that it can go on printing; Windows: the broker's connection
    int ftpPort_ = 0;
    int smtpPort_ = 0;
    int webPort_ = 0;
    int ftpsPort_ = 0;
    int smtpStartTlsPort_ = 0;
    int smtpsPort_ = 0;
    int httpsPort_ = 0;
};

} // namespace fotozam::test
