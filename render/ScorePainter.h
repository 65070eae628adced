#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <utility>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include "render/PaintDevice.h"
#include "render/TextStyleFont.h"
#include "core/LogFont.h"

class CETextStyleMgr;
class CEditHandle;
class CGuitarChordChunkDrawer;
class CLayoutRect;
class CPageStaff;
class CScorePage;
class IPropertiesOwner;

// Where an ossia staff is shown: (start, end) pairs in page units relative to the staff's x origin.
using TStaffRanges = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The geometry of one staff on the canvas, filled when the page tree adds the staff; y values are device units.
struct CPainterStaff {
    std::int32_t top = 0;      // device y of the top line
    std::int32_t spacing = 2;  // device distance between lines
    double exactSpacing = 0;   // the same without rounding
    std::int32_t lineCount = 5;
    std::int32_t xOrigin = 0;  // page units: the page's x origin plus the page system's x offset
    std::int32_t spaceAbove = 0;
    std::int32_t spaceBelow = 0;
    std::int32_t stavesInSystem = 1;
    bool ossia = false;
    TStaffRanges ranges;
    std::uint32_t flags = 0;  // kStaffFirst, kStaffLast, kStaffJoinedAbove, kStaffJoinedBelow
    std::int32_t staffNumber = 0;

    // The y of the bottom line.
    std::int32_t Bottom() const { return top + (lineCount - 1) * spacing; }
    // False for an ossia staff at page-unit x (relative to the staff's x origin) outside all of its ranges.
    bool IsPresentAt(std::int32_t x) const;
};

// One page on the canvas: its rectangle and margins in page units, and its staves top to bottom.
struct CPainterPage {
    std::vector<CPainterStaff> staves;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t topMargin = 0;
    std::int32_t leftMargin = 0;
    std::int32_t bottomMargin = 0;
    std::int32_t rightMargin = 0;
};

// The pixel size that gives a font of this family the cell height (ascent plus descent) asked for, at least 1.
int PixelSizeForCellHeight(QFont font, int cellHeight);

// A control point of a curve: page-unit x relative to the painter's x origin and a vertical position word.
struct TCurvePoint {
    std::int32_t x = 0;
    std::int32_t word = 0;
};

// The articulation record of a stem: signed bytes, negative above the chord, positive below (0 none); byte 4
// tenuto, 0 staccato, 1 accent, 2 strong accent, 5 inverted mordent, 6 mordent, 3 turn, 8 bowing, 9 "sf"/"sfz",
// 13 and 14 the accidentals above and below an ornament.
using TArticulations = std::array<std::int8_t, 16>;

// The drawing context of a score: one per score view, one for printing, one in the FFIN exporter. It holds the
// canvas of pages and staves that the page tree lays out (page units to device units through the zoom, staff
// steps and vertical position words to device y), the colour table read from the application settings at each
// BeginPaint, the stacks of pens, brushes, text colours and raster modes, the cache of twelve fonts sized to the
// staff spacing with the music glyphs, and the primitives that draw pages, staves, barlines and marks.
// It draws on an IPaintDevice (not owned) between BeginPaint and EndPaint; without one every drawing call does
// nothing while the geometry queries still work. The page and staff keys are the page tree's objects, used only
// as keys (never dereferenced). User-interface thread only.
class CScorePainter {
public:
    // Staff flags.
    static constexpr std::uint32_t kStaffFirst = 1;
    static constexpr std::uint32_t kStaffLast = 2;
    static constexpr std::uint32_t kStaffJoinedAbove = 4;
    static constexpr std::uint32_t kStaffJoinedBelow = 8;
    // Staff selectors of staff-step codes and of position words.
    static constexpr std::int32_t kStepBelow = 0x10000;
    static constexpr std::int32_t kStepOwn = 0x80000;
    static constexpr std::int32_t kStepAbove = 0x200000;
    static constexpr std::int32_t kWordBelow = 0x01000000;
    static constexpr std::int32_t kWordOwn = 0x08000000;
    static constexpr std::int32_t kWordAbove = 0x20000000;
    static constexpr std::int32_t kPageGap = 457;
    static constexpr int kFontCount = 12;
    // Text alignments of the glyph and text drawers (combine one horizontal and one vertical).
    enum EAlign : int { kAlignLeft = 0, kAlignRight = 2, kAlignCentre = 6, kAlignTop = 0, kAlignBottom = 8,
                        kAlignBaseline = 24 };

