#include "platform/LabelMnemonics.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QObject>

namespace platform {

namespace {

// The text with its mnemonic marks taken out: "&x" gives "x", "&&" gives "&".
QString WithoutMnemonic(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

// The control that a label names: the next widget of its window in the focus chain that takes the focus by Tab.
QWidget* ControlAfter(QLabel& label)
{
    for (QWidget* next = label.nextInFocusChain(); next && next != &label; next = next->nextInFocusChain()) {
        if (next->window() == label.window() && !qobject_cast<QLabel*>(next) && (next->focusPolicy() & Qt::TabFocus))
            return next;
    }
    return nullptr;
}

void GiveMnemonic(QLabel& label)
{
    if (!qobject_cast<QDialog*>(label.window()))
        return;
    const QString text = label.text();
    if (!text.contains(u'&') || label.textFormat() == Qt::RichText || text.contains(u'<'))
        return;
    label.setTextFormat(Qt::PlainText);
    if (label.buddy())
        return;
    if (QWidget* control = ControlAfter(label))
        label.setBuddy(control);
    else
        label.setText(WithoutMnemonic(text));
}

class CLabelMnemonics final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto* label = qobject_cast<QLabel*>(object))
            GiveMnemonic(*label);
        // A dialog's labels on pages not shown yet take theirs with the dialog.
        if (auto* dialog = qobject_cast<QDialog*>(object))
            for (QLabel* label : dialog->findChildren<QLabel*>())
                GiveMnemonic(*label);
        return false;
    }
};

}  // namespace

void InstallLabelMnemonics(QCoreApplication& application)
{
    application.installEventFilter(new CLabelMnemonics(&application));
}

}  // namespace platform
