/*
 * Paints path cells with their middle elided: paint asks the style how wide its text will be and
 * has pathElidedToWidth shorten the text to that width, so the style then draws it like any other
 * item text.
 */
#include "ui/PathDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace fotozam::ui {

QString pathElidedToWidth(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    // lastIndexOf gives -1 for a missing separator, so max picks the later of '/' and '\\', and
    // lastPart keeps that separator before the name.
    const qsizetype delimiter = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    const QString lastPart = path.mid(delimiter);
    const QString ellipsis(QChar(0x2026));
    const int beginningWidth = width - metrics.horizontalAdvance(lastPart);
    // With no separator, a separator at the very start, or no room for even the ellipsis before
    // the last part, the path falls back to plain left elision.
    if (delimiter <= 0 || beginningWidth < metrics.horizontalAdvance(ellipsis))
        return metrics.elidedText(path, Qt::ElideLeft, width);
    return metrics.elidedText(path.left(delimiter), Qt::ElideRight, beginningWidth) + lastPart;
}

void PathDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    // The style draws the text inside the text rectangle, less a margin on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
    const int width = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget).width() - 2 * margin;
    item.text = pathElidedToWidth(item.text, item.fontMetrics, width);
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
}

} // namespace fotozam::ui