    // `textStyles` is the document's text-style table (not owned; may be null).
    explicit CScorePainter(const CETextStyleMgr* textStyles = nullptr);
    ~CScorePainter();
    CScorePainter(const CScorePainter&) = delete;
    CScorePainter& operator=(const CScorePainter&) = delete;

    // --- Canvas and selection ---
    // The document's settings owner that gives the document text-symbol fonts (not owned); null when none.
    void SetTextStyles(const IPropertiesOwner* documentSettings);
    void ResetLayout(std::int32_t layoutMode);
    void AddPage(const CScorePage* key, std::int32_t width, std::int32_t height, std::int32_t leftMargin,
                 std::int32_t topMargin, std::int32_t rightMargin, std::int32_t bottomMargin,
                 std::int32_t titleHeight, std::int32_t headerHeight, bool rightPage);
    void AddStaff(std::int32_t staffNumber, const CPageStaff* key, std::int32_t systemOffset,
                  std::int32_t spaceAbove, std::int32_t lineCount, std::int32_t lineSpacing,
                  std::int32_t spaceBelow, std::int32_t stavesInSystem, bool joinsAbove, bool joinsBelow,
                  bool firstInSystem, bool lastInSystem, bool ossia, const TStaffRanges& ranges);
    void SelectStaff(const CPageStaff* key);
    // The geometry the staff was added with; null for a key not on the canvas.
    const CPainterStaff* FindStaffGeometry(const CPageStaff* key) const;
    // Moves the y cursor at which the next staff is added (a row's space above and below its staves).
    void AdvanceStaffCursor(std::int32_t dy) { m_staffCursor += dy; }
    // Makes the page current (for the page texts); false for a key not on the canvas.
    bool SelectPageKey(const CScorePage* key) { return SelectPage(key) != nullptr; }
    std::int32_t LoadStaffOrigin();
    void SaveOrigin();
    void RestoreOrigin();
    void SetOrigin(std::int32_t x) { m_xOrigin = x; }
    std::int32_t GetOrigin() const { return m_xOrigin; }
    void SetStaffRanges(const TStaffRanges& ranges);
    const CPageStaff* GetCurrentStaff() const { return m_currentPageStaff; }
    std::int32_t GetStaffSpacing() const;
    std::int32_t GetStaffHeight(const CPageStaff* key);
    QPoint GetStaffLabelPoint(const CPageStaff* key);
    QRect GetStaffBounds() const;
    // Device rectangles as (left, top, right, bottom) with right and bottom exclusive, stored in a QRect by its
    // corners (QRect(QPoint(left, top), QPoint(right, bottom))).
    QRect GetPageRect(int page) const;
    QRect GetPageBounds(int page) const;
    QPoint GetPageOrigin(int page) const;
    QPoint GetPageOriginAt(int page) const;
    QPoint GetPageOriginUnits(int page) const;
    int PageAtPoint(QPoint pageUnits) const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    const CPainterPage& GetPage(int page) const { return m_pages.at(page); }
    int GetCurrentPageIndex() const { return m_currentPage; }
    int GetCurrentStaffIndex() const { return m_currentStaff; }
    std::int32_t GetCanvasWidth() const { return m_canvasWidth; }
    std::int32_t GetCanvasHeight() const { return m_canvasHeight; }

    void SetZoom(double zoom) { m_zoom = zoom; }
    double GetZoom() const { return m_zoom; }
    // The zoom of a printer of this resolution (dots per inch): a page inch (9144 units) prints as 97 dots per
    // 100 of the resolution, by design of the page geometry.
    static double PrinterZoom(int dpiX, int dpiY);
    // A page-unit length in device units (truncated toward zero).
    std::int32_t Scale(std::int32_t units) const { return static_cast<std::int32_t>(units * m_zoom * 0.01); }

