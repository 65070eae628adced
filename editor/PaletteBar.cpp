#include "editor/PaletteBar.h"

#include <QContextMenuEvent>
#include <QVariant>

CPaletteBar::CPaletteBar(QWidget* frame, int paletteId, const QString& caption)
    : CPVToolBox(frame, caption), m_paletteId(paletteId)
{
    setProperty("ctrlId", paletteId);
}

void CPaletteBar::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_menu) {
        event->ignore();
        return;
    }
    m_menu(m_paletteId, event->globalPos());
}
