// Previews of a large order: 300 photos of 12 megapixels (4000 x 3000 JPEG, about the size a camera
// writes). First every thumbnail is made, from a cold cache, and timed; then again, from the
// desktop's thumbnail cache the first round filled. Then the real order form,
// offscreen, takes the 300 as a folder, marks them, and the mouse rests on each file name in turn
// until its preview shows; a zero-interval timer gives the longest gap between two turns of the event
// loop meanwhile, set against the same loop's longest gap with nothing to do. The decoder's own
// floor on this machine: djpeg (libjpeg-turbo) scaling the same photos by 1/8, two at a time.

#include "ui/OrderForm.h"
#include "ui/PhotoPreviews.h"

#include "support/FixedClock.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"

#include "EventLoopGaps.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHelpEvent>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <cstdio>
#include <filesystem>
#include <optional>

using namespace fotozam;

namespace {

constexpr int kPhotoCount = 300;

// A photo-like picture: smooth colour with grain, so it neither compresses to nothing nor to noise.
QImage cameraLikeImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator grain(12);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(grain.bounded(24));
            line[x] = qRgb((x * 255 / width + noise) & 0xFF, (y * 255 / height + noise) & 0xFF, ((x + y) / 31 + noise) & 0xFF);
        }
    }
    return image;
}

std::vector<std::string> writePhotos(const std::string& folder)
{
    const std::string first = folder + "/IMG_0000.jpg";
    cameraLikeImage(4000, 3000).save(QString::fromStdString(first), "JPEG", 90);
    std::vector<std::string> paths{first};
    char name[32];
    for (int i = 1; i < kPhotoCount; ++i) {
        std::snprintf(name, sizeof name, "/IMG_%04d.jpg", i);
        std::filesystem::copy_file(first, folder + name);
        paths.push_back(folder + name);
    }
    return paths;
}

// Milliseconds to make every thumbnail, with the desktop's thumbnail cache in cacheFolder.
qint64 makeEveryThumbnail(const std::vector<std::string>& paths, const QString& cacheFolder)
{
    ui::PhotoPreviews previews(cacheFolder);
    QElapsedTimer clock;
    clock.start();
    for (const std::string& path : paths)
        previews.thumbnail(path);
    QEventLoop loop;
    int made = 0;
    QObject::connect(&previews, &ui::PhotoPreviews::photoRead, &loop, [&] {
        if (++made == kPhotoCount)
            loop.quit();
    });
    loop.exec();
    const qint64 elapsed = clock.elapsed();
    for (const std::string& path : paths)
        if (!previews.thumbnail(path) || previews.thumbnail(path)->isEmpty())
            std::printf("no thumbnail of %s\n", path.c_str());
    return elapsed;
}

// Milliseconds for djpeg to decode every photo at 1/8 of its size, two at a time; none without djpeg.
std::optional<qint64> djpegFloor(const std::string& photoFolder)
{
    if (QStandardPaths::findExecutable("djpeg").isEmpty())
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    const int status = QProcess::execute("sh", {"-c", "ls \"$0\"/*.jpg | xargs -P 2 -n 1 djpeg -scale 1/8 -outfile /dev/null",
                                               QString::fromStdString(photoFolder)});
    return status == 0 ? std::optional<qint64>(clock.elapsed()) : std::nullopt;
}

// Adds the folder through the form's button and rests the mouse on each row in turn.
double longestStallWhileHovering(const std::string& photoFolder, const std::string& programFolder)
{
    test::ScriptedDialogs dialogs;
    const test::FixedClock clock{{2026, 12, 9, 10, 0, 0, 0}};
    ui::OrderForm form({dialogs, clock, Regional::polish(), programFolder + "/fotozam"});
    form.show();
    if (!QTest::qWaitForWindowActive(&form))
        std::printf("the form did not become active\n");
    auto* grid = form.findChild<QTableView*>("DBGrid1");
    int shown = 0;
    const double stall = bench::longestGapWhile([&] {
        QEventLoop loop;
        dialogs.foldersToPick.push_back(photoFolder);
        QTimer::singleShot(0, [&] { form.findChild<QToolButton*>("SpeedButton1")->click(); });
        int row = -1;
        QTimer hover;
        QObject::connect(&hover, &QTimer::timeout, [&] {
            if (row >= 0 && !QToolTip::text().contains("<img"))
                return;
            if (row >= 0)
                ++shown;
            if (++row == grid->model()->rowCount()) {
                loop.quit();
                return;
            }
            const QModelIndex cell = grid->model()->index(row, 1);
            grid->scrollTo(cell);
            const QPoint at = grid->visualRect(cell).center();
            QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
            QApplication::sendEvent(grid->viewport(), &help);
        });
        QTimer::singleShot(10, [&] { hover.start(1); });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    std::printf("previews shown: %d of %d\n", shown, grid->model()->rowCount());
    return stall;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    test::TempFolder photos, program, desktopCache;
    // The form's previews use the desktop's cache: this run's own.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(desktopCache.path() + "/form"));
    const QString thumbnailFolder = QString::fromStdString(desktopCache.path()) + "/thumbnails/large";
    const std::vector<std::string> paths = writePhotos(photos.path());
    std::printf("photo file: %ju bytes\n", static_cast<std::uintmax_t>(std::filesystem::file_size(paths.front())));

    const qint64 thumbnails = makeEveryThumbnail(paths, thumbnailFolder);
    const qint64 cached = makeEveryThumbnail(paths, thumbnailFolder);
    const std::optional<qint64> floor = djpegFloor(photos.path());
    const double idle = bench::longestIdleGap();
    const double stall = longestStallWhileHovering(photos.path(), program.path());
    if (floor)
        std::printf("djpeg -scale 1/8, two at a time: %lld ms\n", static_cast<long long>(*floor));
    std::printf("the event loop's longest gap with nothing to do: %.1f ms\n", idle);

    std::printf("\nSummary\n");
    std::printf("thumbnails-300: %lld ms (goal: < 3000 ms)\n", static_cast<long long>(thumbnails));
    if (floor)
        std::printf("thumbnails-300-vs-djpeg: %.2f (goal: <= 1.1)\n", static_cast<double>(thumbnails) / static_cast<double>(*floor));
    else
        std::printf("(djpeg from libjpeg-turbo-progs is missing: thumbnails-300-vs-djpeg skipped)\n");
    std::printf("thumbnails-300-cached: %lld ms (goal: < 300 ms)\n", static_cast<long long>(cached));
    std::printf("ui-longest-stall-thumbnails: %.1f ms (goal: <= 50 ms)\n", stall);
    std::printf("ui-stall-thumbnails-over-idle: %.2f (goal: <= 1.2)\n", stall / idle);
    return 0;
}
