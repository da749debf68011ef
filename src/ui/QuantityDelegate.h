#pragma once

// The editor of the grid's quantity cell. It takes only the digits, "+" and "-" (any other
// printable key beeps); the grid stores the text on Enter and when the cell is left, and Escape
// abandons it. Another window taking the focus (a message box, another program) leaves it open.

#include <QStyledItemDelegate>

#include <functional>

namespace fotozam::ui {

class QuantityDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    struct Handlers {
        std::function<void(int row)> editStarted;
        std::function<void()> abandoned;
    };

    QuantityDelegate(Handlers handlers, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    Handlers handlers_;
};

} // namespace fotozam::ui
