#pragma once

// Where the program's files lie. A portable copy keeps them all beside its executable. An installed
// program runs from a system folder its users cannot write, so its launcher names two folders: the
// customer's own (Ust.ini, the price list, the order descriptions, the unfinished order) and the
// laboratory's (fsrv.ini, certyfikat.pem, the price list the laboratory ships), read at every start.

#include <optional>
#include <string>
#include <string_view>

namespace fotozam::order {

inline constexpr const char* kOwnFolderVariable = "FOTOZAM_HOME";
inline constexpr const char* kLaboratoryFolderVariable = "FOTOZAM_LABORATORY";

struct ProgramFolders {
    std::string own;         // ends in the delimiter
    std::string laboratory;  // ends in the delimiter
};

// The folders the launcher named; each one left empty is the executable's.
ProgramFolders programFolders(std::string_view executablePath, std::string_view own, std::string_view laboratory);

// Laid beside the executable by the Windows installer: the copy is installed, and keeps no customer's
// files in its folder even when it can write there (started by the installer with its rights).
inline constexpr const char* kInstalledMarkerName = "zainstalowany.txt";

// The customer's folder of a copy no launcher starts, given the system's per-user folder for
// programs' files (userProgramFilesFolder): none, so the executable's, when that can be written and
// holds no installer's marker (a portable copy); else "Fotozam" in the per-user folder, as on Windows
// for an installed copy. None when the system gives no such folder.
std::string ownFolderWithoutLauncher(std::string_view executablePath, std::string_view userProgramFiles);

// Copies the laboratory's price list into the customer's folder when the customer has none, or when
// the laboratory's runs to a later day than the customer's (or the customer's names no day): a
// newer list that comes with the program reaches everybody, a newer one downloaded stays. Nothing
// happens when both are one folder or the laboratory ships no list; a copy that cannot be written
// leaves the customer's list as it was. Returns whether the list was copied.
bool takeShippedPriceList(const ProgramFolders& folders);

// Why the program cannot keep files in folder (made first when it is missing): the system's
// message, or none when a file can be written there. A file written to try is removed.
std::optional<std::string> whyNotWritable(const std::string& folder);

} // namespace fotozam::order
