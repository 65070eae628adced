#pragma once

// The page maker: synthetic 1-bit pages of printed music for recognition tests and benchmarks, drawn with exact
// geometry (staff lines, system joins, barlines, stems and any ink block) and the music font Bravura (note heads),
// at a chosen resolution, tilt and noise, together with the truth of what was drawn.
//
// Coordinates are pixel indices: column x from the left, row y from the top, and a shape covers the pixels whose
// centres lie inside it. A level line of thickness t centred on row r covers the rows r - t/2 <= y < r + t/2 (for
// odd t exactly the t rows around r). Everything is placed on the level page first and then turned by the tilt
// about the page centre ((width - 1) / 2, (height - 1) / 2); a positive tilt turns the page clockwise on the
// screen, so lines fall to the right. The truth is given on the turned page.
//
// The page comes in the working polarity of recognition: a set bit is paper, a clear bit ink; the row padding is
// paper. Its resolution is stored in the image (the dots-per-inch view).
//
// Typical use:
//     CPageMaker maker = CPageMaker::A4(300, 12, 2);   // 12 staves in systems of two, barlines, joins
//     maker.SetTilt(0.4);
//     maker.SetNoise({.seed = 7, .flipRate = 0.001});
//     TDrawnPage page = maker.Draw();
//     page.truth.LineY(stave, line, x) ...
// The maker needs a Qt GUI application (for the font); without the music font, heads are drawn as ellipses of
// the same box.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "image/ImgBitmap.h"

class QPainter;

namespace testsupport {

// A stave on the level page.
struct TStaveSpec {
    double left = 0;        // first column of the lines
    double right = 0;       // column after the lines
    double top = 0;         // centre row of the top line
    double interline = 20;  // rows between the centres of neighbouring lines
    double thickness = 3;   // rows of each line
    int lines = 5;

