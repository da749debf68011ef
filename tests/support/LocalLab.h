#pragma once

// The local laboratory (tools/lab) started for a test: real FTP, mail and web servers from Debian's
// packages on 127.0.0.1 at free ports, in a fresh folder. Stopped and removed at the end.

#include "support/TempFolder.h"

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
    std::string certificateAuthority() const { return folder_.file("tls/ca.pem"); }
    // The FTP account's root, the folder of received mail, the web server's folder.
    std::string ftpRoot() const { return folder_.file("ftp"); }
    std::string mailFolder() const { return folder_.file("mail"); }
    std::string webRoot() const { return folder_.file("web"); }
    // What the FTP servers saw so far, in order, each file by its name alone: "login", "begin NAME"
    // when an upload started, "end NAME" when it was complete, "cut NAME" when it broke off.
    std::vector<std::string> ftpEvents() const;

private:
    void stop();

    TempFolder folder_;
    int pid_ = -1;
    int output_ = -1;  // kept open, so that the lab can go on printing
    int ftpPort_ = 0;
    int smtpPort_ = 0;
    int webPort_ = 0;
    int ftpsPort_ = 0;
    int smtpStartTlsPort_ = 0;
    int smtpsPort_ = 0;
    int httpsPort_ = 0;
};

} // namespace fotozam::test
