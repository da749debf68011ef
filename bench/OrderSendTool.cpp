// One order sent headless, as the progress window sends it but without its pauses, for the
// whole-process comparison with curl:
//
//   order_send_tool FTP_PORT SMTP_PORT PROGRAM_FOLDER FILE…
//
// Every file is a loose photo with one print. Prints the seconds the transmission took.

#include "transmission/UploadSequence.h"

#include "common/Paths.h"
#include "support/ExampleOrder.h"
#include "support/RecordingProgress.h"

#include <chrono>
#include <cstdio>

int main(int argc, char* argv[])
{
    using namespace fotozam;
    if (argc < 5) {
        std::fprintf(stderr, "usage: order_send_tool FTP_PORT SMTP_PORT PROGRAM_FOLDER FILE…\n");
        return 2;
    }
    const transmission::Order order = test::exampleOrder(std::stoi(argv[1]), std::stoi(argv[2]), EnsureTrailingDelimiter(argv[3]));
    order::PhotoList photos;
    for (int i = 4; i < argc; ++i) {
        photos.append();
        photos.setPlik(argv[i]);
        photos.setNazwa(fileNamePart(argv[i]));
        photos.setIlosc(1);
        photos.post();
    }
    const SystemClock clock;
    Regional formats = Regional::polish();
    test::RecordingProgress progress;
    const auto start = std::chrono::steady_clock::now();
    transmission::SendOrder(order, photos, clock, formats, progress);
    std::printf("%.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    for (const std::string& failure : progress.failures())
        std::fprintf(stderr, "%s\n", failure.c_str());
    return progress.failures().empty() ? 0 : 1;
}
