// Hosts one of the daemons laboratories run (support/LabDaemons) for a test under Wine, which asks
// for it through tools/windows/lab-broker.py: prints "PORT FOLDER" once the daemon takes
// connections ("error: …" when it cannot start) and stops it when standard input ends. "check" prints
// why the daemons cannot run here, or an empty line.
// Usage: lab-daemon-host check | vsftpd [SESSIONS] | proftpd [TLS_PROTOCOL [SESSIONS]] | pure-ftpd [SESSIONS] | postfix
//        | nginx KEEP_ALIVE COMMON_NAME SUBJECT_ALT_NAME

#include "support/LabDaemons.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

using namespace fotozam::test;

namespace {

template <typename Daemon, typename... Arguments>
int host(const Arguments&... arguments)
{
    try {
        const Daemon daemon(arguments...);
        std::printf("%d %s\n", daemon.port(), daemon.folder().c_str());
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return 0;
    } catch (const std::exception& error) {
        std::printf("error: %s\n", error.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc > 1 ? argv[1] : "";
    const auto argument = [&](int i) { return std::string(argc > i ? argv[i] : ""); };
    if (kind == "check") {
        std::printf("%s\n", labDaemonsUnavailable().c_str());
        return 0;
    }
    // A limit of sessions as a number; none given: none.
    const auto limit = [&](int i) { return std::atoi(argument(i).c_str()); };
    if (kind == "vsftpd")
        return host<Vsftpd>(limit(2));
    if (kind == "proftpd")
        return host<Proftpd>(argument(2), limit(3));
    if (kind == "pure-ftpd")
        return host<PureFtpd>(limit(2));
    if (kind == "postfix")
        return host<Postfix>();
    if (kind == "nginx")
        return host<Nginx>(argument(2), CertificateNames{argument(3), argument(4)});
    std::printf("error: no daemon %s\n", kind.c_str());
    return 2;
}
