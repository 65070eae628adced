#include "editor/PaletteBar.h"

#include <QContextMenuEvent>
#include <QVariant>

CPaletteBar::CPaletteBar(QWidget* frame, int paletteId, const QString& caption)
    : CPVToolBox(frame, caption), m_paletteId(paletteId)
{
    setProperty("ctrlId", paletteId);
    // A palette never takes the keyboard: a tool chosen on it leaves the keys with the score, so the letter and
    // digit keys typed next still choose tools and commands there.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Wide enough for its title and the title bar's buttons: a palette is known by its title.
    constexpr int kTitleBarButtons = 56;
    setMinimumWidth(fontMetrics().horizontalAdvance(caption) + kTitleBarButtons);
}

void CPaletteBar::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_menu) {
        event->ignore();
        return;
    }
    m_menu(m_paletteId, event->globalPos());
}
