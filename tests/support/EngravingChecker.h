#pragma once

// The engraving checker: lays a part out, draws every page through the score painter into recording devices, and
// lists the ink boxes that overlap where no rule of engraving lets them (an accidental on a head, on a stem other
// than its own, on a rest or a barline; two heads of a chord on one place; a clef, key or time signature on a
// barline or a note; a rest on a barline; a text on a text, a clef or a signature; a syllable on a syllable, a
// note, a rest, a barline or a signature, a hyphen on a syllable; a beam on a head; a hairpin or a trill on a note, a rest, a text,
// a syllable or another hairpin or trill; a tuplet's bracket on a head, an accidental or a syllable; a staff
// group's bracket on a staff name or a signature; a tempo mark on a note, a beam or a rest; a slur through a stem
// of a chord under it or through a measure number; a dynamic on a syllable).
//
// Every layout rectangle of a page is drawn alone, so each piece of ink knows the object that drew it; what the
// page draws besides (staff lines, staff names, titles, braces) is what the whole page drew less those pieces.
// A piece drawn under a clip (a hairpin or trill cut at the end of its row) counts only within the clip. A slur
// meets what its filled band covers, not what its box does.
// The kind of a piece comes from its object's type tag and, for music-font glyphs, from the glyph's SMuFL range.
//
// Typical use:
//     testsupport::CEngravingChecker checker(painter);   // a painter with the score's text styles
//     for (const auto& collision : checker.Check(*score.GetPart(0)))
//         ADD_FAILURE() << collision.Describe();

#include <cstdint>
#include <string>
#include <vector>

#include <QPolygon>
#include <QRect>
#include <QString>

#include "render/RecordingDevice.h"

class CPart;
class CScorePainter;
class ILayoutChunk;

namespace testsupport {

// What a piece of ink is.
enum class EInk {
    kHead,
    kAccidental,
    kStem,
    kFlag,
    kDot,
    kRest,
    kBarline,
    kClef,
    kKeySignature,
    kTimeSignature,
    kText,
    kTempo,    // a tempo mark's note and figures
    kDynamic,  // a dynamic's letters
    kSlur,
    kLyric,      // a syllable
    kLyricLine,  // the hyphens and extender lines between syllables
    kHairpin,
    kTrill,      // the trill's sign and its wavy line
    kTuplet,     // a tuplet's bracket or curve (its number is a text)
    kBracket,    // the bracket of a staff group, with its hooks
    kBrace,
    kBeam,
    kLedger,
    kStaffLine,
    kOther
};

const char* InkName(EInk kind);

// One drawing call's ink box (device units) with what drew it and where it stands.
struct TInkPiece {
    QRect box;
    EInk kind = EInk::kOther;
    const ILayoutChunk* owner = nullptr;  // not owned; null for what the page draws besides its objects
    // The chord a head, accidental, stem, flag or dot belongs to (its stem), else the owner; not owned.
    const void* chord = nullptr;
    std::string object;  // the owner's type tag and id ("note 12"), or "page"
    QString text;        // the text or glyph drawn, empty for figures
    int page = 0;
    int row = 0;
    int staff = 0;     // index of the staff in its row
    int measure = -1;  // index of the measure column in the part, -1 outside every measure
    int spacing = 1;   // device distance between the lines of its staff
    // A slur's filled band (device units), empty for every other piece; its box is the band's box.
    QPolygon outline;
    // The first and last chords of a slur (their stems), which its ends may touch; not owned.
    const void* fromChord = nullptr;
    const void* toChord = nullptr;
};

// Two pieces of ink that overlap where they must not.
struct TCollision {
    TInkPiece first;
    TInkPiece second;
    // "page 1, row 2, staff 1, measure 7: accidental of note 12 overlaps head of note 15 ..."
    std::string Describe() const;
};

class CEngravingChecker {
public:
    // The painter must know the score's text styles; the checker sets its zoom (600 dots per inch) and layout.
    explicit CEngravingChecker(CScorePainter& painter);

    // Lays the part out (its pagination), draws every page and returns every piece of ink.
    std::vector<TInkPiece> CollectInk(CPart& part);
    // CollectInk, then FindCollisions.
    std::vector<TCollision> Check(CPart& part);
    // The pairs of pieces that overlap where no rule lets them.
    static std::vector<TCollision> FindCollisions(const std::vector<TInkPiece>& ink);
    // Whether the two pieces may not overlap (the rules of the checker), whatever their boxes.
    static bool MustNotMeet(const TInkPiece& a, const TInkPiece& b);
    // The ink box of one recorded drawing call (device units); empty for clip and image calls.
    static QRect InkBox(const CRecordingDevice::TCall& call, const IPaintDevice& metrics);

    double GetZoom() const { return m_zoom; }

private:
    void CollectPage(CPart& part, int page, std::vector<TInkPiece>& ink);

    CScorePainter& m_painter;  // not owned
    double m_zoom;
};

}  // namespace testsupport
