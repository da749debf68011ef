/*
 * Settles where the customer's and the laboratory's files live and keeps the customer's price list
 * current. programFolders puts the executable's folder in place of any folder left unnamed.
 * ownFolderWithoutLauncher chooses between that folder and a per-user one, using whyNotWritable's
 * trial write as the test. takeShippedPriceList compares the two lists' expiry days through
 * PriceList before copying with replaceFileAtomically.
 */
#include "order/ProgramFolders.h"

#include "common/AtomicFile.h"
#include "common/Error.h"
#include "common/Files.h"
#include "common/Paths.h"
#include "order/PriceList.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace fotozam::order {
namespace {

std::string folderOr(std::string_view named, std::string_view executablePath)
{
    // Either way the result ends in a delimiter, so file names can be appended directly.
    if (!named.empty())
        return EnsureTrailingDelimiter(named);
    return EnsureTrailingDelimiter(folderPart(executablePath));
}

std::optional<LocalDateTime> expiryOf(const std::string& path)
{
    // Only Error is caught: a file that cannot be read or names an impossible day gives no value,
    // which takeShippedPriceList treats as naming no day.
    try {
        return PriceList(path).expiry();
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

ProgramFolders programFolders(std::string_view executablePath, std::string_view own, std::string_view laboratory)
{
    return {folderOr(own, executablePath), folderOr(laboratory, executablePath)};
}

std::string ownFolderWithoutLauncher(std::string_view executablePath, std::string_view userProgramFiles)
{
    const std::string programFolder = folderPart(executablePath);
    const bool installed = fileState(programFolder + kInstalledMarkerName).has_value();
    // Returns empty, meaning the executable's folder, when no per-user folder is given, or for a
    // copy without the marker whose folder passes the trial write (which also creates the folder
    // if missing). A marked copy always goes to the per-user folder.
    if (userProgramFiles.empty() || (!installed && !whyNotWritable(programFolder)))
        return {};
    // The inner call lets "Fotozam" join as a subfolder; the outer one makes the result end in a
    // delimiter like every folder here.
    return EnsureTrailingDelimiter(EnsureTrailingDelimiter(userProgramFiles) + "Fotozam");
}

bool takeShippedPriceList(const ProgramFolders& folders)
{
    // One folder: the shipped list already is the customer's own.
    if (folders.own == folders.laboratory)
        return false;
    const std::string shipped = folders.laboratory + std::string(kPriceListName);
    const std::string own = folders.own + std::string(kPriceListName);
    std::ifstream input(pathOf(shipped), std::ios::binary);
    if (!input)
        return false;
    // Only looked at, not held open: Windows cannot replace a file that is open.
    if (fileState(own)) {
        const std::optional<LocalDateTime> ownExpiry = expiryOf(own);
        const std::optional<LocalDateTime> shippedExpiry = expiryOf(shipped);
        // The own list is kept when it names a day and the shipped one names none or no later day,
        // so equal days keep the own. An own day earlier than the shipped one leads to the copy.
        if (ownExpiry && (!shippedExpiry || !(*ownExpiry < *shippedExpiry)))
            return false;
    }
    // The bytes are read whole only after the decision and written in one replacement; the return
    // reports whether that write took.
    const std::string bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    return replaceFileAtomically(own, bytes);
}

std::optional<std::string> whyNotWritable(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(pathOf(folder), error);
    if (error)
        return error.message();
    // Permissions alone do not tell: a read-only file system, a full disk or another owner's folder
    // refuse the write itself.
    const std::filesystem::path trial = pathOf(folder) / ".fotozam-zapis-proba";
    std::ofstream file(trial, std::ios::binary | std::ios::trunc);
    const bool written = file && (file << "ok").flush();
    // errno is taken right after the write and flush, before close and remove can overwrite it.
    const int cause = errno;
    file.close();
    // A failed removal only fills error and is ignored; the answer rests on the write alone.
    std::filesystem::remove(trial, error);
    if (!written)
        return std::generic_category().message(cause);
    return std::nullopt;
}

} // namespace fotozam::order
