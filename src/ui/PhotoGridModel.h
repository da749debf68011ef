#pragma once

// The photo list as the grid shows it: columns Ilosc, "Nazwa pliku" (Plik) and "Katalog" (Kat),
// one row per stored record. Only the quantity is editable; the order form stores what is typed.

#include "order/PhotoList.h"

#include <QAbstractTableModel>

namespace fotozam::ui {

class PhotoGridModel : public QAbstractTableModel, private order::PhotoListObserver {
    Q_OBJECT

public:
    enum Column { IloscColumn, PlikColumn, KatColumn, ColumnCount };

    explicit PhotoGridModel(order::PhotoList& photos, QObject* parent = nullptr);
    ~PhotoGridModel() override;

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

    order::PhotoList& photos_;
};

} // namespace fotozam::ui
