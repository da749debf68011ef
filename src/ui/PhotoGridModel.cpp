#include "ui/PhotoGridModel.h"

namespace fotozam::ui {

PhotoGridModel::PhotoGridModel(order::PhotoList& photos, QObject* parent) : QAbstractTableModel(parent), photos_(photos)
{
    photos_.setObserver(this);
}

PhotoGridModel::~PhotoGridModel()
{
    photos_.setObserver(nullptr);
}

int PhotoGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : photos_.recordCount();
}

int PhotoGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PhotoGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const order::PhotoRecord& record = photos_.record(index.row());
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
    return index.column() == IloscColumn ? flags | Qt::ItemIsEditable : flags;
}

void PhotoGridModel::recordAboutToBeAppended(int row)
{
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
    emit dataChanged(index(firstRow, 0), index(lastRow, ColumnCount - 1));
}

void PhotoGridModel::currentChanged(int row)
{
    emit currentRecordChanged(row);
}

} // namespace fotozam::ui
