/*
 * Maps the program's font record to a Qt font and back, with the old record as base for the return
 * trip.
 */
#include "dialogs/LogFontConversion.h"

#include <algorithm>

#include <cstdlib>

QFont ToQFont(const TLogFont& record)
{
    QFont font(QString::fromStdString(record.faceName));
    // Height 0 leaves Qt's default size in place.
    if (record.height != 0)
        font.setPixelSize(std::abs(record.height));
    if (record.weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(record.weight, 1, 1000)));
    font.setItalic(record.italic != 0);
    font.setUnderline(record.underline != 0);
    font.setStrikeOut(record.strikeOut != 0);
    return font;
}

TLogFont FromQFont(const QFont& font, const TLogFont& base)
{
    TLogFont record = base;
    record.faceName = TLogFont::LimitFaceName(font.family().toStdString());
    // A font sized in points has no pixel size, so it is converted at 96 dots per inch: 12 points
    // give 16 pixels.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : static_cast<int>(font.pointSizeF() * 96.0 / 72.0 + 0.5);
    if (pixels > 0)
        record.height = base.height > 0 ? pixels : -pixels;
    record.weight = static_cast<std::int32_t>(font.weight());
    record.italic = font.italic() ? 1 : 0;
    record.underline = font.underline() ? 1 : 0;
    record.strikeOut = font.strikeOut() ? 1 : 0;
    return record;
}
