#pragma once

#include <functional>

#include "editor/ToolBox.h"

// One notation palette: a tool box that carries its palette's control id (16384 to 16390) as the property
// "ctrlId" and hands a right click on itself or on its buttons to the palette menu. Owned by CPaletteBars.
class CPaletteBar final : public CPVToolBox {
public:
    // Shows the palette menu for the palette of a control id at a screen point.
    using MenuHandler = std::function<void(int paletteId, QPoint globalPos)>;

    CPaletteBar(QWidget* frame, int paletteId, const QString& caption);

    int PaletteId() const { return m_paletteId; }
    void SetMenuHandler(MenuHandler handler) { m_menu = std::move(handler); }

protected:
    // Buttons leave the context-menu request to their box, so this answers a right click anywhere on the palette.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int m_paletteId;
    MenuHandler m_menu;
};
