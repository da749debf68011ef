#pragma once

// What the program asks about an order a stop, a failure or a crash left unfinished, and what it
// does with one the customer neither finishes nor removes from the server.

#include "order/PhotoList.h"
#include "transmission/OrderJournal.h"

#include <string>

namespace fotozam::transmission {

// Whether the photo list holds another order than the journal's: other photo files, in another
// order, or (where the journal kept them) other numbers of prints or other fits to the paper. An
// empty list holds none.
bool formDiffersFromLeftOrder(const OrderJournal& journal, const order::PhotoList& photos);

// The question whether to finish it now: what went, that it goes as it was, and, when the form
// differs, that the form's order goes separately.
std::string finishLeftOrderQuestion(const OrderJournal& journal, bool formDiffers);

// The question whether to remove from the server what went; "Nie" to both questions sets it aside.
std::string removeLeftOrderQuestion(const OrderJournal& journal);

// Where a declined order's journal is kept: a record beside it, named after the order, never asked
// about again.
std::string setAsideJournalPath(const std::string& journalPath, const OrderJournal& journal);

// Moves the journal to its record; throws Error when it cannot (the question would come back).
void setDeclinedOrderAside(const std::string& journalPath, const OrderJournal& journal);

} // namespace fotozam::transmission