    double LineCentre(int line) const { return top + line * interline; }
};

// Random damage, all drawn from one seed.
struct TPageNoise {
    std::uint32_t seed = 1;
    double flipRate = 0.0;    // fraction of the page's pixels flipped (ink to paper or back), after the tilt
    int breaksPerLine = 0;    // short gaps cut into every staff line at random places
    int breakLength = 2;      // longest gap in columns (each gap 1 .. breakLength)
    int thicknessJitter = 0;  // staff-line thickness varies by up to this many rows, segment by segment
};

// How a barline is drawn: its lines (thin or thick, 0.16 and 0.5 staff spaces, 0.4 spaces apart) and its repeat
// dots (0.5 spaces wide, 0.25 spaces from the thin line, in the second and third spaces of every stave).
enum class EBarStyle {
    kSingle,          // one thin line
    kDouble,          // thin thin
    kFinal,           // thin thick
    kStartRepeat,     // thick thin, dots right
    kEndRepeat,       // dots left, thin thick
    kThinThickThin,   // dots left, thin thick thin, dots right
};

struct TBarlineTruth {
    int firstStave = 0;
    int lastStave = 0;
    double xMin = 0;  // the columns the barline covers on the turned page, [xMin, xMax)
    double xMax = 0;
    EBarStyle style = EBarStyle::kSingle;
};

// A bracket or a brace at the left of a system.
struct TBraceTruth {
    int firstStave = 0;
    int lastStave = 0;
    bool curly = false;  // a brace (true) or a bracket
};

struct THeadTruth {
    int stave = 0;
    int step = 0;  // half spaces below the top line: 0 on the top line, 8 on the bottom line of five
    double x = 0;  // centre on the turned page
    double y = 0;
};

// An ossia staff drawn above a stave: the ossia's own index among the truth's staves, and the stave it belongs to.
struct TOssiaTruth {
    int stave = 0;
    int ossia = 0;
};

// A guitar fret diagram drawn by the program's chord drawer: its grid's box on the level page (the nut on top, the
// lines' pixels included), its strings and fret lines (the nut counted), and for each string, left to right, the
// fret cell of its finger dot (0 none).
struct TFretTruth {
    int stave = 0;
    int strings = 0;
    int frets = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    int stringGap = 0;
    std::vector<int> dots;
};

// A clef of the music font drawn by CPageMaker::AddClef (tests/support/PageMakerClefs.cpp).
enum class EClefGlyph { kG, kF, kC, kPercussion };
struct TClefTruth {
    int stave = 0;
    EClefGlyph kind = EClefGlyph::kG;
    int line = 0;         // the line it stands on, 1 (bottom) to 5
    bool change = false;  // the smaller glyph of a clef change
    int code = 0;         // the clef code recognition gives it: 1 G, 2 F, 3 to 5 C (lower, centred, higher), 10
    double left = 0, top = 0, right = 0, bottom = 0;  // the glyph's box on the turned page
};

// The box of a drawn sign on the level page, [left, right) x [top, bottom) in pixels.
struct TSignBox {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The dynamics letters and pedal marks of the music font that CPageMaker::AddDynamic draws.
enum class EDynamicGlyph { kP, kPP, kMP, kMF, kF, kFF, kFP, kSF, kSFZ, kPedal, kPedalUp };

// Notes with stems (drawn by PageMakerNotes.cpp). Heads: the music font's filled, half and whole heads.
enum class EHeadKind { kFilled, kOpen, kWhole };

struct TNoteHeadSpec {
    int step = 0;       // half spaces below the top line
    bool left = false;  // left of the stem (the usual side of a stem up); else right
    EHeadKind kind = EHeadKind::kFilled;
    int dots = 0;       // augmentation dots right of the chord, 0 .. 3
    int staffShift = 0; // the head stands on the chord's stave (0), the one above (-1) or the one below (+1)
};

// A chord on one stem. The stem's left column is x; a left head ends at the stem's right edge, a right head
// starts at its left edge. The stem runs from the head farthest from the tip to `length` spaces beyond the head
// nearest the tip (or to the beam that the chord belongs to). Ledger lines are drawn for heads off the stave.
struct TChordSpec {
    int stave = 0;
    double x = 0;
    std::vector<TNoteHeadSpec> heads;
    int stem = 1;         // +1 up, -1 down, 0 none (whole notes)
    double length = 3.5;  // staff spaces
    int flags = 0;        // 0 .. 4 flags of the music font at the tip
    double gapAt = 0;     // a white gap across the stem this many spaces from the tip ...
    double gapRows = 0;   // ... this many rows high (0: none)
    bool ledgers = true;  // ledger lines drawn for heads off the stave
    double size = 1;      // heads, stem thickness and flags at this fraction of the stave's size (grace notes)
    bool slash = false;   // a stroke across the stem near the tip (a slashed grace note)
};

// A beam of 1 to 4 lines (0.5 spaces thick, 0.25 apart unless given) joining the tips of chords, straight from the
// first chord's tip to the last's; `rise` moves the last tip up by that many rows (any slope). A chord whose stem
// runs the other way than the first chord's reaches through the lines to their far edge.
// With `level` above 0 the entry adds lines to a beam already placed over its chords: lines level .. level +
// lines - 1 (counted from the tip) over chords firstChord .. lastChord, along that beam's line; with `hook` not 0
// (and firstChord = lastChord) they are a half beam of that many spaces right (positive) or left of the stem.
struct TBeamSpec {
    // The score painter's beam band: 187 and 375 position units of 256 a staff step.
    static constexpr double kProgramThickness = 187.0 / 512;
    static constexpr double kProgramPitch = 375.0 / 512;

    int firstChord = 0;
    int lastChord = 0;
    int lines = 1;
    double rise = 0;
    int level = 0;
    double hook = 0;
    double thickness = 0.5;  // staff spaces
    double pitch = 0.75;     // from one line's edge to the next one's
};

struct TChordTruth {
    int stave = 0;
    int direction = 0;  // 0 stem up, 1 stem down, -1 no stem
    double stemLeft = 0, stemRight = 0, stemTop = 0, stemBottom = 0;  // level page
    int flags = 0;
    int beamLinesLeft = 0, beamLinesRight = 0;
    std::vector<int> codes;  // recogniser staff codes: 136 the top line, 128 the bottom line
    std::vector<bool> filled;
    std::vector<bool> left;
    int dots = 0;
    std::vector<int> shifts;  // each head's stave relative to the chord's (codes are of the head's own stave)
};

// A grace note drawn by CPageMaker::AddGraceNote: the recogniser staff code of its head and the glyph's box.
struct TGraceTruth {
    int code = 0;
    TSignBox box;
};

struct TPageTruth {
    int dpi = 0;
    int width = 0;
    int height = 0;
    double tiltDegrees = 0;
    std::vector<TStaveSpec> staves;  // as placed on the level page
    std::vector<TBarlineTruth> barlines;
    std::vector<TBraceTruth> braces;
    std::vector<THeadTruth> heads;
    std::vector<TOssiaTruth> ossias;
    std::vector<TFretTruth> frets;
    std::vector<TClefTruth> clefs;
    std::vector<TChordTruth> chords;

