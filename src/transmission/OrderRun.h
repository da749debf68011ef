#pragma once

// An order carried out from its plan or its journal: the JPEG copies of its phone photos, the login,
// the order directory, the photos (one after another, or shared out over several sessions), the
// local copy of the description, "Opis.Txt", the mail, the logout. Each failed server step shows its
// message and skips every later server step but the logout.

#include "common/Clock.h"
#include "common/Regional.h"
#include "order/PhotoList.h"
#include "transmission/Order.h"
#include "transmission/OrderJournal.h"
#include "transmission/Progress.h"

namespace fotozam::transmission {

// Plans the order (PlanOrder) and sends it; whether it went through completely (photos,
// description, e-mail). A photo that is no readable file fails the order before anything is sent.
// An error no step handles (the local copy cannot be written) logs out and is thrown; then no
// "Opis.Txt" is uploaded and no e-mail sent.
// While the order goes, its journal (kJournalName in programDir) says how far it went; it is
// removed once the mail has gone, and stays after a failure, a stop or a crash.
bool SendOrder(const Order& order, order::PhotoList& photos, const Clock& clock, const Regional& formats,
               Progress& progress);

// Sends an order PlanOrder planned, as SendOrder does, into a new order directory.
bool SendPlannedOrder(const Order& order, OrderJournal planned, const Clock& clock, Progress& progress);

// Finishes the order a journal tells of, into its directory on order's server: the photos not yet
// there (each asked about first where the server tells sizes, since the journal may be older than the
// server; the one under way continued from the server's bytes, or sent whole after a delete when the
// file changed since), then "Opis.Txt" and the mail unless they went. Whether the order is now
// complete; the journal is then removed. An order whose directory the server refuses is reported and
// its journal set aside.
bool ResumeOrder(const Order& order, OrderJournal journal, const Clock& clock, Progress& progress);

} // namespace fotozam::transmission
