/*
 * Adapts an order::PhotoList to Qt's table model: as the list's observer it turns each append,
 * removal and change into the matching begin/end row calls and dataChanged signals, so the grid
 * follows the list. The file-name column's warning mark and tooltip are built on request from
 * PhotoPreviews' headers and thumbnails, judged at the print size and fit setting held here. When
 * a preview arrives or either setting changes, previewsChanged marks those two roles stale for
 * every row. The destructor removes the model as observer again.
 */
#include "ui/PhotoGridModel.h"

#include "common/Text.h"
#include "ui/PhotoPreviews.h"
#include "ui/Pictures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fotozam::ui {

PhotoGridModel::PhotoGridModel(order::PhotoList& photos, PhotoPreviews& previews, QObject* parent)
    : QAbstractTableModel(parent), photos_(photos), previews_(previews), poorQualityMarker_(poorQualityMarker())
{
    photos_.setObserver(this);
    connect(&previews_, &PhotoPreviews::photoRead, this, &PhotoGridModel::previewsChanged);
}

void PhotoGridModel::setPrintSize(const std::string& printSize)
{
    printSizeName_ = printSize;
    // When the name does not parse, printSize_ is empty: pixelsPerInch then yields nothing and
    // shownCut returns the thumbnail as it is.
    printSize_ = order::parsePrintSize(printSize);
    previewsChanged();
}

void PhotoGridModel::previewsChanged()
{
    // An empty list has no valid index to name, so nothing is signalled; only the decoration and
    // tooltip of the Plik column are reported changed.
    if (rowCount() > 0)
        emit dataChanged(index(0, PlikColumn), index(rowCount() - 1, PlikColumn), {Qt::DecorationRole, Qt::ToolTipRole});
}

void PhotoGridModel::setFitsPhotos(bool fitsPhotos)
{
    fitsPhotos_ = fitsPhotos;
    previewsChanged();
}

QByteArray PhotoGridModel::shownCut(const QByteArray& thumbnail, const PhotoHeader& header, const order::PhotoFit& fit) const
{
    // The thumbnail comes back untouched when fitting is off, no print size parsed, or the header
    // gives no size, which the division below would need.
    if (!fitsPhotos_ || !printSize_ || header.size.isEmpty())
        return thumbnail;
    const order::PaperLayout layout = order::paperLayout({header.size.width(), header.size.height()}, *printSize_, fit);
    QImage picture = QImage::fromData(thumbnail);
    if (layout.kind == order::PaperLayout::Kind::AsItIs || picture.isNull())
        return thumbnail;
    // scale maps photo pixels to thumbnail pixels: a 4000-pixel-wide photo with a 200-pixel
    // thumbnail gives 0.05, so a region starting at x 400 is darkened from x 20.
    const double scale = static_cast<double>(picture.width()) / header.size.width();
    QImage shown = picture.convertToFormat(QImage::Format_RGB32);
    if (layout.kind == order::PaperLayout::Kind::Cut) {
        // The part the paper cuts away, darkened.
        QPainter painter(&shown);
        // Both rectangles sit in one path, whose default odd-even fill rule leaves the inner
        // region clear and darkens only the frame around it.
        QPainterPath cut;
        cut.addRect(shown.rect());
        cut.addRect(QRectF(layout.region.x * scale, layout.region.y * scale, layout.region.width * scale, layout.region.height * scale));
        painter.fillPath(cut, QColor(0, 0, 0, 150));
    } else {
        // The photo on its white sheet, outlined.
        shown = QImage(static_cast<int>(std::lround(layout.sheet.width * scale)), static_cast<int>(std::lround(layout.sheet.height * scale)),
                       QImage::Format_RGB32);
        // The sheet is scaled like the photo, and the thumbnail is centred on it.
        shown.fill(Qt::white);
        QPainter painter(&shown);
        painter.drawImage((shown.width() - picture.width()) / 2, (shown.height() - picture.height()) / 2, picture);
        painter.setPen(Qt::gray);
        painter.drawRect(shown.rect().adjusted(0, 0, -1, -1));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Re-encoded as JPEG because toolTip embeds the bytes as a JPEG data URI.
    shown.save(&buffer, "jpeg", 90);
    return bytes;
}

std::optional<double> PhotoGridModel::pixelsPerInch(const PhotoHeader* header, const order::PhotoFit& fit) const
{
    if (!printSize_ || !header || !header->readable || header->size.isEmpty())
        return std::nullopt;
    // What reaches the paper: the frame's pixels, or the white sheet the whole photo lies on.
    order::PixelSize printed{header->size.width(), header->size.height()};
    if (fitsPhotos_) {
        const order::PaperLayout layout = order::paperLayout(printed, *printSize_, fit);
        // AsItIs keeps the whole frame as the printed size.
        if (layout.kind == order::PaperLayout::Kind::Cut)
            printed = {layout.region.width, layout.region.height};
        else if (layout.kind == order::PaperLayout::Kind::OnWhite)
            printed = layout.sheet;
    }
    return order::printResolution(printed.width, printed.height, *printSize_);
}

std::optional<order::PrintQuality> PhotoGridModel::quality(const order::PhotoRecord& record) const
{
    const auto ppi = pixelsPerInch(previews_.header(record.Plik), record.fit);
    return ppi ? std::optional(order::printQuality(*ppi)) : std::nullopt;
}

QString PhotoGridModel::toolTip(const order::PhotoRecord& record) const
{
    const std::string& path = record.Plik;
    // The thumbnail is asked for first: its reading brings the header too.
    const QByteArray* thumbnail = previews_.thumbnail(path);
    const PhotoHeader* header = previews_.header(path);
    // No header yet means the photo has not been read, so only the waiting text is shown.
    if (!header)
        return "Wczytywanie podglądu…";
    if (!header->readable)
        return "Nie można odczytać obrazu";
    QString html = "<p style='white-space:pre'>";
    if (thumbnail && !thumbnail->isEmpty())
        html += "<img src='data:image/jpeg;base64," + QString::fromLatin1(shownCut(*thumbnail, *header, record.fit).toBase64()) + "'><br>";
    html += QString("%1 × %2 pikseli, %3").arg(header->size.width()).arg(header->size.height()).arg(QString::fromStdString(byteCountText(static_cast<double>(header->fileBytes))));
    if (const auto ppi = pixelsPerInch(header, record.fit)) {
        html += QString("<br>Odbitka %1: %2 (%3 ppi)")
                    .arg(QString::fromStdString(printSizeName_).toHtmlEscaped(),
                         QString::fromUtf8(order::printQualityText(order::printQuality(*ppi))))
                    .arg(static_cast<long>(std::floor(*ppi)));
    }
    if (printSize_ && fitsPhotos_) {
        static const char* const kFills[] = {"wypełnij papier", "całe zdjęcie", "własny kadr"};
        // The texts are indexed by the numeric value of fit.fill, so they have to stay in that
        // enum's order.
        html += QString("<br>Kadr: %1").arg(QString::fromUtf8(kFills[static_cast<int>(record.fit.fill)]));
    }
    // A header can arrive before its thumbnail; the tooltip then says the preview is still
    // loading.
    if (!thumbnail)
        html += "<br>Wczytywanie podglądu…";
    return html + "</p>";
}

PhotoGridModel::~PhotoGridModel()
{
    photos_.setObserver(nullptr);
}

int PhotoGridModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : photos_.recordCount();
}

int PhotoGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PhotoGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const order::PhotoRecord& record = photos_.record(index.row());
    if (index.column() == PlikColumn && role == Qt::DecorationRole)
        return quality(record) == order::PrintQuality::Poor ? QVariant(poorQualityMarker_) : QVariant();
    if (index.column() == PlikColumn && role == Qt::ToolTipRole)
        return toolTip(record);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case IloscColumn: return QString::fromStdString(record.text(order::PhotoField::Ilosc));
    case PlikColumn: return QString::fromStdString(record.Plik);
    case KatColumn: return QString::fromStdString(record.Kat);
    default: return {};
    }
}

QVariant PhotoGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const kTitles[ColumnCount] = {"Ilosc", "Nazwa pliku", "Katalog"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString(kTitles[section]);
}

Qt::ItemFlags PhotoGridModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only the quantity column is editable; the others keep the base flags.
    return index.column() == IloscColumn ? flags | Qt::ItemIsEditable : flags;
}

void PhotoGridModel::recordAboutToBeAppended(int row)
{
    // The list calls this pair around each append, giving Qt the begin/end bracket it requires for
    // inserted rows.
    beginInsertRows({}, row, row);
}

void PhotoGridModel::recordAppended()
{
    endInsertRows();
}

void PhotoGridModel::recordAboutToBeRemoved(int row)
{
    beginRemoveRows({}, row, row);
}

void PhotoGridModel::recordRemoved()
{
    endRemoveRows();
}

void PhotoGridModel::recordsChanged(int firstRow, int lastRow)
{
    // Every column of the changed rows is reported, with no roles named, so all roles refresh.
    emit dataChanged(index(firstRow, 0), index(lastRow, ColumnCount - 1));
}

void PhotoGridModel::currentChanged(int row)
{
    // The list's cursor move is passed on to the form as a signal.
    emit currentRecordChanged(row);
}

} // namespace fotozam::ui
