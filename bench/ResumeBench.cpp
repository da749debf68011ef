// What a broken connection costs an order: 200 photos of 4 MiB sent to the local laboratory, once
// whole and once through a relay that cuts the control connection five times, each cut inside a
// photo. The bytes the loopback carried (the kernel's count, /proc/net/dev) beyond what it carried
// for the whole order are what the cuts cost; the retry pauses are left out (1 ms each). Prints the summary lines of `make bench`.

#include "support/CuttingProxy.h"
#include "support/ExampleOrder.h"
#include "support/FixedClock.h"
#include "support/LocalLab.h"
#include "support/RecordingProgress.h"
#include "support/TempFolder.h"
#include "transmission/UploadSequence.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace fotozam;
using namespace std::chrono_literals;

constexpr int kPhotos = 200;
constexpr std::uint64_t kPhotoSize = 4 << 20;
constexpr int kRounds = 3;

// The bytes the loopback interface has carried: the order's photos, commands and replies, and its
// mail, both ways.
std::uint64_t bytesCarried()
{
    std::ifstream dev("/proc/net/dev");
    std::string line;
    while (std::getline(dev, line)) {
        std::istringstream fields(line);
        std::string name;
        std::uint64_t received = 0, ignored = 0, sent = 0;
        fields >> name >> received;
        for (int i = 0; i < 7; ++i)
            fields >> ignored;
        fields >> sent;
        if (name == "lo:")
            return sent;
    }
    return 0;
}

struct Run {
    double seconds;
    std::uint64_t carried;
};

// One order of the photos to ftpPort; what it took.
Run sendOrder(const std::vector<std::string>& files, int ftpPort, int smtpPort, const std::string& programFolder)
{
    transmission::Order order = test::exampleOrder(ftpPort, smtpPort, programFolder, 10s);
    order::PhotoList photos;
    for (const std::string& file : files) {
        photos.append();
        photos.setPlik(file);
        photos.setNazwa(std::filesystem::path(file).filename().string());
        photos.setIlosc(1);
        photos.post();
    }
    const test::FixedClock clock({2026, 12, 9, 9, 5, 7, 0});
    Regional formats = Regional::polish();
    test::RecordingProgress progress;
    const std::uint64_t before = bytesCarried();
    const auto start = std::chrono::steady_clock::now();
    const bool sent = transmission::SendOrder(order, photos, clock, formats, progress);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!sent) {
        std::fprintf(stderr, "the order failed: %s\n", progress.failures().empty() ? "" : progress.details.back().c_str());
        std::exit(1);
    }
    return {seconds, bytesCarried() - before};
}

} // namespace

int main()
{
    test::TempFolder folder;
    std::vector<std::string> files;
    std::mt19937_64 random(7);
    for (int i = 0; i < kPhotos; ++i) {
        std::string bytes(kPhotoSize, '\0');
        for (auto& byte : bytes)
            byte = static_cast<char>(random());
        files.push_back(folder.file("photo" + std::to_string(i) + ".jpg"));
        test::writeFile(files.back(), bytes);
    }
    const std::uint64_t orderSize = kPhotos * kPhotoSize;

    double uncut = 1e9, cut = 1e9;
    double extra = 0;
    for (int round = 0; round < kRounds; ++round) {
        Run whole{};
        {
            test::LocalLab lab({"--only", "ftp", "--only", "smtp"});
            whole = sendOrder(files, lab.ftpPort(), lab.smtpPort(), folder.path() + "/");
            uncut = std::min(uncut, whole.seconds);
        }
        test::LocalLab lab({"--only", "ftp", "--only", "smtp"});
        // Inside photos 20, 60, 100, 140 and 180 (their preliminary replies, counted with the resumed ones).
        test::CuttingProxy proxy(lab.ftpPort(), {{20, "1", 5ms}, {61, "1", 5ms}, {102, "1", 5ms}, {143, "1", 5ms}, {184, "1", 5ms}});
        const Run broken = sendOrder(files, proxy.port(), lab.smtpPort(), folder.path() + "/");
        if (proxy.cutsMade() != 5) {
            std::fprintf(stderr, "only %d cuts were made\n", proxy.cutsMade());
            return 1;
        }
        cut = std::min(cut, broken.seconds - 5 * 0.001);
        // Beyond what the whole order wrote (its commands, its journal, its mail): what the cuts cost.
        extra += (static_cast<double>(broken.carried) - static_cast<double>(whole.carried)) / static_cast<double>(orderSize) / kRounds;
        std::printf("round %d: whole %.2f s (%llu bytes carried), cut five times %.2f s (%llu bytes carried)\n", round,
                    whole.seconds, static_cast<unsigned long long>(whole.carried), broken.seconds,
                    static_cast<unsigned long long>(broken.carried));
    }
    std::printf("\nSummary\n");
    // The mean over the rounds: other traffic on the loopback makes single rounds differ by some 100 kB.
    std::printf("resume-extra-bytes: %.4f (goal: <= 0.01)\n", std::max(0.0, extra));
    std::printf("resume-time-vs-uncut: %.2f (goal: <= 1.1)\n", cut / uncut);
    return 0;
}
