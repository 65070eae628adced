#pragma once

// What the page recogniser and its stages ask of the builder of its page score: begin and end the page, build its
// systems from the stave table, the cursors over the page's systems and staves through which the stages address
// their current staff, and the operations that turn a located item into a score object (each addressed by a
// cursor, in page pixels). The score's builder implements it above the model; the stages only hand the objects
// it answers back to it. A recording fake in the tests overrides what it records: its creating operations make
// nothing. The page recogniser never owns its builder.

#include <cstdint>
#include <string>
#include <vector>

#include "recognition/ShortRect.h"

struct TStaveRecord;
struct TStaveTable;
class CArpeggioChunk;
class CBarlineChunk;
class CBeamChunkData;
class CHairpinChunkData;
class CJumpChunk;
class CKeySignatureChunk;
class CNoteChunk;
class CRestChunk;
class CScoreObject;
class CSimpleMeasureChunk;
class CSlurChunkData;
class CStemChunk;
class CTimeSignatureChunk;
class CTupletChunkData;
class CVerticalEventChunk;

// A point of an arc's end on the page, in pixels.
struct TRecogPoint {
    int x = 0;
    int y = 0;
};

// The marks of a recognised chord as its stem's articulation record holds them: one signed byte per kind, -1 the
// mark above the notes, +1 below, 0 none; the bowing byte 254 up-bow, 255 down-bow, 0 none.
struct TRecogStemMarks {
    std::int8_t staccato = 0;
    std::int8_t accent = 0;
    std::int8_t strongAccent = 0;
    std::int8_t tenuto = 0;
    std::uint8_t bowing = 0;
    std::int8_t tremolo = 0;  // strokes across the stem, 0 to 4
    friend bool operator==(const TRecogStemMarks&, const TRecogStemMarks&) = default;
};

class IRecogPageBuilder {
public:
    // Cursor arguments: the next system or staff, and the previous staff.
    static constexpr int kNext = 0x7FFF;
    static constexpr int kPrevious = -1;
    static constexpr int kCursorCount = 4;

    virtual ~IRecogPageBuilder() = default;

    // A page of `widthPixels` x `heightPixels` at `dpi` from page `page` (counted from 1) of the image `path`
    // begins; an empty path records no page image.
    virtual void BeginPage(const std::string& path, int page, int widthPixels, int heightPixels, int dpi) = 0;
    // One page system per group of staves of the table (staves linked to the next carry flag 4).
    virtual void BuildAllSystems(const TStaveTable& table) = 0;
    // Margins from the recognised systems, the page's format kept, the page counted.
    virtual void EndPage() = 0;

    // Cursors k = 0 .. 3, each a system index and a staff index (-1: before the first).
    virtual void ResetCursor(int k) = 0;
    virtual void ResetStaffCursor(int k) = 0;
    virtual void CopyCursor(int from, int to) = 0;
    // The system index (kNext: one more); 1 while it names a page system, else the cursor is reset and 0.
    virtual int NextSystem(int k, int index) = 0;
    // The staff index (kNext: one more, kPrevious: one less); 1 while it names a staff of the current system,
    // else the staff index becomes -1 and 0.
    virtual int NextStaff(int k, int index) = 0;
    // The n-th staff of the page counting across systems; 0 past the last.
    virtual int SeekStaff(int k, int n) = 0;
    virtual int GetSystemIndex(int k) const = 0;
    virtual int GetStaffIndex(int k) const = 0;
    // The stave-table number of the staff under cursor k; -1 when it names none.
    virtual int GetCurrentStaffValue(int k) const = 0;
    virtual int GetSystemStaffCount(int k) const = 0;
    virtual int GetPageSystemCount() const = 0;
    // The rectangle of cursor k's staff on the page (left: its first point's x, top: its top line, right: its last
    // point's x, bottom: its bottom line); false when the cursor names no staff.
    virtual bool GetStaffRect(int /*k*/, TShortRect& /*rect*/) const { return false; }
    // A barline at x pixels from the left edge of cursor k's page system: the measure column there is split
    // unless x lies near one of its ends, and the barline takes the type of the old barline code (128 to 145; a
    // single barline leaves the type as made). 1 when the system has a barline there, 0 when no column holds x.
    virtual int InsertBarline(int /*k*/, int /*x*/, int /*code*/) { return 0; }

