#include "ui/PhotoPreviews.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fotozam::ui {
namespace {

struct Reading {
    PhotoHeader header;
    QByteArray thumbnail;  // JPEG; empty without one
};

// A file that is not a regular one (a pipe would never end) or that no image reader knows is not
// readable. The thumbnail is decoded at its own size where the format allows it (JPEG), so a large
// photo is never decoded whole.
Reading readPhoto(const std::string& path, bool withThumbnail)
{
    Reading reading;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return reading;
    QFile file;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)
        || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return reading;
    }
    reading.header.fileBytes = status.st_size;
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return reading;
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    reading.header.size = turned ? stored.transposed() : stored;
    reading.header.readable = true;
    if (!withThumbnail)
        return reading;

    const int side = PhotoPreviews::kThumbnailSide;
    reader.setScaledSize(stored.width() > side || stored.height() > side ? stored.scaled(side, side, Qt::KeepAspectRatio)
                                                                         : stored);
    const QImage image = reader.read();
    if (image.isNull()) {
        reading.header.readable = false;
        return reading;
    }
    QBuffer bytes(&reading.thumbnail);
    bytes.open(QIODevice::WriteOnly);
    image.save(&bytes, "JPEG", 85);
    return reading;
}

} // namespace

PhotoPreviews::PhotoPreviews(QObject* parent) : QObject(parent)
{
    // The readers take what the window leaves: typing and painting never wait for a core.
    workers_.setThreadPriority(QThread::IdlePriority);
}

PhotoPreviews::~PhotoPreviews()
{
    workers_.clear();
    workers_.waitForDone();
}

const PhotoHeader* PhotoPreviews::header(const std::string& path)
{
    if (const auto known = headers_.find(path); known != headers_.end())
        return &known->second;
    if (!thumbnailsUnderway_.contains(path) && headersUnderway_.insert(path).second)
        start(path, false);
    return nullptr;
}

const QByteArray* PhotoPreviews::thumbnail(const std::string& path)
{
    if (const QByteArray* made = thumbnails_.object(QByteArray::fromStdString(path)))
        return made;
    if (thumbnailsUnderway_.insert(path).second)
        start(path, true);
    return nullptr;
}

void PhotoPreviews::start(const std::string& path, bool withThumbnail)
{
    // The customer waits for the thumbnail under the mouse; the headers of a list may wait for it.
    workers_.start(
        [this, path, withThumbnail] {
            const Reading reading = readPhoto(path, withThumbnail);
            QMetaObject::invokeMethod(this, [this, path, reading, withThumbnail] {
                storeHeader(path, reading.header);
                if (withThumbnail)
                    storeThumbnail(path, reading.thumbnail);
                emit photoRead();
            });
        },
        withThumbnail ? 1 : 0);
}

void PhotoPreviews::storeHeader(const std::string& path, const PhotoHeader& header)
{
    headers_[path] = header;
    headersUnderway_.erase(path);
}

void PhotoPreviews::storeThumbnail(const std::string& path, const QByteArray& thumbnail)
{
    thumbnailsUnderway_.erase(path);
    thumbnails_.insert(QByteArray::fromStdString(path), new QByteArray(thumbnail), std::max<qsizetype>(thumbnail.size(), 1));
}

} // namespace fotozam::ui
