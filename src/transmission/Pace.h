#pragma once

// The line under the progress bar while the photos go: which photo, how fast, how long still.

#include "transmission/Progress.h"

#include <string>

namespace fotozam::transmission {

// "Zdjęcie 3 z 20 · 4,2 MB/s · pozostało ok. 3 min". Without a speed (0: not known yet) only the
// photo; while the order waits to connect again, the photo and that it waits. Speeds below 1 MB/s in KB/s; time left rounded up to 5 s under a minute, to minutes under
// an hour, then hours and minutes.
std::string paceText(const OrderBytes& bytes, double bytesPerSecond);

} // namespace fotozam::transmission