    // The centre row of a staff line at column x of the turned page (line 0 is the top line).
    double LineY(int stave, int line, double x) const;
    // The first and the last column of a staff line on the turned page, with the row of its centre there.
    void LineEnds(int stave, int line, double& xLeft, double& yLeft, double& xRight, double& yRight) const;
    // A point of the level page on the turned page.
    void Turn(double x, double y, double& xOut, double& yOut) const;
};

struct TDrawnPage {
    ImgBitmapPtr image;
    TPageTruth truth;
};

// A 1-bit page in working polarity (paper set, ink clear, the row padding paper) with its resolution stored, ink
// where `ink` says so; null when out of memory.
ImgBitmapPtr MakeWorkingPage(int width, int height, int dpi, const std::function<bool(int x, int y)>& ink);

// Every stroke one pixel thicker (a pixel more on its right and lower side) or, where it is at least two pixels
// across, one pixel thinner (a pixel less on its left and upper side), so that no hairline vanishes: the stroke
// damage of a degraded page. `ink` holds one entry a pixel, row by row, non-zero for ink.
void ChangeStrokes(std::vector<std::uint8_t>& ink, int width, int height, bool thicker);
// The same on a page in working polarity, in place.
void ChangePageStrokes(ImgBitmap& page, bool thicker);

class CPageMaker {
public:
    CPageMaker(int width, int height, int dpi);

    // An A4 page (8.27 x 11.69 inches) with `staves` staves of 0.07-inch interline spread evenly between margins of
    // 0.6 inch at the sides and 0.8 inch at top and bottom; `perSystem` staves form a system, joined at the left
    // and with four measures whose barlines run through the system; `headsPerMeasure` heads with stems in each
    // measure of each stave.
    static CPageMaker A4(int dpi, int staves, int perSystem = 1, int headsPerMeasure = 0);

    // An A4 page with `systems` systems of `perSystem` staves spread evenly between the margins of A4; each system
    // carries a start repeat, a double barline, an end repeat, a single barline (at 25, 45, 60 and 80 percent of
    // the staff width) and a final barline ending at the staves' end. The staves of a system are joined at the
    // left; their barlines run through the system, or with `choir` stop at each stave.
    static CPageMaker A4BarlineStyles(int dpi, int systems, int perSystem, bool choir = true);

    // A page with one system of `staves` staves (0.07-inch interline, lines 2 pixels thick, `pitch` pixels apart, the
    // first top line at row `top`) across the page between margins of 0.6 inch, joined at the left, split into
    // `measures` equal measures by barlines through the system.
    static CPageMaker OneSystem(int width, int height, int dpi, int staves, double top, double pitch, int measures);

    // A grand staff (interline 21, the staves 13 spaces apart, barlines at 1300 and 2277) on a page 2400 x 1000 at
    // 300 dpi with beamed groups of filled heads, beams 0.5 spaces thick at the score painter's line pitch. Stave 0,
    // first measure: two eighths up, four sixteenths down (falling), three thirty-seconds up (rising); second
    // measure: an eighth and a sixteenth up with a half beam toward the sixteenth, an eighth and two sixteenths up.
    // Stave 1: two eighths inside the stave, a stem up from a head under it and one down from a head over it.
    // Last, two eighths across the gap, down from stave 0 and up from stave 1. Chords 0 to 17 in that order.
    static CPageMaker BeamedGrandStaff();

