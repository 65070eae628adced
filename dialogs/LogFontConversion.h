#pragma once

#include <QFont>

#include "core/LogFont.h"

// A logical font record as a Qt font and back: face, size in pixels (the record's height, whose sign only says
// whether it counts the cell or the character), weight, italic, underline and strike-out. Fields Qt has no use
// for come back as the record had them.
QFont ToQFont(const TLogFont& record);
TLogFont FromQFont(const QFont& font, const TLogFont& base);
