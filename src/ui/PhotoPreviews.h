#pragma once

// What the photo list shows of a photo beyond its path: its pixel size read from the image header
// alone, its file size, and a thumbnail. Both are read on worker threads, never on the window's, and
// kept: the headers for every photo asked about, the thumbnails in a cache of bounded memory. A
// question about one not yet read starts its reading, and a signal tells when it is there.
// Thumbnails are shared with the desktop through its thumbnail cache (the freedesktop.org "large"
// folder): one the customer's file manager made is read instead of the photo while the photo is
// unchanged, and each one made here is written there for the file manager and the next start.

#include <QCache>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace fotozam::ui {

struct PhotoHeader {
    bool readable = false;   // false: no image this program can read
    QSize size;              // in pixels, as the photo is seen: turned as its EXIF orientation says
    qint64 fileBytes = 0;
};

class PhotoPreviews : public QObject {
    Q_OBJECT

public:
    static constexpr int kThumbnailSide = 256;                   // the long side at most
    static constexpr qsizetype kThumbnailCacheBytes = 64 << 20;

    // The desktop's folder of large thumbnails: $XDG_CACHE_HOME (or ~/.cache) /thumbnails/large.
    static QString desktopThumbnailFolder();

    explicit PhotoPreviews(QString thumbnailFolder = desktopThumbnailFolder(), QObject* parent = nullptr);
    // Waits for the readings under way; the queued ones are dropped.
    ~PhotoPreviews() override;

    // The header of the file at path (bytes, as the file system names it), or null while it is read.
    const PhotoHeader* header(const std::string& path);
    // The thumbnail as JPEG bytes (empty for a file that cannot be read), or null while it is made.
    const QByteArray* thumbnail(const std::string& path);

signals:
    // A header, or a header with its thumbnail, has been read.
    void photoRead();

private:
    void start(const std::string& path, bool withThumbnail);
    void storeHeader(const std::string& path, const PhotoHeader& header);
    void storeThumbnail(const std::string& path, const QByteArray& thumbnail);

    std::unordered_map<std::string, PhotoHeader> headers_;
    QCache<QByteArray, QByteArray> thumbnails_{kThumbnailCacheBytes};
    std::unordered_set<std::string> headersUnderway_;
    std::unordered_set<std::string> thumbnailsUnderway_;
    QString thumbnailFolder_;
    QThreadPool workers_;
};

} // namespace fotozam::ui
