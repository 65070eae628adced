#pragma once

// Builds the score model of one recognised page into its page score: the page's part with its page image and
// page format, one page system per group of staves (staves of the part, measure columns with widths, indents and
// vertical spacing in score units of 9144 per inch), the splitting of columns at barlines, and the four cursors
// through which the stages address their current staff. One builder per page; it owns its page score, and the
// batch keeps it in page order until the page scores are merged.
//
// Pixel lengths become score units as pixels x 9144 / dpi in integers.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "recogbuild/StaveGroup.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/RecogStatistics.h"
#include "score/ChunkRef.h"
#include "score/PageLayout.h"

class CArpeggioChunk;
class CBarlineChunk;
class CBeamChunkData;
class CJumpChunk;
class CHairpinChunkData;
class CKeySignatureChunk;
class CMeasure;
class CNoteChunk;
class COperationTransaction;
class CPart;
class CRestChunk;
class CScore;
class CScoreObject;
class CSimpleMeasureChunk;
class CSlurChunkData;
class CStaff;
class CStemChunk;
class CSystem;
class CSystemManager;
class CTimeSignatureChunk;
class CTupletChunkData;
class CVerticalEventChunk;
struct TStaveRecord;

class CRecogBuilder : public IRecogPageBuilder {
public:
    // The builder's states.
    enum : int { kDone = 0, kPartCreated = 1, kPageBegun = 2, kSystemsBuilt = 3 };
    static constexpr std::int32_t kUnitsPerInch = 9144;
    static constexpr std::int32_t kMarginLimit = 6858;  // 0.75 inch: the most a page's top or bottom margin takes
    static constexpr std::int32_t kNameOffset = 2286;   // the systems' name offset, before the left margin

    // `partLinking` (setting 524): new staves go at the bottom and a page's staves fill the part's first staves;
    // without it they go on top and fill its last staves.
    CRecogBuilder(std::unique_ptr<CScore> pageScore, bool partLinking);
    ~CRecogBuilder() override;
    CRecogBuilder(const CRecogBuilder&) = delete;
    CRecogBuilder& operator=(const CRecogBuilder&) = delete;

    CScore& GetPageScore() { return *m_score; }
    CPart* GetPart() const { return m_part; }
    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    bool IsNewPart() const { return m_newPart; }
    void SetNewPart(bool newPart) { m_newPart = newPart; }
    const TRecogStatistics& GetStatistics() const { return m_statistics; }
    const CPageLayout& GetPageLayout() const { return m_layout; }
    const CStaveGroupList& GetStaveGroups() const { return m_groups; }
    // The first measure column of each page system of the current page.
    const std::vector<CSystem*>& GetPageSystems() const { return m_systems; }

    // The page's part: one staff and one column, appended to the page score. State 1.
    void CreatePart();
    // The current part is forgotten and the state returns to 0 (the batch is done with the page).
    void ForgetPart();

    void BeginPage(const std::string& path, int page, int widthPixels, int heightPixels, int dpi) override;
    void BuildAllSystems(const TStaveTable& table) override;
    void EndPage() override;

    void ResetCursor(int k) override;
    void ResetStaffCursor(int k) override;
    void CopyCursor(int from, int to) override;
    int NextSystem(int k, int index) override;
    int NextStaff(int k, int index) override;
    int SeekStaff(int k, int n) override;
    int GetSystemIndex(int k) const override;
    int GetStaffIndex(int k) const override;
    int GetCurrentStaffValue(int k) const override;
    int GetSystemStaffCount(int k) const override;
    int GetPageSystemCount() const override;
    bool GetStaffRect(int k, TShortRect& rect) const override;
    // InsertBarlineAt with the type of the old barline code stored into the barline unless it is a single one; a
    // column split off is joined to the one before (it stays in the recognised system's row).
    int InsertBarline(int k, int x, int code) override;
    // The part's main staves.
    int GetStaffCount() const;
    CStaveGroup* GetCurrentSystem(int k) const;
    TStaveEntry* GetCurrentStaff(int k) const;