    // ---- measures, barlines and ossia staves (x in pixels) ----
    // A barline at x pixels from the left edge of cursor k's page system (an existing one near a column's edge).
    virtual CBarlineChunk* InsertBarlineAt(int /*k*/, int /*x*/) { return nullptr; }
    // An alternative-ending bracket over R: its left hook opens ending `number` at the barline nearest R.left, its
    // right hook closes the ending at the barline nearest R.right.
    virtual void MarkBarlineSides(int /*k*/, const TShortRect& /*rect*/, bool /*left*/, bool /*right*/, int /*number*/)
    {
    }
    virtual void SetMeasureAttribute(int /*k*/, const TShortRect& /*rect*/, int /*value*/) { }
    virtual void CollectStaffObjects(std::vector<CScoreObject*>& /*receiver*/, int /*k*/) const { }
    // When `object` is a vertical event with notes read from the page: the event, with the box of its notes'
    // rectangles (left the smallest left edge, right the largest right edge, top and bottom likewise); else null.
    virtual CVerticalEventChunk* GetEventNotesRect(CScoreObject* /*object*/, TShortRect& /*rect*/) const
    {
        return nullptr;
    }
    virtual void BuildOssiaStaves(const TStaveTable& /*table*/) { }
    // Before the page's symbols become score objects: a system of fewer staves than the page's fullest one shows
    // the staves of that one whose clefs and joins it shares (the staves a score leaves out where they rest),
    // not simply its last or first ones. `startClefs[n]` is the clef read at the start of the page's n-th staff
    // (counting across systems; 0 when none was read).
    virtual void ArrangeStaves(const TStaveTable& /*table*/, const std::vector<int>& /*startClefs*/) { }
    virtual bool CreateOssiaStaff(const TStaveRecord& /*record*/, int /*k*/) { return false; }

    // ---- score objects from located items ----
    // The arc and tuplet exports switch the insert mode on around their ties, slurs and tuplets.
    virtual void SetInsertMode(bool /*insert*/) { }
    virtual int CreateClef(int /*k*/, const TShortRect& /*rect*/, int /*code*/) { return 0; }
    virtual CKeySignatureChunk* CreateKeySignature(int /*k*/, const TShortRect& /*rect*/, int /*kind*/, int /*count*/)
    {
        return nullptr;
    }
    virtual CTimeSignatureChunk* CreateTimeSignature(int /*k*/, const TShortRect& /*rect*/, int /*a*/, int /*b*/)
    {
        return nullptr;
    }
    virtual CStemChunk* CreateChordEvent(
        int /*k*/, int /*x*/, int /*code*/, int /*dots*/, bool /*flag*/, CBeamChunkData* /*beam*/)
    {
        return nullptr;
    }
    virtual CNoteChunk* CreateNote(int /*a*/, int /*head*/, int /*b*/, const TShortRect& /*rect*/) { return nullptr; }
    virtual void SetStemLength(int /*k*/, CStemChunk* /*stem*/, bool /*up*/, const TShortRect& /*rect*/) { }
    // On a stem made by CreateChordEvent (null: nothing): a fresh articulation record with the marks; the fermata
    // (-1 above, 1 below); the side of a beam's hook (0 left, 1 right).
    virtual void SetStemMarks(int /*k*/, CStemChunk* /*stem*/, const TRecogStemMarks& /*marks*/) { }
    virtual void SetStemFermata(int /*k*/, CStemChunk* /*stem*/, int /*fermata*/) { }
    virtual void SetStemHookSide(int /*k*/, CStemChunk* /*stem*/, int /*side*/) { }
    virtual CRestChunk* CreateRest(int /*k*/, int /*x*/, int /*code*/, int /*dots*/, const TShortRect& /*rect*/)
    {
        return nullptr;
    }
    // The fermata of a rest made by CreateRest (null: nothing): -1 a sign above it, 1 a sign below.
    virtual void SetRestFermata(int /*k*/, CRestChunk* /*rest*/, int /*fermata*/) { }
    virtual CBeamChunkData* CreateBeam(int /*k*/, int /*y1*/, int /*y2*/) { return nullptr; }
    virtual CStemChunk* CreateGraceEvent(int /*k*/, const TShortRect& /*rect*/, int /*a*/) { return nullptr; }
    virtual CSimpleMeasureChunk* CreatePedal(int /*k*/, const TShortRect& /*rect*/, int /*kind*/) { return nullptr; }
    virtual CSimpleMeasureChunk* CreateDynaSymbol(int /*k*/, const TShortRect& /*rect*/, int /*kind*/)
    {
        return nullptr;
    }
    virtual CHairpinChunkData* CreateHairpin(int /*k*/, const TShortRect& /*rect*/, bool /*crescendo*/)
    {
        return nullptr;
    }
    // An arpeggio on `owner` over R's height; one made for the same stroke on the staff above (`above`, null for
    // none) is joined to it, so a stroke through two staves is one arpeggio.
    virtual CArpeggioChunk* CreateArpeggio(int /*k*/, CVerticalEventChunk* /*owner*/, const TShortRect& /*rect*/,
                                           CArpeggioChunk* /*above*/)
    {
        return nullptr;
    }
    virtual CJumpChunk* CreateJump(int /*k*/, const TShortRect& /*rect*/, int /*kind*/) { return nullptr; }
    // A tuplet whose bracket prints `number`: 3 (three in the time of two) or 2 (two in the time of three).
    virtual CTupletChunkData* CreateTuplet(int /*k*/, const TShortRect& /*rect*/, int /*number*/) { return nullptr; }
    virtual bool CreateTieOrSlur(int /*k*/, TRecogPoint /*a*/, TRecogPoint /*b*/, const TShortRect& /*box*/,
        bool /*up*/, bool /*slurAllowed*/, int& /*kind*/)
    {
        return false;
    }
};
