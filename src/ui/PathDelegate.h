#pragma once

// Paints a cell that holds a file's or a folder's path: one too long for its column keeps its
// beginning and its last part (the file name), with the middle elided, so that photos in long
// folders are still told apart.

#include <QStyledItemDelegate>

class QFontMetrics;

namespace fotozam::ui {

// The path as it fits width in the font: whole when it fits; else its beginning, "…", and its last
// part from the delimiter before it; a last part that cannot fit alone shows its end after "…".
QString pathElidedToWidth(const QString& path, const QFontMetrics& metrics, int width);

class PathDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace fotozam::ui
