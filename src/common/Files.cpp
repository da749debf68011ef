#include "common/Files.h"

#include "common/Cp1250.h"

namespace fotozam {
namespace {

// Each byte of malformed UTF-8 as U+FFFD.
std::u8string wellFormed(std::string_view utf8)
{
    std::u8string out;
    while (!utf8.empty()) {
        const std::size_t length = cp1250::wellFormedLength(utf8);
        if (length == 0)
            out += u8"\uFFFD";
        else
            out.append(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(length));
        utf8.remove_prefix(length == 0 ? 1 : length);
    }
    return out;
}

} // namespace

// The library takes UTF-8 as what it is only when it comes as char8_t. Where the system names files
// in UTF-16 (Windows), a name that is no UTF-8 cannot be converted, and names no file: it becomes a
// name of U+FFFD in those places instead of an exception. POSIX takes any bytes as they are.
std::filesystem::path pathOf(std::string_view utf8)
{
    try {
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    } catch (const std::exception&) {
        return std::filesystem::path(wellFormed(utf8));
    }
}

std::string utf8Of(const std::filesystem::path& path)
{
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::string wholeFile(const std::string& path)
{
    FileForReading file(path);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(file.opened().size));
    char buffer[1 << 16];
    while (const std::size_t read = file.read(buffer, sizeof buffer))
        bytes.append(buffer, read);
    return bytes;
}

} // namespace fotozam
