#include "common/AtomicFile.h"

#include "common/AtomicFilePlatform.h"
#include "common/Files.h"
#include "common/Paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace fotozam {
namespace {

// The mark in every temporary file's name: ".<target's name>.fotozam-tmp-XXXXXX", a name no person
// would give a file, so the clean-up never takes a customer's "Ust.ini.backup" for one of ours.
constexpr std::string_view kTemporaryMark = ".fotozam-tmp-";

bool isOurTemporary(const std::string& name)
{
    const auto mark = name.rfind(kTemporaryMark);
    return name.size() > 1 && name[0] == '.' && mark != std::string::npos && mark > 1
           && name.size() == mark + kTemporaryMark.size() + 6
           && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(mark + kTemporaryMark.size()), name.end(),
                          [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Removes what killed writers left in folder: our temporary files, of any target (a description
// copy's name is new with every order), that no living writer holds.
void removeStaleTemporaries(const std::filesystem::path& folder)
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (isOurTemporary(utf8Of(it->path().filename())))
            atomic_file::removeIfAbandoned(it->path());
}

} // namespace

bool replaceFileAtomically(const std::string& path, std::string_view bytes, std::error_code* failure)
{
    std::error_code ignored;
    const std::filesystem::path given = pathOf(path);
    const std::filesystem::path target = std::filesystem::is_symlink(given, ignored) ? std::filesystem::canonical(given, ignored) : given;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    removeStaleTemporaries(folder);
    std::error_code reason;
    const bool written = atomic_file::writeAndReplace(
        target, folder / pathOf("." + utf8Of(target.filename()) + std::string(kTemporaryMark)), bytes, reason);
    if (failure)
        *failure = reason;
    return written;
}

std::string writeFailureText(const std::string& path, std::error_code failure)
{
    if (failure == std::errc::no_space_on_device)
        return "Brak miejsca na dysku: " + folderPart(path);
    return "Cannot write file " + path + (failure ? ": " + failure.message() : "");
}

} // namespace fotozam
