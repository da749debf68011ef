/*
 * Compares the form's photo list with a kept journal, words the two questions shown about an
 * unfinished order, and sets a declined order aside. Setting aside renames the journal to its
 * record beside it first and only then removes the JPEG copies, so a rename that fails throws and
 * leaves both the journal and the copies where they were.
 */
#include "transmission/LeftOrder.h"

#include "common/Error.h"
#include "common/Files.h"
#include "common/Paths.h"
#include "transmission/JpegCopies.h"

#include <filesystem>
#include <system_error>

namespace fotozam::transmission {

bool formDiffersFromLeftOrder(const OrderJournal& journal, const order::PhotoList& photos)
{
    // A form with no records holds no order, so it never differs, whatever the journal kept.
    if (photos.recordCount() == 0)
        return false;
    // Another number of photos differs without any row being looked at.
    if (static_cast<std::size_t>(photos.recordCount()) != journal.photos.size())
        return true;
    // Rows are compared by position, so the same files in another order differ. Prints count only
    // where the journal kept a nonzero number: a journal with prints 0 and a form with 3 do not
    // differ. Fits count only when the journal has a paper shape.
    for (int row = 0; row < photos.recordCount(); ++row) {
        const order::PhotoRecord& record = photos.record(row);
        const JournalPhoto& kept = journal.photos[static_cast<std::size_t>(row)];
        // The fit counts as part of the photo: another fit sends other bytes.
        if (record.Plik != kept.path || (kept.prints != 0 && record.Ilosc.value_or(0) != kept.prints)
            || (!journal.paperShape.empty() && record.fit != kept.fit))
            return true;
    }
    return false;
}

std::string finishLeftOrderQuestion(const OrderJournal& journal, bool formDiffers)
{
    return "Poprzednie zamówienie " + journal.orderDirectory + " nie zostało wysłane do końca (wysłano "
           + std::to_string(journal.photosSent()) + " z " + std::to_string(journal.photos.size())
           + " zdjęć). Dokończyć wysyłanie teraz? Zostanie dokończone takie, jakie było: z tymi samymi zdjęciami "
             "i liczbami odbitek."
           + (formDiffers ? " Zamówienie w formularzu jest inne: po dokończeniu poprzedniego trzeba je wysłać osobno."
                          : "");
}

std::string removeLeftOrderQuestion(const OrderJournal& journal)
{
    return "Usunąć z serwera to, co zostało już wysłane z zamówienia " + journal.orderDirectory
           + "? Jeśli nie, zostanie ono na serwerze, a program nie będzie już proponował jego dokończenia.";
}

std::string setAsideJournalPath(const std::string& journalPath, const OrderJournal& journal)
{
    // For example a journal "x.dat" of the order "D" gets "x.dat.D.odlozone", so each declined
    // order has its own record.
    return journalPath + "." + journal.orderDirectory + ".odlozone";
}

void setDeclinedOrderAside(const std::string& journalPath, const OrderJournal& journal)
{
    std::error_code error;
    std::filesystem::rename(pathOf(journalPath), pathOf(setAsideJournalPath(journalPath, journal)), error);
    if (error)
        throw Error("Cannot set the unfinished order aside: " + journalPath + ": " + error.message());
    // Every copy in the journal's folder goes, of any order; this runs only once the rename
    // succeeded.
    removeJpegCopies(folderPart(journalPath));
}

} // namespace fotozam::transmission
