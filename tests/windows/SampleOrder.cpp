// One fixed order with a Polish customer and Polish photo names, sent by the core as the program sends
// it: over FTPS and mail with STARTTLS, at a fixed moment. Built for Linux and for Windows, so that
// tests/windows/same-order.sh can compare what each delivers to the laboratory.
// Usage: sample-order FTPS_PORT SMTP_STARTTLS_PORT CA_CERTIFICATE WORK_FOLDER

#include "common/Paths.h"
#include "support/ExampleOrder.h"
#include "support/FixedClock.h"
#include "support/RecordingProgress.h"
#include "support/StandInPhoto.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <cstdlib>

using namespace fotozam;

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: sample-order FTPS_PORT SMTP_STARTTLS_PORT CA_CERTIFICATE WORK_FOLDER\n", stderr);
        return 2;
    }
    const std::string work = EnsureTrailingDelimiter(argv[4]);
    transmission::Order order = test::exampleOrder(std::atoi(argv[1]), std::atoi(argv[2]), work);
    order.details.firstName = "Łukasz";
    order.details.surname = "Żółkiewski";
    order.details.address = "ul. Źródlana 7\nGdańsk";
    order.details.remarks = "Proszę o błyszczący papier — zażółć gęślą jaźń";
    order.ftp.tls = true;
    order.trustedCertificateFile = argv[3];
    order::PhotoList photos;
    const std::pair<const char*, std::string> files[] = {
        {"plaża.jpg", test::standInJpeg(std::string(200000, 'p'))},
        {"Łódź nocą.jpg", test::standInJpeg()},
        {"źródło.JPG", test::standInJpeg(std::string(70000, 'z'))}};
    for (const auto& [name, bytes] : files) {
        const std::string path = work + name;
        test::writeFile(path, bytes);
        photos.append();
        photos.setPlik(path);
        photos.setNazwa(name);
        photos.setIlosc(2);
        photos.post();
    }
    const test::FixedClock clock({2026, 12, 13, 18, 30, 5, 0});
    test::RecordingProgress progress;
    const bool sent = transmission::SendOrder(order, photos, clock, Regional::polish(), progress);
    for (std::size_t i = 0; i < progress.failures().size(); ++i)
        std::fprintf(stderr, "%s\n%s\n", progress.failures()[i].c_str(), progress.details.at(i).c_str());
    return sent ? 0 : 1;
}
