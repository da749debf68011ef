/*
 * Builds the quantity cell's editor: a frameless line edit that beeps at and drops any printable
 * key other than digits, plus and minus. The delegate reports to its Handlers when an editor is
 * created and when an edit is reverted. Its event filter commits on Enter straight away and keeps
 * the editor open when the focus moves to another window or a popup.
 */
#include "ui/QuantityDelegate.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace fotozam::ui {
namespace {

bool isQuantityCharacter(QChar c)
{
    // Only ASCII digits pass; digits from other scripts are refused.
    return (c >= '0' && c <= '9') || c == '+' || c == '-';
}

class QuantityEdit : public QLineEdit {
public:
    explicit QuantityEdit(QWidget* parent) : QLineEdit(parent)
    {
        setFrame(false);
        // Pasted text obeys the same rule as typed text.
        setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9+-]*"), this));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const QString text = event->text();
        // Only a single printable character is refused. Ctrl or Alt combinations (copy, paste,
        // shortcuts) and keys without printable text, such as the arrows, Backspace and Delete, go
        // on to QLineEdit.
        if (text.size() == 1 && text[0].isPrint() && !isQuantityCharacter(text[0])
            && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QApplication::beep();
            // The refused key is accepted so that it does not travel on to the grid.
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

QuantityDelegate::QuantityDelegate(Handlers handlers, QObject* parent)
    : QStyledItemDelegate(parent), handlers_(std::move(handlers))
{
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, EndEditHint hint) {
        // Qt's default delegate filter closes with RevertModelCache on Escape; only that hint
        // reports an abandoned edit.
        if (hint == RevertModelCache)
            handlers_.abandoned();
    });
}

QWidget* QuantityDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QuantityEdit(parent);
    // The row is reported as the editor is made, before setEditorData fills it.
    handlers_.editStarted(index.row());
    return editor;
}

void QuantityDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // createEditor only makes QuantityEdit, a QLineEdit.
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

bool QuantityDelegate::eventFilter(QObject* object, QEvent* event)
{
    // Enter stores at once (Qt's own handling waits for the event loop); the grid decides whether
    // the editor closes.
    if (auto* editor = qobject_cast<QWidget*>(object); editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit commitData(editor);
            emit closeEditor(editor, SubmitModelCache);
            // Returning true keeps the base filter from handling the same Enter a second time.
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Returning false skips the base filter, which on other focus losses commits and closes
        // the editor.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace fotozam::ui
