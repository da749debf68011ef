// An order from arbitrary customer text: the description, the order name and the e-mail are made,
// and the message data never holds a line that would end the e-mail early or a bare line break.

#include "net/MailMessage.h"
#include "transmission/OrderDescription.h"
#include "transmission/OrderMail.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A clock that always reads the same moment, so the order name and the mail's date depend only on
// the input; its 60-minute offset matches the one given to messageData.
class FixedClock : public fotozam::Clock {
public:
    fotozam::LocalDateTime now() const override { return {2026, 12, 9, 9, 5, 7, 0}; }
    int utcOffsetMinutes() const override { return 60; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> fields(7);
    std::size_t field = 0;
    // Zero bytes separate the seven fields: "a\0b" gives "a" and "b" with the rest empty, and
    // bytes after the seventh zero are dropped.
    for (std::size_t i = 0; i < size && field < fields.size(); ++i) {
        if (data[i] == 0)
            ++field;
        else
            fields[field] += static_cast<char>(data[i]);
    }
    // Only the six customer texts vary; the amounts, delivery, size and finish stay fixed.
    fotozam::transmission::OrderDetails details{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5],
                                                "5,00", "1,00", "6,00", "Poczta", "30x45", "Matowy"};
    const FixedClock clock;
    fotozam::Regional formats = fotozam::Regional::polish();
    fotozam::transmission::OrderDescription description(details, clock, formats);
    fotozam::order::PhotoRecord photo;
    photo.Nazwa = fields[6];
    photo.Ilosc = 3;
    // The seventh field serves as both the photo's name and both parts of its server place.
    const fotozam::transmission::ServerPlace place{fotozam::transmission::serverForm(fields[6]),
                                                   fotozam::transmission::serverForm(fields[6])};
    description.addLoosePhotoLine(photo, place);
    description.addFolderPhotoLine(photo, place);
    const auto name = fotozam::transmission::makeOrderName(details, clock, formats);
    const auto mail = fotozam::transmission::orderMail(details, "lab@fotolab.example", name.name, description.text());
    const std::string bytes = fotozam::net::messageData(mail, clock.now(), 60);
    // A line holding only a dot would end the SMTP data early.
    if (bytes.find("\r\n.\r\n") != std::string::npos)
        __builtin_trap();
    // Every LF must follow a CR and every CR precede an LF, so a CR as the last byte also traps.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if ((bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            __builtin_trap();
    return 0;
}
