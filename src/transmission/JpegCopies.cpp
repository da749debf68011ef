#include "transmission/JpegCopies.h"

#include "common/AtomicFile.h"
#include "common/Error.h"
#include "common/Files.h"
#include "common/FolderSearch.h"
#include "common/SystemMemory.h"
#include "net/TcpConnection.h"
#include "order/PaperFit.h"
#include "order/PhotoConversion.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

namespace fotozam::transmission {
namespace {

constexpr std::string_view kCopyMark = ".fotozam-jpeg-";

// The memory the conversions under way may take together: a photo that does not fit beside them
// waits for one to end, and one larger than all of it goes alone.
class ConversionBudget {
public:
    explicit ConversionBudget(std::uint64_t bytes) : bytes_(bytes) {}

    // Waits until share fits (or nothing else runs, or stopping); whether it was granted.
    bool take(std::uint64_t share, const std::atomic<bool>& stopping)
    {
        std::unique_lock lock(mutex_);
        // Woken by a release; the stop is looked at now and then, as nothing releases for it.
        while (!stopping && taken_ > 0 && taken_ + share > bytes_)
            freed_.wait_for(lock, std::chrono::milliseconds(50));
        if (stopping)
            return false;
        taken_ += share;
        return true;
    }

    void give(std::uint64_t share)
    {
        {
            const std::lock_guard lock(mutex_);
            taken_ -= share;
        }
        freed_.notify_all();
    }

private:
    const std::uint64_t bytes_;
    std::uint64_t taken_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
};

// A quarter of the machine's memory, at most 1 GiB: an 8 GiB laptop keeps room for the rest.
std::uint64_t conversionBudget()
{
    constexpr std::uint64_t kMost = std::uint64_t{1} << 30;
    const std::uint64_t machine = physicalMemory();
    return machine == 0 ? kMost : std::min(kMost, machine / 4);
}

} // namespace

std::string jpegCopyPath(const std::string& folder, const std::string& stem, int number)
{
    return folder + std::string(kCopyMark) + stem + "-" + std::to_string(number) + ".jpg";
}

void removeJpegCopies(const std::string& folder)
{
    for (const std::string& name : findFiles(folder, std::string(kCopyMark) + "*.jpg")) {
        std::error_code ignored;
        std::filesystem::remove(pathOf(folder + name), ignored);
    }
}

JpegCopies::JpegCopies(std::string folder, const OrderJournal& journal)
    : folder_(std::move(folder)), journal_(journal), madeNow_(journal.photos.size())
{
    const std::optional<order::PrintSize> paper = order::parsePrintSize(journal.paperShape);
    for (const JournalPhoto& photo : journal.photos) {
        std::optional<order::PaperLayout> layout;
        // A photo whose pixels cannot be read (a TIFF, a damaged file) goes as it is.
        if (const std::optional<order::PixelSize> size = paper ? order::photoPixelSize(photo.path) : std::nullopt) {
            layout = order::paperLayout(*size, *paper, photo.fit);
            if (layout->kind == order::PaperLayout::Kind::AsItIs)
                layout.reset();
        }
        copied_.push_back(layout || order::convertedToJpeg(photo.path));
        layouts_.push_back(std::move(layout));
    }
}

bool JpegCopies::prepare(Progress& progress)
{
    std::vector<int> toMake;
    for (std::size_t i = 0; i < journal_.photos.size(); ++i) {
        const JournalPhoto& photo = journal_.photos[i];
        const int number = static_cast<int>(i) + 1;
        std::error_code error;
        if (!photo.sent && copied_[i]
            && (!std::filesystem::is_regular_file(pathOf(source(number)), error) || !unchangedSinceBegun(photo)))
            toMake.push_back(number);
    }
    if (toMake.empty())
        return true;
    progress.status("Przygotowuję zdjęcia do wysłania");
    progress.resetBar(static_cast<int>(toMake.size()));

    std::atomic<std::size_t> next = 0;
    std::atomic<std::size_t> made = 0;
    std::atomic<bool> stopping = false;
    std::mutex failureGuard;
    std::optional<std::pair<std::string, std::string>> failure;  // the photo and why
    ConversionBudget budget(conversionBudget());
    const auto makeCopies = [&] {
        for (std::size_t at; !stopping && (at = next++) < toMake.size();) {
            const int number = toMake[at];
            const std::string& path = journal_.photos[static_cast<std::size_t>(number) - 1].path;
            // A photo whose size cannot be read goes alone; its conversion says what is wrong with it.
            const std::uint64_t share = order::conversionMemory(path).value_or(std::numeric_limits<std::uint64_t>::max() / 2);
            if (!budget.take(share, stopping))
                break;
            try {
                const struct Given {
                    ConversionBudget& budget;
                    std::uint64_t share;
                    ~Given() { budget.give(share); }
                } given{budget, share};
                const std::optional<order::PaperLayout>& layout = layouts_[static_cast<std::size_t>(number) - 1];
                const std::string jpeg = layout ? order::paperJpeg(path, *layout) : order::jpegFromPhoto(path);
                if (std::error_code failure; !replaceFileAtomically(source(number), jpeg, &failure))
                    throw Error(writeFailureText(source(number), failure));
            } catch (const std::exception& error) {
                const std::lock_guard lock(failureGuard);
                if (!failure)
                    failure.emplace(path, error.what());
                stopping = true;
            }
            ++made;
        }
    };
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::jthread> workers;
    // However this thread leaves (a stop from its wait hook), the copies under way end first.
    struct StopAndJoin {
        std::atomic<bool>& stopping;
        std::vector<std::jthread>& workers;
        ~StopAndJoin()
        {
            stopping = true;
            workers.clear();
        }
    } stopAndJoin{stopping, workers};
    for (unsigned i = 0; i < std::min<std::size_t>(processors, toMake.size()); ++i)
        workers.emplace_back(makeCopies);
    for (std::size_t shown = 0; shown < toMake.size() && !stopping;) {
        net::pauseLikeAWait(std::chrono::milliseconds(20));
        for (const std::size_t now = made; shown < now; ++shown)
            progress.stepBar();
    }
    workers.clear();
    if (failure) {
        progress.failure("Nie udało się przygotować zdjęcia do wysłania.", "Plik: " + failure->first + "\n" + failure->second);
        return false;
    }
    for (const int number : toMake)
        madeNow_[static_cast<std::size_t>(number) - 1] = true;
    return true;
}

std::string JpegCopies::source(int number) const
{
    const JournalPhoto& photo = journal_.photos[static_cast<std::size_t>(number) - 1];
    return copied_[static_cast<std::size_t>(number) - 1] ? jpegCopyPath(folder_, journal_.stem, number) : photo.path;
}

std::uint64_t JpegCopies::sourceSize(int number) const
{
    const JournalPhoto& photo = journal_.photos[static_cast<std::size_t>(number) - 1];
    if (!copied_[static_cast<std::size_t>(number) - 1])
        return photo.size;
    const std::optional<FileState> copy = fileState(source(number));
    return copy ? copy->size : 0;
}

bool JpegCopies::madeNow(int number) const
{
    return madeNow_[static_cast<std::size_t>(number) - 1];
}

} // namespace fotozam::transmission