    // The measure column of cursor k's page system at `a` units from its left edge, with `a` less the widths of
    // the columns before it in `offset`; null when the cursor names no page system.
    CSystem* GetSystemAt(int k, std::int32_t a, std::int32_t& offset) const;
    // The visible measure of a column whose index among the visible measures is cursor k's staff index.
    CMeasure* GetVisibleMeasure(const CSystem* column, int index) const;
    // A barline at x pixels from the left edge of cursor k's page system: within half the height of the system's
    // first stave of a column's start (end) that column's begin (end) barline; otherwise the column is split there
    // and the new column's begin barline is answered. Null when the cursor names no page system.
    CBarlineChunk* InsertBarlineAt(int k, int x) override;

    // The visible measure of cursor k's staff in the column at `a` page units (from the page's left edge), with
    // the offset of `a` in that column; null when the cursor names no staff or the column has no such measure.
    CMeasure* GetMeasureAt(int k, std::int32_t a, std::int32_t& offset) const;
    // The staff of the visible measure that cursor k names in its page system's first column.
    CStaff* GetCurrentScoreStaff(int k) const;
    // Marks the barline nearest to R.left (with `left`) and to R.right (with `right`): a column's begin barline
    // when the point lies in the column's first half, else its end barline. The left one opens alternative ending
    // `number` (1 to 32), the right one gets the ending's closed end.
    void MarkBarlineSides(int k, const TShortRect& rect, bool left, bool right, int number) override;
    // The column at the middle of R stands for `value` measures (a multi-measure rest).
    void SetMeasureAttribute(int k, const TShortRect& rect, int value) override;
    // The objects of cursor k's staff in the columns of its page system, appended to `receiver`.
    void CollectStaffObjects(std::vector<CScoreObject*>& receiver, int k) const override;
    // A vertical event with the box of its stems' notes as recognition read them; null for other objects and for
    // an event none of whose notes has a rectangle.
    CVerticalEventChunk* GetEventNotesRect(CScoreObject* object, TShortRect& rect) const override;
    // Walks the stave table's records with cursor 3 over the page's entries: an ossia record gets an ossia staff
    // above the entry there; every entry is renumbered by its record. Then the vertical spacing again.
    void BuildOssiaStaves(const TStaveTable& table) override;
    // Systems of fewer staves than the page's part show the part's staves that match theirs (RecogBuilderStaves.cpp).
    void ArrangeStaves(const TStaveTable& table, const std::vector<int>& startClefs) override;

    // Pixels to score units at the page's resolution.
    std::int32_t ToUnits(int pixels) const;

    // ---- score objects from located items (RecogBuilderCreate.cpp) ----
    // Insert mode: the arc and tuplet exports switch it on so that ties, slurs and tuplets are made as the
    // palette's insert mode makes them; outside it those operations make nothing.
    void SetInsertMode(bool insert) override { m_insertMode = insert; }
    bool IsInsertMode() const { return m_insertMode; }
    // The measure's start-signs end: the room its opening clef, key and time signatures take (page units).
    std::int32_t GetLeadingSpace(const CMeasure* measure) const;
    // The place 0..32768 of an offset in a measure, counted from its start-signs end s to its column's width W;
    // 0 when W does not exceed s.
    std::int32_t MeasurePlace(const CMeasure& measure, std::int32_t offset) const;
    // The fixed-point vertical place of row y on cursor k's stave entry (256 a staff step, bottom line 32768 x
    // 256); 0 when the cursor names no entry.
    std::int32_t ScaleY(int k, int y) const;
    // The stem the notes of the next CreateNote calls join.
    CStemChunk* GetCurrentStem() const { return m_currentStem; }