    void BeginPaint(IPaintDevice* device, bool printMode);
    void EndPaint();
    IPaintDevice* GetDevice() const { return m_device; }
    bool IsPrintMode() const { return m_printMode; }
    std::int32_t GetPenWidth() const { return m_penWidth; }
    void SetRehearsalLetters(bool letters) { m_rehearsalLetters = letters; }
    bool GetRehearsalLetters() const { return m_rehearsalLetters; }
    void SetVoiceColours(bool on) { m_voiceColours = on; }
    bool GetVoiceColours() const { return m_voiceColours; }

    // --- Coordinates ---
    std::int32_t StaffStepToY(std::int32_t code) const;
    std::int32_t PosWordToY(std::int32_t word) const;
    double StaffStepToYExact(std::int32_t code) const;
    double PosWordToYExact(std::int32_t word) const;
    std::int32_t PositionToStaffStep(std::int32_t y, bool snap, std::int32_t preferred) const;
    std::int32_t YToStaffPosition(std::int32_t y, bool snap, std::int32_t preferredWord) const;
    bool IsRectVisible(const CLayoutRect* rect, const QRect* clip) const;
    // Page-unit x relative to the x origin in device units.
    std::int32_t DeviceX(std::int32_t x) const { return Scale(x + m_xOrigin); }

    // --- Colours ---
    COLORREF PickColour(int voice, std::uint32_t flags, COLORREF given) const;
    COLORREF GetLightColour() const;
    COLORREF GetDefaultColour() const { return m_defaultColour; }
    COLORREF GetColourSlot(int slot) const { return m_colours.at(slot); }

    // --- Drawing-object stacks ---
    void PushPen(COLORREF colour, std::int32_t width, std::int32_t style);
    void PushBrush(COLORREF colour);
    void PushTextColor(COLORREF colour);
    void PushRop2(std::int32_t mode);
    void PushAll(COLORREF colour);
    void PushColour(std::uint32_t flags, int voice, COLORREF given);
    void PopPen(int count);
    void PopBrush(int count);
    void PopTextColor(int count);
    void PopRop2(int count);
    void PopAll(int count);
    // Depths of the four stacks (pen, brush, text colour, raster mode).
    std::array<std::size_t, 4> GetStackDepths() const;

    // --- Clipping ---
    void ClipToRanges(const TStaffRanges& ranges);
    void ClearClip();

    // --- Fonts ---
    void InitFonts();
    void DeleteFonts();
    void ResetFonts();
    void SetDC(IPaintDevice* device, std::int32_t fontSpacing);
    void SelectFont(int number);
    // The description font `number` is made from at the current font spacing, after the fallback of document
    // fonts; the face is the family asked for ("Times New Roman", "Arial", the document's face, or the music font).
    TLogFont GetFontRecord(int number) const;
    // The font `number` as drawn: the record's face resolved to an installed family and its cell height turned
    // into a pixel size; the music font is sized so that four staff spaces make one em.
    QFont GetFont(int number);
    int GetSelectedFont() const { return m_selectedFont; }
    std::int32_t GetFontSpacing() const { return m_fontSpacing; }

    // --- One-glyph drawers (device coordinates) ---
    // Writes glyph `id` (0-143) of the music font with the given alignment at (x, y); an id outside the table
    // draws nothing.
    void DrawGlyph(int id, int x, int y, int align);
    void DrawHeadGlyph(int x, int y, int shape, bool rightSide, bool open, int penWidth);
    void DrawSmallHeadGlyph(int x, int y, bool rightSide, int penWidth);
    void DrawWideHeadGlyph(int x, int y, int code, bool rightSide);
    void DrawFlagGlyph(int x, int y, int count, bool downStem);
    void DrawGraceFlagGlyph(int x, int y, int count, bool downStem);
    void DrawTremoloGlyph(int x, int y, int strokes, bool below);
    void DrawClefGlyph(int kind, bool small, int x, int y);
    void DrawDotGlyph(int x, int y);
    void DrawAccidentalGlyph(int x, int y, int code, bool rightAligned);
    void DrawSmallAccidentalGlyph(int x, int y, int code, bool rightAligned);
    void DrawRestGlyph(int x, int y, int code);
    void DrawArticulationGlyph(int x, int y, int kind, bool above);
    void DrawBreathGlyph(int x, int y);
    void DrawPedalGlyph(int x, int y, int kind);
    void DrawRehearsalGlyph(int x, int y, int index, bool letters);
    void DrawTrillGlyph(int x, int y, int accidentalCode);
    void DrawCodaGlyph(int x, int y);
    void DrawSegnoGlyph(int x, int y);
    void DrawMeasureRepeatGlyph(int x, int y);
    void DrawMultiRestGlyph(int x, int y);
    void DrawBracketHookGlyph(bool upper, int x, int y);
    void DrawGlyphRun(int x, int y, int length);
    void DrawArpeggioGlyphs(int x, int top, int bottom, bool arrow);
    void DrawTimeSignatureGlyphs(int x, int y, int numerator, int denominator);
    void DrawTextCentred(int x, int y, int font, const QString& text);
    void DrawTextLeft(int x, int y, int font, const QString& text);
    void DrawTextRight(int x, int y, int font, const QString& text);

