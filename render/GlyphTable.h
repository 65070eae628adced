#pragma once

#include <array>

#include <QRectF>
#include <QString>
#include <QStringList>

#include "render/FontMetadata.h"

// One symbol of the music font as notation objects name it by glyph id (0-143). The symbol is a run of SMuFL
// glyphs (most ids one glyph; accidentals in parentheses three), or, for rehearsal marks, which the music font
// does not carry, a short text in a bold sans font. Offsets and scales keep the score's geometry in staff
// spaces while the glyphs come from a SMuFL font: `dy` moves the glyph's origin from the point a drawer gives
// (positive downward, in staff spaces of the font spacing); `scale` draws cue and grace forms smaller.
struct TGlyphEntry {
    QStringList names;  // SMuFL glyph names, drawn one after the other
    QString text;       // the characters drawn (SMuFL code points, or the text of a text entry)
    double dy = 0;
    double scale = 1;
    bool isText = false;
    // Drawn turned a quarter counter-clockwise, so that a glyph that SMuFL draws along a line runs upward (the
    // arpeggio's wavy line).
    bool upright = false;
};

// The glyph table and the music font behind it: Bravura, loaded once from the program folder
// ("fonts/bravura/bravura.otf") with its metadata ("metadata.json": glyph boxes and advance widths in staff
// spaces). Lives for the whole run; user-interface thread.
class CMusicFont {
public:
    static constexpr int kGlyphCount = 144;

    static CMusicFont& Instance();

    // True when the font file was loaded (the fonts are then drawn); false names what failed in `error`.
    bool IsLoaded() const { return !m_family.isEmpty(); }
    const QString& GetError() const { return m_error; }
    // The family name of the loaded music font ("" when not loaded).
    const QString& GetFamily() const { return m_family; }
    // The entry of a glyph id; null outside 0-143.
    static const TGlyphEntry* GetEntry(int id);
    // The box of an entry in staff spaces with y upward (left, bottom) to (right, top), from the metadata;
    // empty when the metadata lacks one of its glyphs or for text entries.
    QRectF GetBox(int id) const;
    // The advance width of an entry in staff spaces (0 when unknown); for an upright entry its advance upward.
    double GetAdvance(int id) const;
    // The SMuFL code point of a glyph name used by the table; 0 for names the table does not use.
    static char32_t CodePointOf(const QString& name);
    // The metadata's box of one glyph name (y upward), empty when it has none.
    QRectF GetNamedBox(const QString& name) const;
    // The metadata's advance width of one glyph name in staff spaces (0 when it has none).
    double GetNamedAdvance(const QString& name) const;

private:
    CMusicFont();
    void Load();
    // The box and advance of an entry from the metadata (what GetBox and GetAdvance answer, kept after Load).
    QRectF ComputeBox(int id) const;
    double ComputeAdvance(int id) const;

    QString m_family;
    QString m_error;
    TFontMetadata m_metadata;
    std::array<QRectF, kGlyphCount> m_idBoxes{};
    std::array<double, kGlyphCount> m_idAdvances{};
};
