#pragma once

// Jan Kowalski's order to a laboratory on 127.0.0.1: the FTP and mail servers at the given ports,
// the laboratory's account, the local copy in programDir, each wait for a reply bounded by
// replyTimeout, and connecting (each TLS handshake included) by the shorter of both limits.
// A broken connection is tried again at once.

#include "transmission/UploadSequence.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace fotozam::test {

inline transmission::Order exampleOrder(int ftpPort, int smtpPort, std::string programDir,
                                        std::chrono::milliseconds replyTimeout = std::chrono::seconds(60),
                                        std::chrono::milliseconds connectTimeout = std::chrono::seconds(30))
{
    transmission::Order order;
    order.details = {.firstName = "Jan", .surname = "Kowalski", .address = "ul. Długa 1", .email = "jan@example.pl",
                     .phone = "600", .remarks = "", .shippingPrice = "5,00", .photosPrice = "0,90",
                     .totalPrice = "5,90", .pickup = "Poczta", .printSize = "10,2x15,2", .paper = "Matowy"};
    order.programDir = std::move(programDir);
    order.ftp = {.host = "127.0.0.1", .port = ftpPort, .user = "scjsxrr", .password = "wilmrot4kan",
                 .replyTimeout = replyTimeout, .connectTimeout = std::min(connectTimeout, replyTimeout)};
    order.mail = {.server = "127.0.0.1", .mailbox = "lab@fotolab.example", .user = "lab@fotolab.example",
                  .port = smtpPort};
    order.mailWaits = {.connect = std::min(connectTimeout, replyTimeout), .reply = replyTimeout};
    // As many tries after a broken connection as the program makes, without its long pauses.
    order.retryPauses = std::vector<std::chrono::milliseconds>(transmission::kRetryPauses.size(), std::chrono::milliseconds(1));
    return order;
}

} // namespace fotozam::test
