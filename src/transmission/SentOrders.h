#pragma once

// The orders whose mail went, recorded beside the program (".wyslane-zamowienia"): a journal that
// comes back after its order went (restored from a backup, a copied folder) must not be finished
// again, or the laboratory gets a second mail and photos twice. The last kKept orders are kept.

#include "transmission/OrderJournal.h"

#include <string>

namespace fotozam::transmission {

inline constexpr std::string_view kSentOrdersName = ".wyslane-zamowienia";
inline constexpr std::size_t kKeptSentOrders = 200;

// Adds the journal's order (its server, account and order directory); false when the record cannot
// be written. programDir ends in the delimiter.
bool recordSentOrder(const std::string& programDir, const OrderJournal& journal);

// Whether the journal's order is among those recorded as sent.
bool wasSent(const std::string& programDir, const OrderJournal& journal);

} // namespace fotozam::transmission
