#pragma once

// The photo list as the grid shows it: columns Ilosc, "Nazwa pliku" (Plik) and "Katalog" (Kat),
// one row per stored record. Only the quantity is editable; the order form stores what is typed.
// The file name carries a preview as its tooltip (thumbnail, pixel and file size, how it fills the
// paper, print quality at the chosen print size of what the paper gets) and a warning mark when the
// photo would print poorly. Both come from
// PhotoPreviews as its readings arrive, so a photo not yet read shows neither mark nor thumbnail.

#include "order/PhotoList.h"
#include "order/PrintQuality.h"

#include <QAbstractTableModel>
#include <QPixmap>

#include <optional>
#include <string>

namespace fotozam::ui {

class PhotoPreviews;
struct PhotoHeader;

class PhotoGridModel : public QAbstractTableModel, private order::PhotoListObserver {
    Q_OBJECT

public:
    enum Column { IloscColumn, PlikColumn, KatColumn, ColumnCount };

    PhotoGridModel(order::PhotoList& photos, PhotoPreviews& previews, QObject* parent = nullptr);
    ~PhotoGridModel() override;

    // The print size the marks and previews judge the photos for, as the size list names it.
    void setPrintSize(const std::string& printSize);
    // Whether photos are fitted to the paper: the marks judge the pixels the paper gets, and the
    // preview names the fill.
    void setFitsPhotos(bool fitsPhotos);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The list's cursor moved to row (-1: the list is empty).
    void currentRecordChanged(int row);

private:
    void recordAboutToBeAppended(int row) override;
    void recordAppended() override;
    void recordAboutToBeRemoved(int row) override;
    void recordRemoved() override;
    void recordsChanged(int firstRow, int lastRow) override;
    void currentChanged(int row) override;

    void previewsChanged();
    QString toolTip(const order::PhotoRecord& record) const;
    // The thumbnail as the paper will show the photo: the cut darkened, or the white sheet around it.
    QByteArray shownCut(const QByteArray& thumbnail, const PhotoHeader& header, const order::PhotoFit& fit) const;
    // Nothing without a print size or a readable header.
    std::optional<double> pixelsPerInch(const PhotoHeader* header, const order::PhotoFit& fit) const;
    std::optional<order::PrintQuality> quality(const order::PhotoRecord& record) const;

    order::PhotoList& photos_;
    PhotoPreviews& previews_;
    std::string printSizeName_;
    std::optional<order::PrintSize> printSize_;
    bool fitsPhotos_ = false;
    QPixmap poorQualityMarker_;
};

} // namespace fotozam::ui
