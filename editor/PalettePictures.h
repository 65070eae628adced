#pragma once

#include <QPixmap>

// The pictures of the notation palettes' buttons, drawn at run time from the music font (a text label where the
// font has no glyph for the tool) and kept once drawn. `bitmap` is a base picture id of the palette contents plus
// the state: 0 normal, 1 pressed or selected, 2 disabled, 3 under the pointer. A null pixmap for an id that no
// palette button has.
QPixmap PalettePicture(int bitmap);
