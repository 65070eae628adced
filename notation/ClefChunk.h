#pragma once

#include <cstdint>
#include <vector>

#include "score/Chunk.h"

class CMeasure;
class CVeBaseChunk;

// A clef in a measure: at position 0 the clef the measure starts with, elsewhere a clef change inside it. Its
// type fixes the reference step that turns staff steps into diatonic steps (octave × 7 + degree, C = 0).
//
// The measure owns it through its chunk list. It keeps back-references, not owned, to what it governs: the
// measures whose clef in force at their start (role 0) or end (role 1) it is, each list sorted by column index,
// and the vertical events under it. When it goes away it tells every one of them, so none keeps a dangling clef.
class CClefChunk : public CMeasureChunk {
public:
    enum Type : std::uint8_t {
        kTreble = 1,
        kBass = 2,
        kMezzoSoprano = 3,
        kAlto = 4,
        kTenor = 5,
        kTrebleOctaveUp = 6,
        kTrebleOctaveDown = 7,
        kBassOctaveUp = 8,
        kBassOctaveDown = 9,
        kPercussion = 10,
    };
    enum Role : int { kStart = 0, kEnd = 1 };

    // Tag "clef", empty lists; a treble clef unless another type is given.
    explicit CClefChunk(std::uint32_t id, std::uint8_t type = kTreble);
    ~CClefChunk() override;

    std::uint8_t GetType() const { return m_type; }
    void SetType(std::uint8_t type) { m_type = type; }
    // The type as drawn and reported: any value outside 1..10 counts as a treble clef.
    std::uint8_t GetEffectiveType() const;
    bool IsPercussion() const { return GetEffectiveType() == kPercussion; }

    // The reference step of a type (the step code of index 35); the percussion clef uses the treble's.
    static std::int32_t ReferenceStep(std::uint8_t type);
    // The pitch of the bottom line of a type; -1 for the percussion clef.
    static int BottomLinePitch(std::uint8_t type);
    // Step code -> diatonic step index: step - reference + 35 (the treble clef's bottom line is 37, E4).
    std::int32_t GetStepIndex(std::int32_t step) const;
    // Degree and octave -> step code: reference + (octave - 5) × 7 + degree mod 7 (a floor modulo, so negative
    // degrees stay in 0..6).
    std::int32_t GetStepCode(std::int32_t degree, std::int32_t octave) const;
    // The glyph kind of the painter's clef drawer and the step it is drawn at.
    int GetGlyphKind() const;
    std::int32_t GetDrawStep() const;

    // Back-references. AddMeasure appends the measure to the role's list (once) and sorts both lists by column
    // index; RemoveMeasure takes it out and sorts again.
    void AddMeasure(CMeasure* measure, int role);
    void RemoveMeasure(CMeasure* measure, int role);
    const std::vector<CMeasure*>& GetMeasures(int role) const { return role == kStart ? m_starts : m_ends; }
    void AddEvent(CVeBaseChunk* event);
    void RemoveEvent(const CVeBaseChunk* event);
    const std::vector<CVeBaseChunk*>& GetEvents() const { return m_events; }

    // With undo: COpClefIns, answering the measure's new clef; COpClefChg.
    static CClefChunk* InsertWithUndo(COperationTransaction& transaction, CMeasure* measure, std::int32_t position,
                                      std::uint32_t id);
    void ChangeTypeWithUndo(COperationTransaction& transaction, std::uint8_t type);

    // A clef is copied with every copy: its copy-selected flag is always set; answers the selected flag.
    bool CopySelectionState() override;
    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // Step "Delete clef": back to a shown treble clef first (when recording), then COpClefDel.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    std::int32_t GetToolId() const override;
    // Attaching clears the three back-reference lists first (the measures and events register again).
    bool AttachToMeasure(CMeasure* measure) override;
    void BuildLayout(const CLayoutContext& context) override;
    // A clef change inside the measure never moves below position 1 (position 0 is the start clef's place).
    void MoveWithUndo(COperationTransaction& transaction, std::int32_t position) override;
    std::uint32_t PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteOptions& options) override;

    // The width of a clef glyph: spacing × 7 / 4 for the small form, spacing × 7 / 2 otherwise.
    static std::int32_t GlyphWidth(std::int32_t spacing, bool small);

private:
    void UnhookAll();

    std::vector<CMeasure*> m_starts;       // not owned
    std::vector<CMeasure*> m_ends;         // not owned
    std::vector<CVeBaseChunk*> m_events;   // not owned
    std::uint8_t m_type;
};
