// Adding a whole folder of photos through the real order form, with the grid attached, offscreen:
// every stored photo recomputes the totals, as the form does. The growth from 1,000 to 10,000
// photos shows whether the cost per photo stays flat.

#include "ui/OrderForm.h"

#include "support/FixedClock.h"
#include "support/ScriptedDialogs.h"
#include "support/StandInPhoto.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

namespace {

using namespace fotozam;

// A folder of count photo files, made once per size.
const std::string& folderOf(int count)
{
    // Both statics outlive every iteration and both sizes. try_emplace writes files only when a
    // count is first asked for, so the three iterations of 1000 share one folder.
    static test::TempFolder root;
    static std::map<int, std::string> folders;
    auto [it, made] = folders.try_emplace(count, root.file("photos-" + std::to_string(count)));
    if (made) {
        std::filesystem::create_directories(it->second);
        for (int i = 0; i < count; ++i) {
            char name[32];
            // The leading slash joins the name to the folder path, and %05d pads the number: i =
            // 42 gives "/IMG_00042.jpg", so the names stay distinct below 100,000.
            std::snprintf(name, sizeof name, "/IMG_%05d.jpg", i);
            test::writeFile(it->second + name, test::standInJpeg());
        }
    }
    return it->second;
}

void AddFolder(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string& photos = folderOf(count);
    // The program folder and its settings file are made once, outside the loop, and every
    // iteration's form reads them.
    test::TempFolder programFolder;
    test::writeFile(programFolder.file(".setcen.txt"), "[Data]\r\nrok=2100\r\n[Cena]\r\n8,9x12,7=0,35\r\n");
    test::FixedClock clock({2026, 12, 9, 10, 0, 0, 0});
    for (auto _ : state) {
        // A new dialogs object and form each iteration start from an empty photo list, which the
        // record count check below relies on.
        test::ScriptedDialogs dialogs;
        ui::OrderForm form({dialogs, clock, Regional::polish(), programFolder.file("fotozam")});
        form.show();
        // This is queued before the click, so the scripted dialog answers the folder pick with
        // this path.
        dialogs.foldersToPick.push_back(photos);
        auto* addFolder = form.findChild<QToolButton*>("SpeedButton1");

        // Only the click and the events it queues are timed; building and showing the form stay
        // outside the measured span.
        const auto start = std::chrono::steady_clock::now();
        QTest::mouseClick(addFolder, Qt::LeftButton);
        QCoreApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

        // This is checked after the time is taken, so the check costs nothing measured.
        if (form.photos().recordCount() != count)
            state.SkipWithError("not every photo was added");
    }
}
// UseManualTime reports only the times set above. The arguments make the names
// "AddFolder/1000/iterations:3/manual_time", the keys main reads.
BENCHMARK(AddFolder)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps each benchmark's time per iteration for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Only iteration rows and mean aggregates are stored, keyed by benchmark_name().
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> milliseconds;
};

} // namespace

int main(int argc, char* argv[])
{
    // This is set before QApplication exists, since the platform is chosen when it is built;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // operator[] yields 0 for a benchmark that did not run, which the growth line guards against.
    const double small = reporter.milliseconds["AddFolder/1000/iterations:3/manual_time"];
    const double large = reporter.milliseconds["AddFolder/10000/iterations:3/manual_time"];
    std::printf("\nSummary\n");
    std::printf("add-folder-1000: %.0f ms (goal: < 100 ms)\n", small);
    std::printf("add-folder-10000: %.0f ms (goal: < 1000 ms)\n", large);
    // 10 means a flat cost per photo for ten times the photos: 80 ms and 900 ms give 11.3, under
    // 15.
    std::printf("add-folder-growth: %.1f (goal: < 15)\n", small > 0 ? large / small : 0.0);
    return 0;
}
