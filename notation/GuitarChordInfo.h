#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "render/GuitarChordDrawer.h"
#include "core/LogFont.h"

class CEnfReader;
class CEnfWriter;
class IPropertiesOwner;

// The description of a guitar chord: root and bass note (bits 0-5 a letter index into " CDEFGAB", bit 6 sharp,
// bit 7 flat), the kind, extension and added texts (zero-padded, not terminated when full) and the fret diagram
// that the chord drawer reads. 56 bytes in the undo records of the original layout; here a plain value.
struct CGuitarChordInfo {
    static constexpr std::uint8_t kSharp = 0x40;
    static constexpr std::uint8_t kFlat = 0x80;

    std::uint8_t root = 0;
    std::uint8_t bass = 0;
    std::array<char, 4> kind{};
    std::array<char, 6> extension{};
    std::array<char, 10> added{};
    TChordDiagram diagram;

    // All zero (no strings, no frets).
    void Clear();
    // The description of a new chord: cleared, with 6 strings and 5 frets.
    static CGuitarChordInfo NewChord();

    int GetStringCount() const { return diagram.stringsAndFrets >> 4; }
    int GetFretCount() const { return diagram.stringsAndFrets & 0x0F; }
    int GetFirstFret() const { return diagram.firstFret & 0x0F; }
    // The texts up to their first zero.
    std::string GetKind() const { return Text(kind.data(), kind.size()); }
    std::string GetExtension() const { return Text(extension.data(), extension.size()); }
    std::string GetAdded() const { return Text(added.data(), added.size()); }
    // Stores a text cut to the field's size.
    static void SetText(char* field, std::size_t size, std::string_view text);

    // The record fields after the vertical word, up to the string values (the display byte is the chord's).
    void Read(CEnfReader& reader);
    void Write(CEnfWriter& writer) const;

    bool operator==(const CGuitarChordInfo& other) const;

private:
    static std::string Text(const char* field, std::size_t size);
};

// The letter of a note in the chord coding with its "#" or "b"; empty for no letter.
std::string SpellChordNote(std::uint8_t note);
// The major and minor kinds in the long ("maj", "min") or short ("M", "m") spelling; other texts unchanged.
std::string SpellChordKind(std::string_view kind, bool longNames);
// The chord name: root, kind, extension, added texts and "/" with the bass note when there is one.
std::string BuildChordName(const CGuitarChordInfo& info, bool longNames);

// The document options that guitar chords follow, with the defaults used where the document defines none.
struct TGuitarChordSettings {
    static constexpr std::int32_t kFontOption = 8192;
    static constexpr std::int32_t kColourOption = 8193;
    static constexpr std::int32_t kAppearanceOption = 8194;
    static constexpr std::int32_t kScaleOption = 8195;
    static constexpr std::int32_t kLongNamesOption = 8196;

    TLogFont font = DefaultFont();
    std::uint32_t colour = 0;
    std::int32_t appearance = 0;  // 0 name and fretboard, 1 fretboard only, 2 name only
    std::int32_t scaleStep = 2;   // scale percent 110 - 5 × step
    bool longNames = false;

    std::int32_t GetScalePercent() const { return 110 - 5 * scaleStep; }
    // The options of a document; values outside their ranges (or not defined) keep the defaults.
    static TGuitarChordSettings FromDocument(const IPropertiesOwner& document);
    static TLogFont DefaultFont();
};
