#pragma once

// Whether the texts of a window's labels, buttons and group titles fit the room their widgets were given, at the
// font the widgets use: a text cut at its end reads as a different word. The window is laid out (shown
// off-screen, its layouts activated) first.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace testsupport {

// The text as drawn: the mnemonic marks gone ("&&" stays one "&").
inline QString ShownText(const QString& text)
{
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// "label 'Measures per System' needs 131, has 120" for every visible text that does not fit; empty when all fit.
inline QStringList TextsThatDoNotFit(QWidget& window)
{
    window.show();
    if (window.layout())
        window.layout()->activate();
    QApplication::processEvents();
    QStringList faults;
    const auto report = [&faults](const char* kind, const QString& text, int needs, int has) {
        if (needs > has)
            faults << QStringLiteral("%1 '%2' needs %3, has %4").arg(kind, text).arg(needs).arg(has);
    };
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        const QString text = ShownText(label->text());
        report("label", text, label->fontMetrics().horizontalAdvance(text), label->contentsRect().width());
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        // The style's own answer for the button's text and indicator is what it needs.
        report("button", ShownText(button->text()), button->sizeHint().width(), button->width());
    }
    for (QGroupBox* group : window.findChildren<QGroupBox*>()) {
        if (!group->isVisible() || group->title().isEmpty())
            continue;
        const QString text = ShownText(group->title());
        report("group", text, group->fontMetrics().horizontalAdvance(text), group->width());
    }
    return faults;
}

}  // namespace testsupport