    // --- Positioned drawers (page-unit x relative to the x origin, staff steps of the current staff) ---
    void DrawNoteHead(std::int32_t x, int code, std::int32_t step, bool rightSide, int shape);
    void DrawSmallNoteHead(std::int32_t x, std::int32_t step, bool rightSide);
    void DrawAccidental(std::int32_t x, std::int32_t step, int code);
    void DrawSmallAccidental(std::int32_t x, std::int32_t step, int code);
    void DrawDurationDots(std::int32_t x, int dotsPerRow, int rowCount, const std::int32_t* steps);
    void DrawRest(std::int32_t x, int code, std::int32_t step);
    void DrawStem(std::int32_t x, int code, std::int32_t lowStep, std::int32_t highStep, std::int32_t stemWord,
                  bool small, int tremoloStrokes);
    void DrawArticulations(std::int32_t x, std::int32_t up, std::int32_t down, const TArticulations& record,
                           std::int8_t fermata);
    void DrawClef(int kind, std::int32_t x, std::int32_t step, bool small);
    void DrawTimeSignature(std::int32_t x, int numerator, int denominator);
    void DrawKeySignature(std::int32_t x, int code, int naturalCount, const std::int32_t* naturalSteps,
                          int accidentalCount, const std::int32_t* accidentalSteps);

    // --- Words and marks (device forms take device x and y; positioned forms page-unit x and a word) ---
    // The word drawers write at (x, y + s / 2), s the font spacing, left-aligned on the baseline unless an
    // alignment is given (the articulation drawer centres "sf" and "sfz"); numbers outside a table draw nothing.
    void DrawDynamicsWord(int x, int y, int number, int align = kAlignLeft | kAlignBaseline);
    void DrawDynamicsText(int x, int y, const QString& text);
    void DrawCrescendoWord(int x, int y, bool crescendo);
    void DrawTempoChangeWord(int x, int y, int kind);
    void DrawOctaveWord(int x, int y, bool upper);
    void DrawTempoWord(int x, int y, int number);
    void DrawTempoText(int x, int y, const QString& text);
    void DrawExpressionText(int x, int y, const QString& text);
    void DrawDynamic(std::int32_t x, std::int32_t word, int number);
    void DrawDynamicText(std::int32_t x, std::int32_t word, const QString& text);
    void DrawTempo(std::int32_t x, std::int32_t word, int number);
    void DrawTempoFreeText(std::int32_t x, std::int32_t word, const QString& text);
    void DrawExpression(std::int32_t x, std::int32_t word, const QString& text);
    void DrawBreath(std::int32_t x, std::int32_t word);
    void DrawPedal(std::int32_t x, std::int32_t word, int kind);
    void DrawRehearsal(std::int32_t x, std::int32_t word, int index);
    // Jump kinds 1-12: texts right-aligned one spacing right of x or centred, segno and coda centred.
    void DrawJump(std::int32_t x, std::int32_t word, int kind);
    void DrawToCoda(int x, int y);
    // A metronome mark at three quarters of the staff size: a note of the value (2 whole to 9 128th), its dots
    // and " = tempo".
    void DrawMetronomeMark(std::int32_t x, std::int32_t word, int noteValue, int dots, int tempo);
    void DrawMetronomeGlyphs(int x, int y, int noteValue, int dots, int tempo);
    // The pitch marker's head: a circle on staff step `code` left of page-unit x by half a spacing.
    void DrawMarkerHead(std::int32_t x, std::int32_t code);

