// One order sent headless, as the progress window sends it but without its pauses, for the
// whole-process comparison with curl:
//
//   order_send_tool FTP_PORT SMTP_PORT PROGRAM_FOLDER FILE…
//
// Every file is a loose photo with one print. Prints the seconds the transmission took.

#include "transmission/UploadSequence.h"

#include "common/Paths.h"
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
    transmission::Order order;
    order.details = {.firstName = "Jan", .surname = "Kowalski", .address = "ul. Długa 1", .email = "jan@example.pl",
                     .phone = "600", .remarks = "", .shippingPrice = "5,00", .photosPrice = "90,00",
                     .totalPrice = "95,00", .pickup = "Poczta", .printSize = "10,2x15,2", .paper = "Matowy"};
    order.programDir = EnsureTrailingDelimiter(argv[3]);
    order.ftp = {.host = "127.0.0.1", .port = std::stoi(argv[1]), .user = "scjsxrr", .password = "wilmrot4kan"};
    order.mail = {.server = "127.0.0.1", .mailbox = "lab@fotolab.example", .user = "lab@fotolab.example",
                  .port = std::stoi(argv[2])};
    orderform::PhotoList photos;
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
