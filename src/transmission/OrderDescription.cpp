/*
 * Builds the order description as a list of items, twenty header items from the customer's details
 * followed by one item per photo, which text() joins with CR LF. The photo lines pad the quantity
 * and name to fixed widths by character count, so letters of several UTF-8 bytes still line up.
 * The order name is made from the clock read twice in formats switched for it alone, then
 * transliterated, spaced with "_" and cut to the server's byte limit.
 */
#include "transmission/OrderDescription.h"

#include "common/DateTimeFormat.h"
#include "common/Latin.h"
#include "common/Text.h"
#include "transmission/ServerNames.h"

#include <algorithm>
#include <cstdint>

namespace fotozam::transmission {
namespace {

constexpr const char* kRule = "---------------------";

// A text box's text as the description holds it: its lines joined by CR LF.
std::string withCrLf(std::string_view text)
{
    // Each LF becomes CR LF and each CR is dropped: "a\r\nb" and "a\nb" both give "a\r\nb", and a
    // lone CR joins its two lines.
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += "\r\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

std::string quantityOf(const order::PhotoRecord& photo)
{
    return photo.text(order::PhotoField::Ilosc);
}

} // namespace

std::string PadLeft(std::string_view text, std::size_t width)
{
    // Width is counted in characters, not bytes: "12" at width 4 gives "  12", and a text of width
    // or more gets no spaces.
    const std::size_t length = characterCount(text);
    return std::string(length < width ? width - length : 0, ' ') + std::string(text);
}

std::string PadRight(std::string_view text, std::size_t width)
{
    const std::size_t length = characterCount(text);
    return std::string(text) + std::string(length < width ? width - length : 0, ' ');
}

OrderDescription::OrderDescription(const OrderDetails& details, const Clock& clock, const Regional& formats)
{
    items_.push_back("Data: " + formatDateTime(formats.shortDateFormat, clock.now(), formats));
    items_.push_back("Godz: " + formatDateTime(formats.longTimeFormat, clock.now(), formats));
    items_.push_back("Imię: " + details.firstName);
    items_.push_back("Nazwisko: " + details.surname);
    items_.push_back("Adres: ");
    // The address is one item however many lines it has; its own breaks are CR LF, and text() adds
    // the item's final CR LF.
    items_.push_back(withCrLf(details.address));
    items_.push_back("");
    items_.push_back("Mail: " + details.email);
    items_.push_back("Tel: " + details.phone);
    items_.push_back("Uwagi: ");
    items_.push_back(withCrLf(details.remarks));
    items_.push_back(kRule);
    items_.push_back("CenaP: " + details.shippingPrice);
    items_.push_back("CenaZ: " + details.photosPrice);
    items_.push_back("CenaR: " + details.totalPrice);
    items_.push_back(kRule);
    items_.push_back("Odbiór: " + details.pickup);
    items_.push_back("Rozmiar: " + details.printSize);
    items_.push_back("Papier: " + details.paper);
    items_.push_back(kRule);
}

void OrderDescription::addFolderPhotoLine(const order::PhotoRecord& photo, const ServerPlace& place)
{
    // Quantity "2" gives "Sztuk:    2 Plik: " and the name padded to 40 characters, so the
    // "Katalog:" column lines up for names of up to 40 characters.
    items_.push_back("Sztuk: " + PadLeft(quantityOf(photo), 4) + " Plik: " + PadRight(place.name, 40) + " Katalog: "
                     + place.directory);
}

void OrderDescription::addLoosePhotoLine(const order::PhotoRecord& photo, const ServerPlace& place)
{
    items_.push_back("Sztuk: " + PadLeft(quantityOf(photo), 4) + " Plik: " + place.name);
}

std::string OrderDescription::text() const
{
    std::string text;
    // Every item, the last included, ends in CR LF, so the text always ends in a line break.
    for (const std::string& item : items_)
        text += item + "\r\n";
    return text;
}

OrderName makeOrderName(const OrderDetails& details, const Clock& clock, const Regional& formats)
{
    // Switched for the name only: a switch that stayed gave every later order's description the
    // name's date and time.
    Regional switched = formats;
    // With "_" as both separators the stem comes out as "2026_12_09_09_05_07", as the header's
    // example shows.
    switched.dateSeparator = "_";
    switched.shortDateFormat = "yyyy/mm/dd";
    switched.timeSeparator = "_";
    switched.shortTimeFormat = "hh/mm/ss";
    OrderName order;
    const std::string date = formatDateTime(switched.shortDateFormat, clock.now(), switched);
    const std::string time = formatDateTime(switched.shortTimeFormat, clock.now(), switched);
    order.stem = date + "_" + time;
    order.name = order.stem + "_" + Transliterate(latinized(details.firstName)) + "_" + Transliterate(latinized(details.surname));
    // Spaces become "_" after transliteration and before the server form, so a two-word surname
    // stays one name.
    std::replace(order.name.begin(), order.name.end(), ' ', '_');
    // The cut goes by kServerNameBytes from the end, so the surname loses its end first and the
    // date and time stay whole.
    order.name = leftCharacters(serverForm(order.name), SIZE_MAX, kServerNameBytes);
    return order;
}

} // namespace fotozam::transmission
