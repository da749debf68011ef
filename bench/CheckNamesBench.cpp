// Giving distinct server names to many loose photos that share one name: the check must stay
// linear however many there are.

#include "transmission/ServerNames.h"

#include "support/RecordingProgress.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

using namespace fotozam;

// Each record shares the name "IMG_0001.JPG" but has its own path, for example
// "/photos/7/IMG_0001.JPG" for i = 7, so every name collides.
order::PhotoList equalNames(int count)
{
    order::PhotoList photos;
    for (int i = 0; i < count; ++i) {
        photos.append();
        photos.setPlik("/photos/" + std::to_string(i) + "/IMG_0001.JPG");
        photos.setNazwa("IMG_0001.JPG");
        photos.setIlosc(1);
        photos.post();
    }
    return photos;
}

void CheckNamesOfEqualNames(benchmark::State& state)
{
    for (auto _ : state) {
        // Building the list and the progress is paused, so only CheckNames is timed.
        state.PauseTiming();
        order::PhotoList photos = equalNames(static_cast<int>(state.range(0)));
        test::RecordingProgress progress;
        state.ResumeTiming();
        transmission::CheckNames(photos, progress);
        // Reading the first record's name keeps the renaming from being optimised away.
        benchmark::DoNotOptimize(photos.record(0).Nazwa);
    }
}
// Without manual time or fixed iterations, the name stays "CheckNamesOfEqualNames/1000", the key
// main reads.
BENCHMARK(CheckNamesOfEqualNames)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Every run is stored by name, and a later run with the same name replaces an earlier one.
        for (const Run& run : runs)
            milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> milliseconds;
};

} // namespace

int main(int argc, char* argv[])
{
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nSummary\n");
    // A missing key prints as 0.0, since operator[] inserts a zero.
    std::printf("checknames-1000: %.1f ms (goal: < 100 ms)\n", reporter.milliseconds["CheckNamesOfEqualNames/1000"]);
    std::printf("checknames-10000: %.1f ms (goal: < 1000 ms)\n", reporter.milliseconds["CheckNamesOfEqualNames/10000"]);
    return 0;
}