    // --- Spanning figures (page-unit x relative to the x origin; clip left and right bound the segment) ---
    void DrawBeamBand(std::int32_t length, std::int32_t slope, std::int32_t x, std::int32_t clipLeft,
                      std::int32_t clipRight, std::int32_t word, bool grace, bool shortened);
    void DrawBeamBands(int levels, std::int32_t length, std::int32_t slope, std::int32_t x, std::int32_t clipLeft,
                       std::int32_t clipRight, std::int32_t word, bool firstStemDown, bool grace);
    void DrawTremoloBands(int bands, std::int32_t length, std::int32_t slope, std::int32_t x, std::int32_t clipLeft,
                          std::int32_t clipRight, std::int32_t word, bool down);
    void DrawHairpin(std::int32_t x, std::int32_t clipLeft, std::int32_t clipRight, std::int32_t otherX,
                     bool crescendo, std::int32_t word1, std::int32_t word2);
    void DrawDashedHookLine(std::int32_t x, std::int32_t clipLeft, std::int32_t clipRight, std::int32_t endX,
                            std::int32_t word, std::int32_t hookWord, int offset);
    void DrawOctaveLine(bool showWord, std::int32_t x, std::int32_t clipLeft, std::int32_t clipRight,
                        std::int32_t endX, std::int32_t word, bool upper);
    void DrawCrescendoLine(std::int32_t x, std::int32_t word, bool crescendo, std::uint32_t flags, bool drawLine,
                           std::int32_t lineX, std::int32_t clipLeft, std::int32_t clipRight, std::int32_t endX);
    void DrawTempoChangeLine(std::int32_t x, std::int32_t word, int kind, std::uint32_t flags, bool drawLine,
                             std::int32_t lineX, std::int32_t clipLeft, std::int32_t clipRight, std::int32_t endX);
    void DrawTrill(bool showSign, std::int32_t x, std::int32_t clipLeft, std::int32_t clipRight, std::int32_t endX,
                   std::int32_t word, int accidentalCode);
    void DrawPedalHook(std::int32_t x, std::int32_t clipLeft, std::int32_t clipRight, std::int32_t endX,
                       std::int32_t word1, std::int32_t word2);
    // `changes` are page-unit positions relative to clip left.
    void DrawPedalLine(std::int32_t x, std::int32_t clipLeft, std::int32_t clipRight, std::int32_t endX,
                       std::int32_t word1, std::int32_t word2, const std::vector<std::int32_t>& changes);
    // Kinds 0 and 1 a square bracket, 2 a curve; the number text is drawn with every kind.
    void DrawTupletBracket(std::int32_t x, std::int32_t word, std::int32_t clipLeft, std::int32_t clipRight,
                           std::int32_t endX, std::int32_t endWord, const QString& text, int kind);
    void DrawGlissando(std::int32_t x1, std::int32_t word1, std::int32_t x2, std::int32_t word2,
                       std::int32_t clipLeft, std::int32_t clipRight);
    void DrawNoteLine(std::int32_t x1, std::int32_t word1, std::int32_t x2, std::int32_t word2, bool dashed,
                      int voice, std::uint32_t flags);
    // A straight line from (x1, word1) to (x2, word2) in the voice colour, of twice the pen width when thick.
    void DrawStaffChangeLine(std::int32_t x1, std::int32_t word1, std::int32_t x2, std::int32_t word2, int voice,
                             std::uint32_t flags, bool thick);
    // Dashes and gaps of `dash` device units along the longer axis, each dash a stroke of its own.
    void DrawDashes(int x1, int y1, int x2, int y2, int dash);
    void DrawArpeggio(std::int32_t x, const CPageStaff* firstStaff, std::int32_t firstWord,
                      const CPageStaff* secondStaff, std::int32_t secondWord, bool arrow);
    void DrawThickCurve(const std::array<TCurvePoint, 4>& points, std::int32_t clipLeft, std::int32_t clipRight);

