#pragma once

#include <QRect>
#include <QWidget>

class QFont;

namespace platform {

// Dialogs are built in code; each control carries its dialog control id as the property "ctrlId", so code and
// tests find controls by the ids that the program's dialogs have always used.
void SetControlId(QWidget* control, int id);
// The control id of `control`, or 0 when it carries none.
int ControlId(const QWidget* control);

// The first descendant of `dialog` with control id `id` and of type T, or null.
template <class T = QWidget>
T* FindControl(const QWidget* dialog, int id)
{
    if (dialog == nullptr)
        return nullptr;
    for (T* child : dialog->findChildren<T*>())
        if (ControlId(child) == id)
            return child;
    return nullptr;
}

// Dialog units: a quarter of the font's average character width across, an eighth of its height down. The
// dialogs whose places are given in these units convert them with the dialog's font.
QRect DialogUnitsToPixels(const QFont& font, const QRect& units);
QSize DialogUnitsToPixels(const QFont& font, const QSize& units);

}  // namespace platform
