#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QString>

// One glyph of the music font by its SMuFL name and code point.
struct TMusicGlyph {
    QString name;
    char32_t codePoint = 0;
    double spaceAfter = 0;  // staff spaces left free after the glyph
};

// Extra strokes over a music picture: the painter's origin is the left end of the glyph row's baseline, y runs
// upward (as the font's metadata gives boxes), a unit is a pixel and `staffSpace` pixels make a staff space; pen
// (a stem's thickness) and brush are in the picture's ink.
using MusicPictureStrokes = std::function<void(QPainter& painter, double staffSpace)>;

// A button picture drawn at run time from the music font: `glyphs` side by side on one baseline, the whole row
// (with `strokesBox`, where the strokes reach, in staff spaces as GetNamedBox gives boxes) scaled to fill most
// of a `size` × `size` square and centred in it, on a transparent ground, in `ink`. A null pixmap when the music
// font is not loaded or lacks one of the glyphs.
QPixmap MusicGlyphPicture(const std::vector<TMusicGlyph>& glyphs, int size, const QColor& ink,
                          const MusicPictureStrokes& strokes = {}, const QRectF& strokesBox = {});

// The ink of button pictures for the palette in use: the button text's colour, dark on a light palette and
// light on a dark one.
QColor ButtonPictureInk();