    // Returns the stave's index.
    int AddStave(const TStaveSpec& stave);
    const TStaveSpec& Stave(int i) const { return m_staves[static_cast<std::size_t>(i)]; }
    // A vertical stroke at the left end of the staves from the top line of the first to the bottom line of the last.
    void JoinSystem(int firstStave, int lastStave, double thickness);
    // A barline centred on column x from the top line of the first stave to the bottom line of the last.
    void AddBarline(int firstStave, int lastStave, double x, double thickness);
    // A barline of a style whose lines begin at column x (the left edge of its first line), from the top line of
    // the first stave to the bottom line of the last; `choir`: the lines stop at each stave (a system of choir
    // staves), with one truth entry per stave. The staves' interline of the first stave sets the sizes.
    void AddStyledBarline(int firstStave, int lastStave, double x, EBarStyle style, bool choir = false);
    // A bracket (a thick line with hooks at its ends) or a brace (the music font's brace glyph, scaled evenly to the
    // system's height), its right edge one staff space left of the first stave's left end.
    void AddBracket(int firstStave, int lastStave);
    void AddBrace(int firstStave, int lastStave);
    // A gap [x0, x1) in one line of a stave (line -1: every line).
    void AddBreak(int stave, int line, double x0, double x1);
    // A black note head centred on column x at a step of the stave; stem +1 up, -1 down, 0 none.
    void AddHead(int stave, double x, int step, int stem);
    // An ossia staff over columns [left, right) above a stave: five lines three quarters of the stave's interline
    // apart, its bottom line one and a half spaces above the stave's top line. Returns its index among the staves
    // (the truth lists it among the ossias too).
    int AddOssia(int stave, double left, double right);
    // Any block of ink [left, right) x [top, bottom) on the level page.
    void AddRect(double left, double top, double right, double bottom);
    // A glyph of the music font (a SMuFL code point, such as 0xE062 for the F clef) with its origin on column x at a
    // step of the stave, at the stave's size (em = four staff spaces). Nothing is drawn without the font.
    void AddGlyph(int stave, double x, int step, char32_t codePoint);
    // A clef whose box begins at column x: G on line 2, F on line 4, C on `line` (1 to 4, 0 for 3), percussion on
    // the middle; `change` draws the smaller glyph of a clef change. The truth lists it with its box and code.
    // Without the music font nothing is drawn and nothing listed.
    void AddClef(int stave, double x, EClefGlyph kind, int line = 0, bool change = false);
    // A text in Liberation Serif, `pixelSize` pixels high, its baseline starting at (x, y) of the level page: an
    // instrument name, a title; bold and italic as the score painter sets a tuplet's number.
    void AddText(double x, double y, const std::string& text, int pixelSize, bool boldItalic = false);
    // A fret diagram drawn by the program's chord drawer, its centre on column x and its last fret line on row
    // `bottom` of the level page, its strings about a staff space of the stave apart; `dots` gives, string by
    // string from the left, the fret cell of a finger dot (0 none), and `marks` the sign above the nut (0 none, 1
    // an open string, 2 a muted one). Drawn on a level page only (the truth is of the level page).
    void AddFretDiagram(int stave, double x, double bottom, int strings, int frets, const std::vector<int>& dots = {},
                        const std::vector<int>& marks = {});
    // Signs drawn with the music font (tests/support/PageMakerSigns.cpp), each returning the boxes of what it drew
    // (on the level page). Clef codes: 1 treble, 2 bass, 3 C clef on line 2, 4 alto, 5 tenor.
    // The box that the glyph AddGlyph would draw covers (empty without the font).
    TSignBox GlyphBox(int stave, double x, int step, char32_t codePoint) const;
    // A key signature of `count` sharps or flats from column x, at the clef's places, one box per accidental in
    // the order written. `shiftOctave` moves accidental k (0-based) an octave down (-1) or up (+1) when k is
    // `shifted`.
    std::vector<TSignBox> AddKeySignature(int stave, double x, int clef, int count, bool flats, int shifted = -1,
                                          int shiftOctave = 0);
    // Naturals from column x at the places of accidentals [first, first + count) of a key of the clef.
    std::vector<TSignBox> AddNaturals(int stave, double x, int clef, int first, int count, bool flats);
    // A time signature of stacked numbers (each of one or two digits) with its left edge at column x.
    TSignBox AddTimeSignature(int stave, double x, int upper, int lower);
    // The common-time sign, or the cut-time sign, with its left edge at column x.
    TSignBox AddCommonTime(int stave, double x, bool cut);
    // Any glyph with its ink starting at column x.
    TSignBox AddGlyphFrom(int stave, double x, int step, char32_t codePoint);
    // Dynamics and pedal marks of the music font (tests/support/PageMakerDynamics.cpp): the glyph with its ink
    // starting at column x and its origin (the letters' baseline) on a step of the stave; its box.
    TSignBox AddDynamic(int stave, double x, int step, EDynamicGlyph glyph);
    // A multi-measure rest over [left, right) of a stave, drawn to the music font's H bar: end strokes 0.2 spaces
    // wide from line 2 to line 4 (a twelfth of a space beyond each), a bar 0.8 spaces thick on the middle line
    // between them, and `count` in time-signature digits centred above the stave (none for 0). The H bar's box.
    TSignBox AddMultiMeasureRest(int stave, double left, double right, int count);
    // Returns the chord's index.
    int AddChord(const TChordSpec& chord);
    // Signs of the music font beside a chord added before (tests/support/PageMakerNotes.cpp), each returning its
    // box. An accidental (such as 0xE262, a sharp) at the step of head `head`, `gap` spaces left of the chord's
    // leftmost head and of the head's ledger line.
    TSignBox AddAccidental(int chord, int head, char32_t codePoint, double gap = 0.2);
    // A mark (an articulation, a fermata, a bowing) centred on the chord's heads, `gap` spaces above its highest
    // point (head or stem tip) or below its lowest.
    TSignBox AddChordMark(int chord, char32_t codePoint, bool above, double gap = 0.35);
    void AddBeam(const TBeamSpec& beam);
    // Marks drawn beside notes (tests/support/PageMakerMarks.cpp). A glyph of the music font centred on column
    // `centreX`, its ink ending on row `edgeY` (above: the glyph's bottom there) or starting there (below); its box.
    TSignBox AddMark(int stave, double centreX, double edgeY, bool above, char32_t codePoint);
    // A grace note of the music font, stem up with its flag, plain or slashed, its glyph's origin (the head's left
    // edge) on column x and its head on a step of the stave, with ledger lines across the head off the stave.
    TGraceTruth AddGraceNote(int stave, double x, int step, bool slashed);
    // A polygon through the points of the level page: filled, or its outline drawn with a pen `penWidth` wide
    // (closed or open).
    void AddPolygon(const std::vector<std::pair<double, double>>& points, bool filled, double penWidth = 1,
                    bool closed = false);
    // Slurs, ties and hairpins (tests/support/PageMakerArcs.cpp), drawn as polygons; each returns its box on the
    // level page. An arc from (x0, y0) to (x1, y1) whose middle lies `bow` rows off the chord (negative: above, an
    // arc bowing up), `thickness` rows thick in the middle and a third of that at its ends.
    TSignBox AddArc(double x0, double y0, double x1, double y1, double bow, double thickness);
    // A hairpin from column x0 to x1 centred on row y, `opening` rows between the lines' centres at its open end
    // (the right end of a crescendo, the left of a decrescendo), its lines `pen` thick.
    TSignBox AddHairpin(double x0, double x1, double y, double opening, bool crescendo, double pen = 2.5);
    // Paper painted over the glyphs and polygons in [left, right) x [top, bottom) (staff lines and blocks stay).
    void AddPaper(double left, double top, double right, double bottom);
    void SetTilt(double degrees) { m_tilt = degrees; }
    void SetNoise(const TPageNoise& noise) { m_noise = noise; }

