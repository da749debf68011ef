#pragma once

// Replacing a file as a whole: the new content goes into a temporary file beside it, which then
// takes the old file's place in one step. A crash or a full disk leaves the old file whole.

#include <string>
#include <string_view>
#include <system_error>

namespace fotozam {

// Writes bytes to path atomically, keeping an existing file's permissions (a new file is readable
// by its owner only) and writing through a symbolic link to its target. The temporary file is
// ".<name>.fotozam-tmp-XXXXXX" beside the target; such files that killed writers left in that folder,
// of any target, are removed first, and no other file is touched. Returns false, leaving everything
// as it was, when the file is read-only (no write permission, whoever the user) or cannot be
// written; failure, when given, then holds the system's reason where it gave one.
[[nodiscard]] bool replaceFileAtomically(const std::string& path, std::string_view bytes, std::error_code* failure = nullptr);

// Why a file could not be written, for a failure's details: "Brak miejsca na dysku: <folder>" for a
// full disk (the customer can act on it), else the path and the system's reason.
std::string writeFailureText(const std::string& path, std::error_code failure);

} // namespace fotozam
