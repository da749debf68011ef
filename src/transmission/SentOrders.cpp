/*
 * Keeps the record of sent orders as one text line per order, read whole and rewritten whole.
 */
#include "transmission/SentOrders.h"

#include "common/AtomicFile.h"
#include "common/Files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace fotozam::transmission {
namespace {

// One line an order; the fields hold no line break (the journal refuses them).
std::string lineOf(const OrderJournal& journal)
{
    // Two journals with the same server, port, account and order directory give the same line,
    // whatever their photos.
    return journal.host + "\t" + std::to_string(journal.port) + "\t" + journal.user + "\t" + journal.orderDirectory;
}

std::vector<std::string> recorded(const std::string& programDir)
{
    // A missing or unreadable record reads as no lines.
    std::vector<std::string> lines;
    std::ifstream file(pathOf(programDir + std::string(kSentOrdersName)), std::ios::binary);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

bool recordSentOrder(const std::string& programDir, const OrderJournal& journal)
{
    std::vector<std::string> lines = recorded(programDir);
    lines.push_back(lineOf(journal));
    // Only the newest kKeptSentOrders lines stay: with 200 recorded, the new line makes 201 and
    // the oldest one goes. An order recorded twice takes two lines.
    const auto kept = lines.size() > kKeptSentOrders ? lines.end() - static_cast<std::ptrdiff_t>(kKeptSentOrders) : lines.begin();
    std::string text;
    for (auto line = kept; line != lines.end(); ++line)
        text += *line + "\n";
    return replaceFileAtomically(programDir + std::string(kSentOrdersName), text);
}

bool wasSent(const std::string& programDir, const OrderJournal& journal)
{
    const std::vector<std::string> lines = recorded(programDir);
    return std::find(lines.begin(), lines.end(), lineOf(journal)) != lines.end();
}

} // namespace fotozam::transmission