    TDrawnPage Draw() const;

private:
    // Chords and beams with the painter of the level page; their truth appended.
    void DrawNotes(QPainter& painter, TPageTruth& truth) const;

    struct TBreak {
        int stave, line;
        double x0, x1;
    };
    struct TRect {
        double left, top, right, bottom;
    };
    struct THead {
        int stave;
        double x;
        int step, stem;
    };
    struct TGlyph {
        int stave;
        double x;
        int step;
        char32_t codePoint;
    };
    struct TText {
        double x, y;
        std::string text;
        int pixelSize;
        bool boldItalic;
    };
    struct TFret {
        int stave;
        double x, bottom;
        int strings, frets;
        std::vector<int> dots, marks;
    };
    // Draws the fret diagrams (tests/support/PageMakerFrets.cpp) and notes their truth.
    void PaintFretDiagrams(QPainter& painter, TPageTruth& truth) const;
    // Draws the polygons and paints the paper rectangles (tests/support/PageMakerMarks.cpp).
    void PaintMarks(QPainter& painter) const;
    struct TPolygon {
        std::vector<std::pair<double, double>> points;
        bool filled, closed;
        double penWidth;
    };

    int m_width;
    int m_height;
    int m_dpi;
    double m_tilt = 0;
    TPageNoise m_noise;
    std::vector<TStaveSpec> m_staves;
    std::vector<TBreak> m_breaks;
    std::vector<TRect> m_rects;  // joins, barlines and blocks
    std::vector<TBarlineTruth> m_barlines;
    std::vector<TBraceTruth> m_braces;
    std::vector<THead> m_heads;
    std::vector<TOssiaTruth> m_ossias;
    std::vector<TGlyph> m_glyphs;
    std::vector<TText> m_texts;
    std::vector<TFret> m_frets;
    std::vector<TClefTruth> m_clefs;  // boxes on the level page
    std::vector<TChordSpec> m_chords;
    std::vector<TBeamSpec> m_beams;
    std::vector<TPolygon> m_polygons;
    std::vector<TRect> m_paper;
};

}  // namespace testsupport
