#include "ui/PhotoGrid.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace fotozam::ui {

PhotoGrid::PhotoGrid(Handlers handlers, QWidget* parent) : QTableView(parent), handlers_(std::move(handlers)) {}

int PhotoGrid::editorRow(const QWidget* editor) const
{
    return indexAt(editor->geometry().center()).row();
}

bool PhotoGrid::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    toolTipCell_ = indexAt(help->pos());
    toolTipPosition_ = help->globalPos();
    const bool handled = QTableView::viewportEvent(event);
    shownToolTip_ = QToolTip::isVisible() ? QToolTip::text() : QString();
    return handled;
}

void PhotoGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QTableView::dataChanged(topLeft, bottomRight, roles);
    if (roles.isEmpty() || roles.contains(Qt::ToolTipRole))
        refreshToolTip();
}

void PhotoGrid::refreshToolTip()
{
    if (!QToolTip::isVisible() || QToolTip::text() != shownToolTip_ || !toolTipCell_.isValid())
        return;
    const QString text = toolTipCell_.data(Qt::ToolTipRole).toString();
    if (text.isEmpty() || text == shownToolTip_)
        return;
    QToolTip::showText(toolTipPosition_, text, viewport(), visualRect(toolTipCell_));
    shownToolTip_ = text;
}

void PhotoGrid::commitData(QWidget* editor)
{
    auto* lineEdit = qobject_cast<QLineEdit*>(editor);
    // A refusal box is open: the editor loses the focus to it, which is no attempt to leave.
    if (!lineEdit || storing_)
        return;
    storing_ = true;
    const bool stored = handlers_.store(editorRow(editor), lineEdit->text().toStdString());
    storing_ = false;
    refusedEditor_ = stored ? nullptr : editor;
}

void PhotoGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        refusedEditor_ = nullptr;
    } else if (storing_ || editor == refusedEditor_) {
        editor->setFocus();
        return;
    }
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    QAbstractScrollArea::focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

void PhotoGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (!refusedEditor_ || current.row() == editorRow(refusedEditor_))
        return;
    // The move stored a refused text: the cursor goes back to the editor that keeps it, once the
    // move has been told to everyone.
    QTimer::singleShot(0, this, [this, editor = refusedEditor_, cell = QPersistentModelIndex(previous)] {
        if (!editor || editor != refusedEditor_ || !cell.isValid())
            return;
        setCurrentIndex(cell);
        handlers_.editingKept(cell.row());
        editor->setFocus();
    });
}

void PhotoGrid::keyPressEvent(QKeyEvent* event)
{
    // A key the editor passes on (an arrow, Page Up) moves the cursor: the text is stored first,
    // once, and a refused one keeps the editor where it is.
    static constexpr int kMovingKeys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
    const bool moving = std::find(std::begin(kMovingKeys), std::end(kMovingKeys), event->key()) != std::end(kMovingKeys);
    QWidget* editor = QApplication::focusWidget();
    if (moving && state() == EditingState && editor && editor->parentWidget() == viewport()) {
        commitData(editor);
        if (editor == refusedEditor_) {
            event->accept();
            return;
        }
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    QTableView::keyPressEvent(event);
}

void PhotoGrid::mousePressEvent(QMouseEvent* event)
{
    // The click took the focus from an editor whose text was refused: it stays where it is.
    if (refusedEditor_) {
        refusedEditor_->setFocus();
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

} // namespace fotozam::ui
