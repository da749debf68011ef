// FTP and SMTP replies from a server: any bytes, split into lines, assemble into replies or wait for
// more, and every passive address either reads as a port or fails cleanly.

#include "net/FtpReply.h"
#include "net/SmtpClient.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    fotozam::net::FtpReplyAssembler ftp;
    fotozam::net::SmtpReplyAssembler smtp;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        lines.push_back(line);
        if (ftp.add(line)) {
            (void)ftp.reply().text();
            ftp = {};
        }
        if (smtp.add(line)) {
            (void)smtp.reply().text();
            smtp = {};
        }
        try {
            const auto address = fotozam::net::parsePasvReply(line);
            if (address.port < 1 || address.port > 65535)
                __builtin_trap();
        } catch (const fotozam::net::FtpError&) {
        }
        // A directory is never longer than the line that names it.
        if (const auto directory = fotozam::net::parseDirectoryReply(line); directory && directory->size() >= line.size())
            __builtin_trap();
        start = end + 1;
    }
    (void)fotozam::net::hasCapability(fotozam::net::capabilitiesOf({211, lines}), "PRET");
    (void)fotozam::net::authMechanisms(lines);
    return 0;
}
