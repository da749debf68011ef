#pragma once

// The removal of an order the customer declined to finish.

#include "transmission/Order.h"
#include "transmission/OrderJournal.h"
#include "transmission/Progress.h"

namespace fotozam::transmission {

// Removes from the server what the order a journal tells of put there (its photos, "Opis.Txt",
// its folder directories, its directory), what is not there being no failure, then the journal and
// the JPEG copies. Whether it could. A login that fails shows "Wystąpił błąd podczas logowania na
// serwer FTP."; a connection that fails after it, "Wystąpił błąd podczas usuwania zamówienia z
// serwera FTP."; either keeps the journal.
bool DropOrder(const Order& order, const OrderJournal& journal, Progress& progress);

} // namespace fotozam::transmission
