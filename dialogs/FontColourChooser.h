#pragma once

#include <cstdint>

#include "core/LogFont.h"

class QWidget;

// The font chooser of the dialogs that edit a text style's font (Header, Text Styles): Qt's font dialog with its
// effects (underline, strike-out) starting from the record, then the program's colour dialog starting from the
// colour. True, with both replaced, only when both dialogs ended with OK; otherwise nothing changes.
bool ChooseFontAndColour(QWidget* parent, TLogFont& font, std::uint32_t& colour);