    // A clef of `code` (bit 0x80: inside the measure) at R; answers 0.
    int CreateClef(int k, const TShortRect& rect, int code) override;
    // A key signature of `count` accidentals of `kind` (32 flats, 128 sharps) opening the measure at R's middle.
    CKeySignatureChunk* CreateKeySignature(int k, const TShortRect& rect, int kind, int count) override;
    // A time signature a/b (b alone when a is 0) opening the column at R's right edge; null where it would stand
    // right of the line's middle in a column's second half, or too near the line's end.
    CTimeSignatureChunk* CreateTimeSignature(int k, const TShortRect& rect, int a, int b) override;
    // A vertical event at x with a stem of duration `code` and `dots` (the place taken a unit left of x, or two
    // right of that when `flag` is clear); the stem becomes the current stem and joins `beam` when given.
    CStemChunk* CreateChordEvent(int k, int x, int code, int dots, bool flag, CBeamChunkData* beam) override;
    // A note on the current stem at staff place a + 32640, on the staff above (b < 0), its own (b = 0) or the one
    // below (b > 0), with the accidental `head` (other codes than the five accidentals store none).
    CNoteChunk* CreateNote(int a, int head, int b, const TShortRect& rect) override;
    // The stem's length from R's height on cursor k's entry, up or down.
    void SetStemLength(int k, CStemChunk* stem, bool up, const TShortRect& rect) override;
    // A rest of duration `code` and `dots` at x, its vertical place from R.
    CRestChunk* CreateRest(int k, int x, int code, int dots, const TShortRect& rect) override;
    void SetRestFermata(int k, CRestChunk* rest, int fermata) override;
    // The stem's articulation record made fresh (its option bytes from the settings) with the marks in it.
    void SetStemMarks(int k, CStemChunk* stem, const TRecogStemMarks& marks) override;
    void SetStemFermata(int k, CStemChunk* stem, int fermata) override;
    // The stem's half-beam parameter (the side of its hook).
    void SetStemHookSide(int k, CStemChunk* stem, int side) override;
    // A beam from row y1 to row y2 in cursor k's staff; the stems made after it join it through CreateChordEvent.
    CBeamChunkData* CreateBeam(int k, int y1, int y2) override;
    // A grace event at R.left with an eighth stem and a note at staff place a + 32640.
    CStemChunk* CreateGraceEvent(int k, const TShortRect& rect, int a) override;
    // A pedal mark or a dynamics sign of `kind` at R.left, at the height of R's middle.
    CSimpleMeasureChunk* CreatePedal(int k, const TShortRect& rect, int kind) override;
    CSimpleMeasureChunk* CreateDynaSymbol(int k, const TShortRect& rect, int kind) override;
    // A crescendo (or decrescendo) hairpin from R.left to R.right at the height of R's middle.
    CHairpinChunkData* CreateHairpin(int k, const TShortRect& rect, bool crescendo) override;
    // An arpeggio on `owner` spanning R's height, joined below `above` when given.
    CArpeggioChunk* CreateArpeggio(int k, CVerticalEventChunk* owner, const TShortRect& rect,
                                   CArpeggioChunk* above) override;
    // A jump sign of `kind` on the barline nearest to R's middle; a segno or coda the barline has is not doubled.
    CJumpChunk* CreateJump(int k, const TShortRect& rect, int kind) override;
    // A tuplet bracket over R printing `number` (3: a triplet, 2: a duplet), kept inside the measure that holds the
    // larger share of it.
    CTupletChunkData* CreateTuplet(int k, const TShortRect& rect, int number) override;
    // A tie between the notes at the arc's ends (or, across a line break, from or to one of them); true when it
    // was made.
    bool CreateTie(int k, TRecogPoint a, TRecogPoint b, const TShortRect& box, bool up);
    CSlurChunkData* CreateSlur(int k, TRecogPoint a, TRecogPoint b, const TShortRect& box, bool up);
    // A tie when one can be made, else a slur when `slurAllowed`; `kind` receives the tool command of what was
    // made (16414 tie, 16436 slur). True when something was made.
    bool CreateTieOrSlur(int k, TRecogPoint a, TRecogPoint b, const TShortRect& box, bool up, bool slurAllowed,
                         int& kind) override;
    // Guitar chords are not turned into objects.
    static int ReturnZero() { return 0; }
    // An ossia staff for `record` above cursor k's entry: a new stave entry, a staff of the part with visible
    // measures in the page system's columns, and an ossia object from the record's left to its right end. False,
    // with nothing made, when a measure is missing or the page holds kRecogMaxStaves entries already.
    bool CreateOssiaStaff(const TStaveRecord& record, int k) override;
    // Tool commands answered by CreateTieOrSlur.
    static constexpr int kTieKind = 16414;
    static constexpr int kSlurKind = 16436;

private:
    struct TCursor {
        int system = -1;
        int staff = -1;
    };

