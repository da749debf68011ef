#pragma once

// The editor of the grid's quantity cell. It takes only the digits, "+" and "-" (any other
// printable key beeps) and hands the typed text to the order form on Enter and when the cell is
// left; Escape abandons it. A text the form refuses on Enter keeps the editor open.

#include <QStyledItemDelegate>

#include <functional>
#include <string>

namespace fotozam::ui {

class QuantityDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    struct Handlers {
        std::function<void(int row)> editStarted;
        std::function<bool(int row, const std::string& text)> store;  // false: the text was refused
        std::function<void()> abandoned;
    };

    // Every editor also reports its keys to keyWatcher, as the grid does.
    QuantityDelegate(Handlers handlers, QObject* keyWatcher, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    Handlers handlers_;
    QObject* keyWatcher_;
};

} // namespace fotozam::ui
