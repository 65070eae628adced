#pragma once

// The item localizers of a page: their item layouts, add rules and exports. The beam localizer lives in
// LocMgrBeam.h, the dynamics and pedal kinds in DynamicSymbols.h.

#include <array>
#include <cstdint>

#include "recognition/ShortRect.h"
#include "recognition/symbols/DynamicSymbols.h"
#include "recognition/symbols/BeamStemLinks.h"
#include "recognition/symbols/LocMgr.h"
#include "recognition/symbols/LocMgrBeam.h"

class CLocContext;

// Clefs (value: the clef code). A treble clef is erased a sixth of its height further up and down.
class CLocMgrClef : public CLocMgr {
public:
    void ExportItem(int i, IRecogPageBuilder& builder, int cursor) override;
    void MarkAreas(CPageMask& mask) const override;
};

struct TLocKeyItem : TLocMgrData {
    std::int32_t flat = 0;  // 0 sharps, else flats
    std::int32_t count = 0;
    std::array<TLocRect, 8> accidentals{};
};

class CLocMgrKeySign : public CLocMgr {
public:
    // A new item keeping the first min(count, 8) accidental rectangles, its rectangle their union; with a count
    // of 0 its rectangle is accidentals[0] (when given): the naturals of a cancellation to no key.
    void AddKeySignature(int stave, int flat, int count, const TShortRect* accidentals);
    void ExportItem(int i, IRecogPageBuilder& builder, int cursor) override;
    void MarkAreas(CPageMask& mask) const override;
};

struct TLocTimeItem : TLocMgrData {
    std::int32_t upper = 0;
    std::int32_t lower = 0;
    std::int32_t count = 0;
    std::array<TLocRect, 100> digits{};
};

class CLocMgrTimeSign : public CLocMgr {
public:
    // With `newItem` 0 on a non-empty list the rectangle joins the last item when it reads the same upper and
    // lower values (up to 100 digit rectangles) and is otherwise dropped; else a new item starts with it.
    void AddTimeSignature(int newItem, int stave, const TLocRect& rect, int upper, int lower);
    void ExportItem(int i, IRecogPageBuilder& builder, int cursor) override;
    void MarkAreas(CPageMask& mask) const override;
};

struct TLocRestItem : TLocMgrData {
    std::int32_t code = 0;  // low four bits: the rest kind
    TLocRect refined;       // the sign found beside the rest; empty when added
};

class CLocMgrRest : public CLocMgr {
public:
    explicit CLocMgrRest(CLocContext* set) : m_set(set) {}
    // Appended unless an item of the same code (any stave) shares an area with it.
    void AddRest(int stave, const TLocRect& rect, int code);
    // True when both corners of `rect` lie in the refined rectangle of some item grown by half its width and
    // height on every side.
    bool ContainsRect(const TLocRect& rect) const;
    // Probes for a sign above and below, counts the dots right of the rest and creates it (see the definition).
    void ExportItem(int i, IRecogPageBuilder& builder, int cursor) override;

private:
    CLocContext* m_set;  // not owned
};

// Barlines, kept ordered by stave, then left edge; never exported. Value: 1 for a line found in the space above
// the stave.
class CLocMgrBarline : public CLocMgr {
public:
    // Inserted before the items of the same stave and left edge.
    void AddBarline(int stave, const TLocRect& rect, int spaceFlag = 0);
};

struct TLocJumpItem : TLocMgrData {
    char sign = 0;  // 'S' segno, 'C' coda
};

class CLocMgrJumps : public CLocMgr {
public:
    void AddJumpSign(int stave, const TLocRect& rect, char sign);
    void ExportItem(int i, IRecogPageBuilder& builder, int cursor) override;
};

// Multi-measure rests (value: the measure attribute, 2).
class CLocMgrMultiMeasureRests : public CLocMgr {
public:
    void ExportItem(int i, IRecogPageBuilder& builder, int cursor) override;
};

// Grace notes (value: the recogniser staff code of the head).
class CLocMgrGraceNotes : public CLocMgr {
public:
    // Appended unless an item's rectangle shares an area with it.
    void AddGraceNote(int stave, const TLocRect& rect, int value);
    void ExportItem(int i, IRecogPageBuilder& builder, int cursor) override;
};

struct TLocChordItem : TLocMgrData {
    std::array<std::uint8_t, 56> chord{};  // as the fret-diagram reader gives it
};

// Fret diagrams: kept, never turned into score objects.
class CLocMgrGuitarChord : public CLocMgr {
public:
    void AddFretDiagram(int stave, const TLocRect& rect, const std::array<std::uint8_t, 56>& chord);
};

// Localizers whose order does not matter: fret-diagram regions, texts and areas to wipe.
class CLocMgrUnsorted : public CLocMgr {
public:
    void Sort() override {}
};
class CLocMgrGuitar : public CLocMgrUnsorted {};
class CLocMgrText : public CLocMgrUnsorted {};
class CLocMgrTrash : public CLocMgrUnsorted {};
class CLocMgrOssia : public CLocMgr {};

