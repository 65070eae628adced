#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CEnfReader;

// The chord description that an old "guch" record carries (56 bytes in memory): root and bass in the letter
// coding of guitar chords, the three zero-padded texts, strings and frets, first fret and one value per string.
struct CEnfLegacyChordData {
    static constexpr int kMaxStrings = 16;

    std::uint8_t root = 0;
    std::uint8_t bass = 0;
    std::array<char, 4> kind {};
    std::array<char, 6> extension {};
    std::array<char, 10> added {};
    std::uint8_t stringsAndFrets = 0; // high nibble: string count; low nibble: frets shown
    std::uint8_t firstFret = 0;
    std::array<std::uint16_t, kMaxStrings> strings {};

    bool operator==(const CEnfLegacyChordData&) const = default;
};

// One syllable of a lyric entry in an old text block: its text and the connector after it ('-' hyphen, '_'
// extender, ' ' word end).
struct CEnfLegacySyllable {
    std::string text;
    char connector = ' ';

    bool operator==(const CEnfLegacySyllable&) const = default;
};

// One graphic record of an old ENF file: the symbol's tag, its rectangle in page units (9144 per inch) and the
// fields of its body, as the file held them. Fields a record's kind does not carry stay 0 (the voice of kinds
// that carry one stays -1 in files too old to store it). Owned by its record list; the conversion into score
// objects reads it and fills `measureIndex`.
struct CEnfLegacyRecord {
    // A point of a slur or tie curve, in page units.
    struct Point {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const Point&) const = default;
    };

    // Reads the header and the body. `version` is the file's version; `resolution` (dots per inch, above 0)
    // converts the lengths. Answers the count byte; a read past the end of the data leaves the stream failed.
    std::uint8_t Read(CEnfReader& stream, std::uint16_t version, std::int32_t resolution);
    void ReadHeader(CEnfReader& stream, std::uint16_t version, std::int32_t resolution);
    void ReadBody(CEnfReader& stream, std::uint16_t version, std::int32_t resolution);
    // The inner curve points of a slur or tie of a file below version 266, which stores only the end points (in
    // the third and fourth point).
    void ComputeArcControls();

    bool IsHidden() const { return (flags & kHiddenFlag) != 0; }
    // Whether the record uses a text-block entry: the text of a "text" record, the lyrics of a "vrte" or "grcn".
    bool HasText() const;
    bool HasLyrics() const;

    static constexpr std::uint8_t kHiddenFlag = 2;

    std::uint32_t tag = 0;
    std::uint8_t count = 0;
    std::uint8_t flags = 0;
    std::int32_t offset = 0;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    std::int32_t kind = 0;
    std::int32_t link = 0;
    std::int32_t value = 0;
    std::int32_t voice = 0;
    // "kysg" accidental count, "barl" ending count, "ped^" count, "tupl" count.
    std::int32_t number = 0;
    // "tupl": the number of notes in whose time the count plays.
    std::int32_t inTimeOf = 0;
    // "barl": low nibble the first ending number, a high bit a closed ending.
    std::int32_t ending = 0;
    // "ped^": x of the step, relative to the pedal's start.
    std::int32_t x = 0;
    // "beam": the two lengths of files from version 280.
    std::array<std::int32_t, 2> lengths {};
    // "arpg".
    std::int32_t flag = 0;
    std::int32_t direction = 0;
    // "tmsg".
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
    // "temk".
    std::int32_t beatUnit = 0;
    std::int32_t beatDots = 0;
    std::int32_t beatsPerMinute = 0;
    // "not~": the staff position is 32640 + step.
    std::int32_t step = 0;
    std::int32_t accidental = 0;
    // "stem": duration code, dots, stem kind (0 rest, bit 3 stem up) and the articulation and flag bytes.
    std::int32_t duration = 0;
    std::int32_t dots = 0;
    std::int32_t stemKind = 0;
    std::uint8_t articulationA = 0, articulationB = 0, articulationB2 = 0, articulationC = 0;
    std::uint8_t flagByte = 0, countByte = 0;
    // "slur", "slu-", "tieb", "tie-".
    std::array<Point, 4> points {};
    // "text": offset of its entry; "vrte", "grcn": offset of the lyric entry (0 for none). Counted back from the
    // end of the record list's text block.
    std::int32_t textOffset = 0;
    // Resolved from the text block once the record list has been read.
    std::string text;
    std::int32_t textStyle = 0;
    std::vector<CEnfLegacySyllable> lyrics;
    // "guch".
    CEnfLegacyChordData chord;
    // The column of the line the record falls in, given by the conversion.
    std::int32_t measureIndex = 0;
};
