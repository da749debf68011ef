#pragma once

// The names an order uses on the FTP server. Every upload appends, so two photos under one server
// name would become one file: names are made distinct in the form the server gets them, compared
// as a Windows server compares them (without regard to letter case).

#include "common/Paths.h"
#include "order/PhotoList.h"
#include "transmission/Progress.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fotozam::transmission {

// The longest name a server's file system holds, in bytes of UTF-8, the widest form a server keeps
// names in. Every name an order sends fits it.
inline constexpr std::size_t kServerNameBytes = 255;

// The name of the order description file in the order directory.
inline constexpr std::string_view kDescriptionFileName = "Opis.Txt";

// Replaces the 18 Polish letters by plain ones (ł → l, Ż → Z, …); everything else stays.
std::string Transliterate(std::string_view text);

// The form in which a name goes to the server: each run of characters code page 1250 lacks is
// written in Latin letters (latinized); then every character still outside the code page, every
// control character and every character a Windows file system refuses in a name
// (\ / : * ? " < > |) becomes "_".
std::string serverForm(std::string_view name);

// Whether a server holds the two names as one file: equal server forms, letter case aside.
bool sameOnServer(std::string_view a, std::string_view b);

// The first of base_1.ext, base_2.ext, … (for a name without a dot: _1name, _2name, …) that no
// record of the list holds in Nazwa, as the server compares names. A candidate over 40 characters
// (or kServerNameBytes) is shortened in its base, so it keeps its "_N" and extension and is stored
// as tested.
std::string MakeUniqueName(const order::PhotoList& photos, std::string_view name);

// Gives the loose photos (they share the order directory with the description file) names that
// are distinct on the server: of loose photos that are the same on the server, every one but the
// last in list order gets the name MakeUniqueName makes at its turn, and so does any loose photo
// that is the same as "Opis.Txt". Folder photos keep their Nazwa. Shows "Sprawdzanie poprawności
// nazw" and steps the bar once per record. Takes linear time.
void CheckNames(order::PhotoList& photos, Progress& progress);

// The server directory of a source folder, before it is made distinct: every path delimiter and
// ":" of Kat becomes "_".
std::string folderDirectoryName(std::string_view kat, PathStyle style = kHostPathStyle);

// Where one photo goes: a folder directory of the order (empty: the order directory itself) and
// the name, both in server form.
struct ServerPlace {
    std::string directory;
    std::string name;
};

// The place of every record, by row, once CheckNames has run. Loose photos go under their Nazwa.
// Each source folder gets a directory of its own, named by folderDirectoryName and kept to its
// last 200 characters and kServerNameBytes (the folder's own name is at the end); its photos go
// under their local file names, a name over kServerNameBytes losing the end of its base. Directories that are the same on the server as each other, as a loose photo or as the
// description file, and photos of one directory that are the same on the server, get "_N" as
// CheckNames gives it; everything else keeps its name.
std::vector<ServerPlace> serverPlaces(const order::PhotoList& photos, PathStyle style = kHostPathStyle);

} // namespace fotozam::transmission
