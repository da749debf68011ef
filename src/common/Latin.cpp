/*
 * Splits UTF-8 text into characters and copies those code page 1250 has (byteOf gives a byte) and
 * malformed bytes unchanged. Every other character is gathered into runs, and each run goes to one
 * shared ICU transliterator. That transliterator is built on first use and locked for each call.
 */
#include "common/Latin.h"

#include "common/Cp1250.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace fotozam {
namespace {

// The transform is costly to make and not safe to share between threads unguarded.
std::string toLatin(std::string_view run)
{
    static std::mutex mutex;
    // When ICU cannot create the transform it stays null, and every run then comes back unchanged.
    static std::unique_ptr<icu::Transliterator> transform = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    if (!transform)
        return std::string(run);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(run.data(), static_cast<int32_t>(run.size())));
    {
        const std::lock_guard lock(mutex);
        transform->transliterate(text);
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::string latinized(std::string_view utf8)
{
    std::string out;
    std::string run;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t wellFormed = cp1250::wellFormedLength(utf8.substr(at));
        // A malformed position still moves on one byte, so the loop always ends.
        const std::size_t length = std::max<std::size_t>(wellFormed, 1);
        const std::string_view character = utf8.substr(at, length);
        // Malformed bytes are no character: they pass as they are.
        if (wellFormed == 0 || cp1250::byteOf(character)) {
            // The pending run is converted before the kept character is copied, so the output
            // keeps the input's order.
            out += toLatin(run);
            run.clear();
            out.append(character);
        } else {
            run.append(character);
        }
        at += length;
    }
    // The last run has no kept character after it to flush it, so it is converted here.
    return out + (run.empty() ? "" : toLatin(run));
}

} // namespace fotozam
