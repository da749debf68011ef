#pragma once

// The order description (a short text about the order: the customer's data, the prices, the
// choices, one line per photo) and the order name that names the order's directory and the e-mail.

#include "common/Clock.h"
#include "common/Regional.h"
#include "order/PhotoList.h"
#include "transmission/ServerNames.h"

#include <string>
#include <string_view>
#include <vector>

namespace fotozam::transmission {

// What the description tells of the customer and the order; texts as the form holds them, multi-line
// ones with "\n" between lines.
struct OrderDetails {
    std::string firstName;
    std::string surname;
    std::string address;
    std::string email;
    std::string phone;
    std::string remarks;
    std::string shippingPrice;  // the captions the totals show
    std::string photosPrice;
    std::string totalPrice;
    std::string pickup;
    std::string printSize;
    std::string paper;
};

// The text padded with spaces in front (PadLeft) or behind (PadRight) to width characters; a longer
// text comes back whole.
std::string PadLeft(std::string_view text, std::size_t width);
std::string PadRight(std::string_view text, std::size_t width);

class OrderDescription {
public:
    // The twenty header items: date and time (read from the clock one after the other, written in
    // the formats as they stand), the customer, the prices, the choices, three rules of hyphens.
    OrderDescription(const OrderDetails& details, const Clock& clock, const Regional& formats);

    // One line per photo, naming it as it was sent (place, from serverPlaces).
    void addFolderPhotoLine(const order::PhotoRecord& photo, const ServerPlace& place);
    void addLoosePhotoLine(const order::PhotoRecord& photo, const ServerPlace& place);

    // Every item followed by CR LF; a multi-line item keeps its own CR LF breaks. UTF-8.
    std::string text() const;

private:
    std::vector<std::string> items_;
};

struct OrderName {
    std::string stem;  // date "_" time, in the name's formats: "2026_12_09_09_05_07"
    // stem "_" first name "_" surname, in Latin letters, transliterated, spaces as "_", in server
    // form; the end of the names is cut where the whole would pass kServerNameBytes
    std::string name;
};

// Reads the clock twice to make the name, in formats switched for it alone (date and time separators
// "_", short date "yyyy/mm/dd", short time "hh/mm/ss"); the formats given stay as they are.
OrderName makeOrderName(const OrderDetails& details, const Clock& clock, const Regional& formats);

} // namespace fotozam::transmission