    // --- Texts in the document's text styles ---
    void DrawTextBlock(std::int32_t x, std::int32_t word, const TTextLines& lines);
    std::int32_t GetLyricLineY(std::int32_t word, int line, int raise);
    void DrawLyric(std::int32_t x, std::int32_t word, int line, int raise, const std::string& text);
    // The width of a text in the lyric style at the painter's zoom, in page units (0 without a device).
    std::int32_t MeasureLyric(const std::string& text);
    void DrawLyricFiller(std::int32_t x1, std::int32_t x2, std::int32_t word, int line, int raise,
                         const std::string& filler, bool onGrid);
    void DrawPageTitle(std::int32_t dy, const std::string& text);
    void DrawPageHeader(std::int32_t dy, const std::string& text);
    void DrawStaffName(const CPageStaff* staff, const std::string& text, std::int32_t dx, bool small);
    // The document's text-style table (not owned; may be null, then every styled text throws).
    void SetTextStyleTable(const CETextStyleMgr* styles) { m_textStyles = styles; }
    const CETextStyleMgr* GetTextStyleTable() const { return m_textStyles; }

    // --- Guitar chords ---
    void DrawGuitarChord(std::int32_t x, std::int32_t word, int scale, CGuitarChordChunkDrawer& drawer,
                         std::uint32_t flags, int kind);

    // --- Primitives of pages, staves and marks ---
    void DrawPageSheet(const CScorePage* key, bool imagePage);
    void DrawMargins(const CScorePage* key, std::int32_t top, std::int32_t bottom, std::int32_t left,
                     std::int32_t right);
    void DrawPageNumber(const CScorePage* key, bool atTop, std::int32_t verticalMargin, std::int32_t leftMargin,
                        std::int32_t rightMargin, int alignment, int number);
    void DrawPageImage(const CScorePage* key, const QImage& image, const QRect& clip);
    void DrawMeasureStaff(std::int32_t width, bool measureRepeat, bool selected, bool faulty, bool background);
    void DrawMultiRest(std::int32_t x, int count);
    void DrawBarline(int kind, bool atLineStart, bool atLineEnd);
    // The number half a space above the staff, or higher, clear above the position word `clearOf` (a slur running
    // over the barline); `clearOf` 0: nothing to clear.
    void DrawMeasureNumber(int number, std::int32_t clearOf = 0);
    void DrawEndings(bool atLineStart, bool atLineEnd, std::uint32_t numbers, bool close);
    void DrawLedgerLines(std::int32_t x, std::int32_t lowLeft, std::int32_t highLeft, std::int32_t lowRight,
                         std::int32_t highRight, int headKind);
    void DrawBrace(const CPageStaff* top, const CPageStaff* bottom, bool shifted);
    void DrawBracket(const CPageStaff* top, const CPageStaff* bottom);
    void DrawSystemHighlight(const CPageStaff* first, const CPageStaff* last);
    void DrawStaffBandMarks(const CPageStaff* first, const CPageStaff* last);
    void DrawEditHandle(CEditHandle& handle);
    void DrawHandleLink(const CEditHandle& handle);
    void DrawVelocityBar(std::int32_t x, std::int32_t word);
    void DrawTempoLevel(std::int32_t x1, std::int32_t x2, std::int32_t word);
    void DrawTempoStep(std::int32_t x, std::int32_t word1, std::int32_t word2);
    QRect DrawStaffPointer(std::int32_t x, std::int32_t dy);
    // The drag frame is overlay state: this computes the band of the new rectangle (inset by the band width and
    // height, limited) and keeps it as the frame to show; the old rectangle needs no drawing, since the view
    // repaints the overlay from the kept frame. An empty new rectangle removes the frame.
    QRegion DrawDragFrame(const QRect& newRect, int newWidth, int newHeight, const QRect* oldRect, int oldWidth,
                          int oldHeight, const QRect& newLimit, const QRect& oldLimit);
    const QRegion& GetDragFrame() const { return m_dragFrame; }
    // Paints the kept overlay (the drag frame) inverted on the device; the view calls it last in its paint.
    void DrawOverlay();

private:
    // The dashed line of a crescendo or tempo change, in the colour of its state, ending in a hook one step toward
    // the word (when `drawLine`); answers whether this segment holds the line's start and so writes the word, with
    // the text state set for it.
    bool DrawChangeLineDashes(std::int32_t word, std::uint32_t flags, bool drawLine, std::int32_t lineX,
                              std::int32_t clipLeft, std::int32_t clipRight, std::int32_t endX, int dashSpaces);
    struct TStaffRef {
        int page = 0;
        int staff = 0;
    };

