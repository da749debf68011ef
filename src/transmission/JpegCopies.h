#pragma once

// The JPEGs an order sends in place of its phone photos (HEIC, PNG, WebP) and of the photos fitted
// to the paper (cut to their frame, or laid on white), made before the first byte goes, in the
// customer's folder beside the order's journal. Each stays until the order has gone or is given up,
// so that an order continued after a break or a restart continues the very bytes it began with. The
// customer's photos are only read.

#include "order/PaperFit.h"
#include "transmission/OrderJournal.h"
#include "transmission/Progress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fotozam::transmission {

// The copy of the photo numbered number (from 1): folder + ".fotozam-jpeg-<stem>-<number>.jpg" (the
// order's stem, its date and time: a customer's long name would make the name too long), a name the
// customer's own files never have.
std::string jpegCopyPath(const std::string& folder, const std::string& stem, int number);

// Removes every copy in folder, of any order; nothing else.
void removeJpegCopies(const std::string& folder);

class JpegCopies {
public:
    JpegCopies(std::string folder, const OrderJournal& journal);

    // Makes the copy of every photo still to go that is sent as a copy and has none yet, or whose
    // photo changed since the order began; several at once, one for each processor. The status line
    // says so and the bar steps once a photo; the wait hook is called as a connection's wait calls it
    // (a stop throws from there once the copies under way are made). False after showing the failure
    // of a photo that cannot be read as a photo.
    bool prepare(Progress& progress);

    // The file whose bytes go for the photo numbered number: its copy, or the photo itself.
    std::string source(int number) const;
    // The bytes that go for the photo: its copy's size, or the journal's size of the photo.
    std::uint64_t sourceSize(int number) const;
    // Whether this run made the photo's copy: what an earlier run left of it on the server may be
    // of other bytes.
    bool madeNow(int number) const;

private:
    const std::string folder_;
    const OrderJournal& journal_;
    std::vector<bool> madeNow_;
    std::vector<bool> copied_;  // converted or fitted, by the photo's bytes when the copies were set out
    std::vector<std::optional<order::PaperLayout>> layouts_;  // none: as it is, or converted whole
};

} // namespace fotozam::transmission
