/*
 * Builds an order's first journal before anything is sent. After the names are checked, each
 * record row adds its server place, its description line and its file's state, one journal photo
 * per row.
 */
#include "transmission/PlanOrder.h"

#include "common/Files.h"
#include "transmission/ServerNames.h"

namespace fotozam::transmission {

OrderJournal PlanOrder(const Order& order, order::PhotoList& photos, const Clock& clock, const Regional& formats, Progress& progress)
{
    // This runs first because CheckNames may rename loose photos, and the places and the
    // description must use the new names. It also steps the bar, so the bar is set anew after it.
    CheckNames(photos, progress);
    progress.resetBar(photos.recordCount());
    OrderDescription description(order.details, clock, formats);
    const OrderName name = makeOrderName(order.details, clock, formats);
    OrderJournal journal;
    journal.host = order.ftp.host;
    journal.port = order.ftp.port;
    journal.user = order.ftp.user;
    journal.tls = order.ftp.tls;
    journal.orderDirectory = name.name;
    journal.stem = name.stem;
    journal.firstName = order.details.firstName;
    journal.surname = order.details.surname;
    journal.email = order.details.email;
    journal.paperShape = order.paperShape;
    const std::vector<ServerPlace> places = serverPlaces(photos);
    for (int row = 0; row < photos.recordCount(); ++row) {
        const order::PhotoRecord& photo = photos.record(row);
        const ServerPlace& place = places[static_cast<std::size_t>(row)];
        // A record with no Kat is a loose photo; any other came from a folder.
        if (photo.Kat.empty())
            description.addLoosePhotoLine(photo, place);
        else
            description.addFolderPhotoLine(photo, place);
        // A file whose state cannot be read is planned with size 0 and time 0.
        const auto now = fileState(photo.Plik);
        journal.photos.push_back({.path = photo.Plik, .size = now ? now->size : 0, .modified = now ? now->modified : 0,
                                  .directory = place.directory, .name = place.name, .prints = photo.Ilosc.value_or(0), .fit = photo.fit});
    }
    journal.description = description.text();
    return journal;
}

} // namespace fotozam::transmission
