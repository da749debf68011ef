#include "ui/QuantityDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace fotozam::ui {
namespace {

const char* const kRowProperty = "quantityRow";

bool isQuantityCharacter(QChar c)
{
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
        if (text.size() == 1 && text[0].isPrint() && !isQuantityCharacter(text[0])
            && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QApplication::beep();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

QuantityDelegate::QuantityDelegate(Handlers handlers, QObject* keyWatcher, QObject* parent)
    : QStyledItemDelegate(parent), handlers_(std::move(handlers)), keyWatcher_(keyWatcher)
{
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, EndEditHint hint) {
        if (hint == RevertModelCache)
            handlers_.abandoned();
    });
}

QWidget* QuantityDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QuantityEdit(parent);
    editor->setProperty(kRowProperty, index.row());
    editor->installEventFilter(keyWatcher_);
    handlers_.editStarted(index.row());
    return editor;
}

void QuantityDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

void QuantityDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    handlers_.store(index.row(), static_cast<QLineEdit*>(editor)->text().toStdString());
}

bool QuantityDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (handlers_.store(editor->property(kRowProperty).toInt(), editor->text().toStdString()))
                emit closeEditor(editor, NoHint);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace fotozam::ui
