#pragma once

// What an order sends, worked out once before anything goes: the photos' server names, the order's
// name and description, each photo's size and time of change.

#include "common/Clock.h"
#include "common/Regional.h"
#include "order/PhotoList.h"
#include "transmission/Order.h"
#include "transmission/OrderJournal.h"
#include "transmission/Progress.h"

namespace fotozam::transmission {

// Checks the names (the list's loose photos may get new names, so the caller owns the list on its
// thread) and returns the order's plan as its first journal, nothing sent; the bar is set to the
// photos. Every order's description shows its date and time in the regional formats (formats).
OrderJournal PlanOrder(const Order& order, order::PhotoList& photos, const Clock& clock, const Regional& formats,
                       Progress& progress);

} // namespace fotozam::transmission