    // The staff index that a selector reaches from the current staff, clamped to the page, with the clamp's
    // offset (-space above of the first staff, or +space below of the last).
    int ResolveStaff(int delta, std::int32_t& extra) const;
    const CPainterStaff& CurrentStaff() const;
    // The staff a step code's selector reaches (with the clamp offset in `extra`); null without staves.
    const CPainterStaff* StaffOfCode(std::int32_t code, std::int32_t& extra) const;
    // Selects the top staff and returns it, with the bottom line of the bottom staff in `bottom`.
    const CPainterStaff& SelectStaffSpan(const CPageStaff* top, const CPageStaff* bottomKey, int& bottom);
    const CPainterPage* CurrentPagePtr() const;
    std::int32_t StepY(const CPainterStaff& staff, std::int32_t step) const;
    int StepAt(const CPainterStaff& staff, std::int32_t y) const;
    const CPainterPage* SelectPage(const CScorePage* key);
    QRect PageDeviceRect(const CPainterPage& page) const;
    void DrawBar(int x, int width, bool atLineStart);
    void DrawRepeatDots(int x);
    void DrawAlignedText(int x, int y, int font, const QString& text, int align);
    void FillRect(int left, int top, int right, int bottom);
    // Selects the device rectangle from (left, top) to (right, bottom), right and bottom excluded, as the clip.
    void ClipDevice(int left, int top, int right, int bottom);
    // The text in the style's font scaled by `scale` (a zoom), in the style's colour (black when printing, if
    // asked), with its block's top at y, starting at or centred on x.
    void DrawStyledLines(int style, const TTextLines& lines, int x, int y, bool centred, double scale,
                         bool blackWhenPrinting);
    // A line in a pen of its own, restored afterwards.
    void DrawPenLine(COLORREF colour, std::int32_t width, QPoint from, QPoint to);

    std::array<QFont, kFontCount> m_fonts;
    std::array<std::uint8_t, kFontCount> m_fontMade{};
    IPaintDevice* m_fontDevice = nullptr;  // not owned
    std::int32_t m_fontSpacing = -1;
    int m_selectedFont = -1;
    const IPropertiesOwner* m_documentSettings = nullptr;  // not owned
    double m_zoom = 100.0;
    std::int32_t m_canvasHeight = 0;
    std::int32_t m_canvasWidth = 0;
    IPaintDevice* m_device = nullptr;  // not owned
    bool m_printMode = false;
    std::int32_t m_penWidth = 60;
    bool m_rehearsalLetters = false;
    bool m_voiceColours = true;
    std::list<TPen> m_penStack;
    std::list<TBrush> m_brushStack;
    std::list<COLORREF> m_textColourStack;
    std::list<std::int32_t> m_ropStack;
    COLORREF m_defaultColour = 0;
    std::array<COLORREF, 17> m_colours{};
    int m_currentPage = 0;
    int m_currentStaff = -1;
    const CPageStaff* m_currentPageStaff = nullptr;  // not owned
    std::map<const CPageStaff*, TStaffRef> m_staffMap;
    std::map<const CScorePage*, int> m_pageMap;
    std::vector<CPainterPage> m_pages;
    const CETextStyleMgr* m_textStyles = nullptr;  // not owned: the score's text styles
    std::list<std::int32_t> m_originStack;
    std::int32_t m_xOrigin = 0;
    std::int32_t m_staffCursor = 0;
    std::int32_t m_pageCursorX = 0;
    std::int32_t m_pageCursorY = 0;
    std::int32_t m_rowHeight = 0;
    std::int32_t m_pagesInRow = 0;
    std::int32_t m_layoutMode = 0;
    QRegion m_dragFrame;
};