    // Builds the page system of the staves from `s` on; answers the first stave of the next.
    int BuildSystem(const TStaveTable& table, int s);
    // Adds a main staff with a hidden measure in every column (at the bottom with part linking, else on top).
    void AddStaff();
    // Makes the first (part linking) or the last n main measures of a column visible and the others hidden.
    void FlagStaves(CSystem* column, int n);
    void SetVerticalSpacing();
    // The columns of page system g show the main staves `shown` (indices among the main staves, increasing):
    // each column's visible measures move there with their recognition rectangles and spacing.
    void ShowStaves(int g, const std::vector<int>& shown);
    void CountSystem(int staves);
    // The column of cursor k's page system at x pixels of the page, with the offset in it.
    CSystem* ColumnAtPixel(int k, int x, std::int32_t& offset) const;
    // The left edge of cursor k's page system in page units.
    std::int32_t PageSystemLeft(int k) const;
    void RaiseLeadingSpace(const CMeasure* measure, std::int32_t end);
    CChunkRef SourceRect(const TShortRect& rect) const;
    // The measures of cursor k's staff at a1 and a2 page units and the places of the two points in them.
    struct TMeasureSpan {
        CMeasure* first = nullptr;
        CMeasure* last = nullptr;
        std::int32_t firstPlace = 0;
        std::int32_t lastPlace = 0;
    };
    bool MeasuresAt(int k, std::int32_t a1, std::int32_t a2, TMeasureSpan& span) const;
    // A symbol of the tag and kind at R.left, at the height of R's middle.
    CSimpleMeasureChunk* CreateSymbol(int k, const TShortRect& rect, std::uint32_t tag, int kind);
    // The note of a measure nearest to `x` page units whose head lies within a staff space of y.
    CNoteChunk* FindNoteNear(const CMeasure* measure, int k, TRecogPoint point) const;
    // The index in the grid after the last column of page system g.
    int PageSystemEnd(int g) const;
    // A column of the page counted as a multi-measure rest that holds notes is made one measure again.
    void DropCountsOfColumnsWithNotes();
    CSystemManager& Grid() const;
    TCursor& Cursor(int k) { return m_cursors[static_cast<std::size_t>(k & 3)]; }
    const TCursor& Cursor(int k) const { return m_cursors[static_cast<std::size_t>(k & 3)]; }

    std::unique_ptr<CScore> m_score;
    CPart* m_part = nullptr;  // not owned: the page score's part
    bool m_partLinking;
    int m_pageCounter = -1;
    CPageLayout m_layout;
    int m_dpi = 300;
    int m_pageIndex = -1;
    std::vector<CSystem*> m_systems;  // not owned: columns of the part's grid
    CStaveGroupList m_groups;
    std::array<TCursor, kCursorCount> m_cursors{};
    int m_state = kDone;
    bool m_insertMode = false;
    CStemChunk* m_currentStem = nullptr;  // not owned
    std::unordered_map<const CMeasure*, std::int32_t> m_leads;  // start-signs ends of the page's measures
    std::unique_ptr<COperationTransaction> m_transaction;  // on the page score, without undo
    bool m_newPart = true;
    TRecogStatistics m_statistics;
};

// A staff's connection flags after its stave record: the right-end links clear (or, with none, set) the flags
// 0x2 and 0x4; the brace links set 0x10 and the brace curves 0x100, with the bit of the side they reach
// (0x20 / 0x200 for bit 4 alone, 0x40 / 0x400 for bit 8 alone).
std::uint32_t RecogStaffConnectionFlags(std::uint32_t flags, const TStaveRecord& stave);
