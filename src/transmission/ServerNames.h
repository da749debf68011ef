#pragma once

// The names an order uses on the FTP server: the customer's names in plain ASCII for the order
// directory, distinct names for the loose photos (they share one directory), and the sub-directory
// name of a source folder.

#include "common/Paths.h"
#include "orderform/PhotoList.h"
#include "transmission/Progress.h"

#include <string>
#include <string_view>

namespace fotozam::transmission {

// Replaces the 18 Polish letters by plain ones (ł → l, Ż → Z, …); everything else stays.
std::string Transliterate(std::string_view text);

// The first of base_1.ext, base_2.ext, … (for a name without a dot: _1name, _2name, …) that no
// record of the list holds in Nazwa. A candidate over 40 characters is shortened in its base, so it
// keeps its "_N" and extension and is stored as tested.
std::string MakeUniqueName(const orderform::PhotoList& photos, std::string_view name);

// Gives the loose photos distinct names: of loose photos with equal names, every one but the last
// in list order gets the name MakeUniqueName makes at its turn, and so does any loose photo named
// like the order description file ("Opis.Txt", in any letter case). Folder photos keep their names.
// Shows "Sprawdzanie poprawności nazw" and steps the bar once per record. Takes linear time.
void CheckNames(orderform::PhotoList& photos, Progress& progress);

// The server directory of a source folder: every path delimiter and ":" of Kat becomes "_".
std::string folderDirectoryName(std::string_view kat, PathStyle style = kHostPathStyle);

} // namespace fotozam::transmission
