#pragma once

// The grid of the photo list. A quantity the form refuses stays in its open editor, however the
// customer tries to leave the cell (Enter, Tab, arrows, another row, a click elsewhere): each try
// shows the refusal once, and the editor keeps the typed text until it is mended or abandoned with
// Escape.
// Tab from the editor stores and leaves the grid, as Tab without the editor does.
// A tooltip resting on a cell follows what the cell's tooltip says at once (a preview read, another
// print size).

#include <QPointer>
#include <QTableView>

#include <functional>
#include <string>

namespace fotozam::ui {

class PhotoGrid : public QTableView {
    Q_OBJECT

public:
    struct Handlers {
        // Stores an edited quantity; false when it was refused (the form has said why).
        std::function<bool(int row, const std::string& text)> store;
        // The editor of row stays open after a refusal: its record is edited again.
        std::function<void(int row)> editingKept;
    };

    PhotoGrid(Handlers handlers, QWidget* parent);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
    bool viewportEvent(QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int editorRow(const QWidget* editor) const;
    // The tooltip on show, if any, takes what its cell's tooltip says now.
    void refreshToolTip();

    Handlers handlers_;
    bool storing_ = false;
    QPointer<QWidget> refusedEditor_;  // an open editor whose text was refused
    // The tooltip this grid showed last, where, and for which cell.
    QString shownToolTip_;
    QPersistentModelIndex toolTipCell_;
    QPoint toolTipPosition_;
};

} // namespace fotozam::ui
