#pragma once

// Image files for the preview tests and benchmarks: the left half red, the right half blue, so a
// turn shows in the pixels; a JPEG may carry an EXIF orientation.

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <string>

namespace fotozam::test {

inline QImage twoColourImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

// An APP1 segment holding a big-endian EXIF block with the one tag Orientation.
inline QByteArray exifOrientationSegment(int orientation)
{
    const char segment[] = {'\xFF', '\xE1', 0, 34, 'E', 'x', 'i', 'f', 0, 0,
                            'M', 'M', 0, 42, 0, 0, 0, 8,
                            0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<char>(orientation), 0, 0,
                            0, 0, 0, 0};
    return QByteArray(segment, sizeof segment);
}

// Qt writes no GIF: the two-colour image of width x height as a GIF whose LZW codes stay 3 bits wide
// (a clear code before every two pixels), which any reader decodes.
inline QByteArray twoColourGif(int width, int height)
{
    QByteArray gif("GIF89a");
    const auto word = [&gif](int value) { gif.append(char(value & 0xFF)).append(char(value >> 8)); };
    word(width);
    word(height);
    gif.append("\x81\x00\x00\xFF\x00\x00\x00\x00\xFF", 9);  // a table of 4 colours: red, blue, black, black
    gif.append(QByteArray(6, '\0'));
    gif.append(',');
    word(0);
    word(0);
    word(width);
    word(height);
    gif.append('\0').append('\2');
    QByteArray codes;
    unsigned bits = 0, bitCount = 0;
    const auto code = [&](unsigned value) {
        bits |= value << bitCount;
        for (bitCount += 3; bitCount >= 8; bitCount -= 8, bits >>= 8)
            codes.append(char(bits & 0xFF));
    };
    for (int pixel = 0; pixel < width * height; ++pixel) {
        if (pixel % 2 == 0)
            code(4);
        code(pixel % width < width / 2 ? 0 : 1);
    }
    code(5);
    if (bitCount > 0)
        codes.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif.append(char(block.size())).append(block);
    }
    return gif.append('\0').append(';');
}

// Writes image in format ("jpg", "gif", "tif", ...); a JPEG with exifOrientation 1 to 8 carries it.
inline bool writeImage(const std::string& path, const QImage& image, const char* format, int exifOrientation = 0)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (QByteArray(format) == "gif")
        bytes = twoColourGif(image.width(), image.height());
    else if (!image.save(&buffer, format))
        return false;
    if (exifOrientation != 0)
        bytes.insert(2, exifOrientationSegment(exifOrientation));  // right after the start-of-image marker
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace fotozam::test
