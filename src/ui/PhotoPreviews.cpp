#include "ui/PhotoPreviews.h"

#include "common/Error.h"
#include "common/Files.h"
#include "order/PhotoConversion.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <memory>

namespace fotozam::ui {
namespace {

struct Reading {
    PhotoHeader header;
    QByteArray thumbnail;  // JPEG; empty without one
};

// A photo's entry in the desktop's thumbnail cache: named by the MD5 of its URI, and valid while it
// names the same URI and the photo's time of change in seconds.
struct CachedThumbnail {
    QString file;
    QByteArray uri;
    QByteArray modified;
};

CachedThumbnail cachedThumbnail(const QString& folder, const std::string& path, const FileState& state)
{
    const QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded();
    constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
    const std::int64_t seconds = state.modified / kNanosecondsPerSecond - (state.modified % kNanosecondsPerSecond < 0 ? 1 : 0);
    return {folder + "/" + QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png", uri,
            QByteArray::number(static_cast<qlonglong>(seconds))};
}

QImage readCached(const CachedThumbnail& cached)
{
    // A writer may put its texts after the pixels: they are known once the whole file is read.
    const QImage image(cached.file, "png");
    if (image.text("Thumb::URI").toUtf8() != cached.uri || image.text("Thumb::MTime").toUtf8() != cached.modified)
        return {};
    return image;
}

// Written whole or not at all, readable by the customer alone, as the desktop's own are.
void writeCached(const CachedThumbnail& cached, QImage image, const FileState& state)
{
    const QString folder = QFileInfo(cached.file).path();
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder))
            return;
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QFile::setPermissions(folder, ownerOnly);
        QFile::setPermissions(QFileInfo(folder).path(), ownerOnly);
    }
    image.setText("Thumb::URI", QString::fromUtf8(cached.uri));
    image.setText("Thumb::MTime", QString::fromUtf8(cached.modified));
    image.setText("Thumb::Size", QString::number(static_cast<qulonglong>(state.size)));
    image.setText("Software", "Fotozam");
    QSaveFile file(cached.file);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Light compression: a thumbnail is written once for every photo, and read often.
    if (image.save(&file, "png", 80))
        file.commit();
}

// A phone photo (HEIC, PNG, WebP) as it will be printed: upright, in sRGB, at most side on its
// long side; null when it cannot be decoded.
QImage phonePhotoPreview(const std::string& path, int side)
{
    try {
        const order::DecodedPhoto photo = order::decodePhoto(path, side);
        const QImage image(photo.rgb.data(), photo.width, photo.height, photo.width * 3, QImage::Format_RGB888);
        return photo.width > side || photo.height > side ? image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                                         : image.copy();
    } catch (const std::exception&) {
        // A photo too large for memory is as unreadable as a damaged one.
        return {};
    }
}

// A photo open for reading, as Qt's image readers read.
class PhotoFile : public QIODevice {
public:
    explicit PhotoFile(const std::string& path) : file_(path) { open(QIODevice::ReadOnly); }
    const FileState& state() const { return file_.opened(); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return static_cast<qint64>(file_.opened().size); }
    bool seek(qint64 position) override
    {
        if (!QIODevice::seek(position))
            return false;
        try {
            file_.seek(static_cast<std::uint64_t>(position));
            return true;
        } catch (const Error&) {
            return false;
        }
    }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        try {
            return static_cast<qint64>(file_.read(data, static_cast<std::size_t>(size)));
        } catch (const Error&) {
            return -1;
        }
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    FileForReading file_;
};

// A file that is not a regular one (a pipe would never end) or that no image reader knows is not
// readable. The thumbnail comes from the desktop's cache when it holds a valid one; otherwise it is
// decoded at its own size where the format allows it (JPEG), so a large photo is never decoded whole.
Reading readPhoto(const std::string& path, bool withThumbnail, const QString& thumbnailFolder)
{
    Reading reading;
    std::unique_ptr<PhotoFile> opened;
    try {
        opened = std::make_unique<PhotoFile>(path);
    } catch (const Error&) {
        return reading;
    }
    PhotoFile& file = *opened;
    const FileState& status = file.state();
    reading.header.fileBytes = static_cast<qint64>(status.size);
    // Phone photos are read as they are sent: by the program's own decoders, whatever their names.
    const bool phonePhoto = order::convertedToJpeg(path);
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const auto phoneSize = phonePhoto ? order::photoPixelSize(path) : std::nullopt;
    const QSize stored = phoneSize ? QSize(phoneSize->width, phoneSize->height) : phonePhoto ? QSize() : reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return reading;
    const bool turned = !phonePhoto && reader.transformation() & QImageIOHandler::TransformationRotate90;
    reading.header.size = turned ? stored.transposed() : stored;
    reading.header.readable = true;
    if (!withThumbnail)
        return reading;

    const CachedThumbnail cached = cachedThumbnail(thumbnailFolder, path, status);
    QImage image = readCached(cached);
    if (image.isNull()) {
        const int side = PhotoPreviews::kThumbnailSide;
        reader.setScaledSize(stored.width() > side || stored.height() > side ? stored.scaled(side, side, Qt::KeepAspectRatio)
                                                                             : stored);
        image = phonePhoto ? phonePhotoPreview(path, side) : reader.read();
        if (image.isNull()) {
            reading.header.readable = false;
            return reading;
        }
        // The cache's own pictures are never thumbnailed into it.
        if (!QDir::fromNativeSeparators(QString::fromStdString(path)).startsWith(thumbnailFolder + "/"))
            writeCached(cached, image, status);
    }
    QBuffer bytes(&reading.thumbnail);
    bytes.open(QIODevice::WriteOnly);
    image.save(&bytes, "JPEG", 85);
    return reading;
}

} // namespace

QString PhotoPreviews::desktopThumbnailFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/thumbnails/large";
}

PhotoPreviews::PhotoPreviews(QString thumbnailFolder, QObject* parent)
    : QObject(parent), thumbnailFolder_(std::move(thumbnailFolder))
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
            const Reading reading = readPhoto(path, withThumbnail, thumbnailFolder_);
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
