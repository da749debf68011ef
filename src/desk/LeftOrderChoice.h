#pragma once

// What becomes of the order a stop, a failure or a crash left, before another goes: the customer
// is asked whether to finish it now, and if not, whether to remove what went from the server; "Nie"
// to both sets it aside as a record. A journal that cannot be trusted (damaged, or of another
// server) is told and set aside, and so is one of an order recorded as sent (transmission/SentOrders.h). Asked through Dialogs; the finishing and the removal run through
// the window's callback.

#include "common/Clock.h"
#include "order/Dialogs.h"
#include "order/PhotoList.h"
#include "transmission/Order.h"
#include "transmission/Progress.h"

#include <functional>
#include <string>

namespace fotozam::desk {

// Runs a transmission in the progress window and returns once the window has closed; tellWhenKept:
// after an order that did not go through, whether to tell that its journal keeps it.
using RunTransmission =
    std::function<void(const std::function<bool(transmission::Progress&)>& transmission, bool tellWhenKept)>;

class LeftOrderChoice {
public:
    LeftOrderChoice(order::Dialogs& dialogs, std::string applicationTitle, RunTransmission run);

    // Settles the journal at journalPath, if there is one, for the current order (its server) and
    // photos (whether the form holds another order). Whether a new order may go: not after the left
    // one was finished, nor after a removal that failed.
    bool settle(const std::string& journalPath, const transmission::Order& current, const order::PhotoList& photos,
                const Clock& clock) const;

private:
    order::Dialogs& dialogs_;
    const std::string applicationTitle_;
    const RunTransmission run_;
};

} // namespace fotozam::desk
