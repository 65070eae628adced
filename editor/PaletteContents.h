#pragma once

#include <span>

#include <QSize>

class CPVToolBox;
class QWidget;

// The buttons of the seven notation palettes, as data: which tool each button sends, its base picture id (the
// four pictures of a button are base, base + 1 pressed, base + 2 disabled and base + 3 under the pointer) and the
// flyouts that group related tools behind one button whose face is the last tool chosen in them.

// One tool of a palette or a flyout. Command -1 is an empty cell.
struct TPaletteTool {
    int command;
    int bitmap;
    const char* name;  // tool tip; null for an empty cell
};

// A cell of a palette: one tool, or a flyout (flyoutId non-zero) whose face starts as the tool `faceCommand`.
struct TPaletteCell {
    TPaletteTool tool;           // a plain button
    int flyoutId = 0;            // control id of the flyout's box, and the string of its caption where one exists
    int faceCommand = 0;         // the flyout's first face
    int flyoutColumns = 0;       // 0: one row
    std::span<const TPaletteTool> flyout;
};

// A palette: its control id, the button size (the first `tallCount` buttons are `tallSize`), the columns of its
// floating layout and its cells in button order.
struct TPaletteLayout {
    int paletteId;
    QSize buttonSize;
    QSize tallSize;
    int tallCount;
    int columns;
    std::span<const TPaletteCell> cells;
};

// The seven palettes in creation order.
std::span<const TPaletteLayout> PaletteLayouts();
// The layout of a palette by its control id (16384 to 16390); null for another id.
const TPaletteLayout* FindPaletteLayout(int paletteId);
// The tool whose base picture is `bitmap`, with the button size it is drawn for; null when no button has it.
const TPaletteTool* FindPaletteToolByBitmap(int bitmap, QSize* size = nullptr);

// Picture of an empty cell.
constexpr int kEmptyCellBitmap = 41096;
// The rehearsal-mark tools and their pictures: 8 per mark, the second four being the alternate set.
constexpr int kFirstRehearsalTool = 16536;
constexpr int kLastRehearsalTool = 16545;
constexpr int kFirstRehearsalBitmap = 41577;
// The base picture of a rehearsal-mark tool in the normal or the alternate set.
constexpr int RehearsalBitmap(int tool, bool alternate)
{
    return kFirstRehearsalBitmap + 8 * (tool - kFirstRehearsalTool) + (alternate ? 4 : 0);
}

// Fills an empty palette box with its buttons and flyouts and lays it out. The flyout boxes float over `frame`.
void FillPalette(CPVToolBox& palette, const TPaletteLayout& layout, QWidget* frame);
