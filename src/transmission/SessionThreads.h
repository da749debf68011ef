#pragma once

// The photos of an order shared out over several FTP sessions, each on a thread of its own, while
// the calling thread shows what they tell and keeps calling its wait hook (a customer's stop there
// stops every session). Further sessions go to the order directory by the path the server named to
// the order's own (PWD). A further session the server refuses, or whose connection breaks, leaves
// its photo to the others at once; the first failure of any session stops them all and is the
// order's. Every further session that logged in logs out.

#include "net/FtpClient.h"
#include "transmission/FtpSession.h"
#include "transmission/JpegCopies.h"
#include "transmission/Order.h"
#include "transmission/OrderJournal.h"
#include "transmission/Progress.h"

namespace fotozam::transmission {

// Sends the photos the journal has not marked sent over sessionCount sessions, growing to at most
// mostSessions (no fewer than sessionCount) while more of them send faster, ftp and upload being the order's own (logged in, in
// the order directory), after making their folder directories there. Returns once every session has
// ended, the order's own back in the order directory; a failure is shown through upload (failed()
// tells), an error no session handles is thrown. A server that refused a further login is told to
// the order's sessionLimitFound with the sessions it had let in then.
void sendPhotosOverSessions(const Order& order, net::FtpClient& ftp, FtpSession& upload, OrderJournal& journal,
                            JournalWriter& writer, const JpegCopies& copies, const OrderBytes& bytes, Progress& progress,
                            int sessionCount, int mostSessions);

} // namespace fotozam::transmission
