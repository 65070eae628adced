#pragma once

#include <cstdint>
#include <vector>

#include "core/SparseVector.h"
#include "midi/PerformanceGroupHandles.h"
#include "notation/VeBaseChunk.h"
#include "score/Chunk.h"
#include "score/ChunkRef.h"

class CDurationChunk;
class CStemChunk;
class CVerticalEventChunk;

// What a duration object needs of a tuplet it is a member of: its two numbers, n notes in the time of m, and the
// two sides of its member list. The tuplet data object of the spanning kinds implements it.
class ITupletGroup {
public:
    virtual ~ITupletGroup() = default;
    virtual std::int32_t GetTupletNotes() const = 0;   // n
    virtual std::int32_t GetTupletInTimeOf() const = 0;  // m
    virtual void AddMember(CDurationChunk* chunk) = 0;
    virtual void RemoveMember(CDurationChunk* chunk) = 0;
};

// The common base of the two objects that take time in a voice: a stem with its chord of note heads, and a rest.
// It lives in one of the four voice slots of a vertical event, which gives it its place and its start time; it
// adds its duration (code, dots, tuplets, grace and tremolo rules), its voice, its fermata and its record body.
//
// The owner event owns it through its voice slot. It is a member of its tuplets without owning them.
class CDurationChunk : public CChunk {
public:
    static constexpr std::int32_t kWholeNote = 172032;
    static constexpr std::int32_t kMaxDots = 6;
    // Parameter kinds of GetParam and SetParam.
    enum Param { kParamDots = 0, kParamColumnOrder = 1, kParamDuration = 2, kParamFermata = 3, kParamSlowdown = 4 };

    // Duration code 1 (breve) .. 9 (128th) and dots; no owner, voice -1.
    CDurationChunk(std::uint32_t tag, std::uint32_t id, std::int32_t code, std::int32_t dots);
    ~CDurationChunk() override;

    // This chunk as a stem; null for a rest. As dynamic_cast answers, at the cost of one virtual call.
    virtual CStemChunk* AsStem() { return nullptr; }
    CDurationChunk* AsDuration() override { return this; }
    const CStemChunk* AsStem() const { return const_cast<CDurationChunk*>(this)->AsStem(); }

    static bool IsValidCode(std::int32_t code) { return code >= 1 && code <= 9; }
    // The length of a plain (undotted) code: 344064 >> (code - 1); 0 for a code outside 1..9.
    static std::int32_t CodeTicks(std::int32_t code);

    // --- Owner and voice ---
    CVerticalEventChunk* GetOwnerEvent() const { return m_owner; }
    // Asks the event to take the object into the slot of its voice (the first free one for -1); false, and no
    // owner, when the slot is taken.
    bool SetOwner(CVerticalEventChunk* event);
    // Leaves the owner's slot; deleted when asked (the object is gone on return then).
    void DetachFromEvent(bool remove);
    // Used by the event when the object enters or leaves a slot: stores the owner without telling it.
    void StoreOwner(CVerticalEventChunk* event) { m_owner = event; }
    // The slot index; the column order becomes slot + 1 while it is 0.
    void SetVoiceIndex(int slot);
    int GetVoice() const override { return m_voice; }
    int GetPermanentVoice() const { return m_permanentVoice; }
    void SetPermanentVoice(int voice) { m_permanentVoice = voice; }
    CMeasure* GetMeasure() const;
    // The owner event's time in its measure, and that time less the event's grace delay.
    std::int32_t GetTime() const;
    std::int32_t GetNotatedTime() const;
    std::int32_t GetEventPosition() const;

    // --- Duration ---
    std::int32_t GetDurationCode() const { return m_code; }
    std::int32_t GetDots() const { return m_dots; }
    // Time units: the code, the dots, every tuplet truncating per step, half in a two-note tremolo, a third for a
    // grace note; with `full` false less the event's grace delay and the own grace deduction.
    std::int32_t GetDurationTicks(bool full) const;
    // The duration scaled to `quarter` units per quarter (code, dots, tuplets only).
    std::int32_t ScaleTicks(std::int32_t quarter) const;
    // Equal parts of a quarter that express the duration exactly.
    std::int32_t GetDivisionsPerQuarter() const;
    // The products of the tuplets' n (numerator) and m (denominator); false outside tuplets.
    bool GetTupletRatio(std::int64_t& numerator, std::int64_t& denominator) const;
    std::int32_t GetGraceDeduction() const { return m_graceDeduction; }
    void SetGraceDeduction(std::int32_t ticks) { m_graceDeduction = ticks; }

    // --- Tuplets ---
    ITupletGroup* GetTuplet(int n) const;
    int GetTupletCount() const { return static_cast<int>(m_tuplets.size()); }
    void AddTuplet(ITupletGroup* tuplet);
    void RemoveTuplet(ITupletGroup* tuplet);

    // --- Parameters ---
    virtual std::int32_t GetParam(int kind) const;
    virtual void SetParam(int kind, std::int32_t value);
    void SetDots(std::int32_t dots);
    void SetDurationChain(std::int32_t code);
    std::int8_t GetFermata() const { return m_fermata; }
    void SetFermata(std::int8_t fermata) { m_fermata = fermata; }
    std::uint8_t GetFermataSlowdown() const { return m_slowdown; }
    void SetFermataSlowdown(std::uint8_t value) { m_slowdown = value; }
    std::uint8_t GetColumnOrder() const { return m_columnOrder; }
    // Lays the owner event's columns out first when that was put off.
    std::int32_t GetXOffset() const;
    void SetXOffset(std::int32_t offset) { m_xOffset = offset; }
    const CChunkRef& GetSourceRect() const { return m_source.Get(); }
    void SetSourceRect(const CChunkRef& ref) { m_source.Set(ref); }

    // --- Undoable setters ---
    void SetParamWithUndo(COperationTransaction& transaction, int kind, std::int32_t value);
    void SetDurationWithUndo(COperationTransaction& transaction, std::int32_t code);
    void SetFermataWithUndo(COperationTransaction& transaction, std::int32_t value);
    // Records only when the transaction records; otherwise sets directly.
    void SetParam1WithUndo(COperationTransaction& transaction, std::int32_t columnOrder);
    // Step "Change number of dots"; the count (added to the current one when relative) is kept in 0..6.
    void SetDotsWithUndo(COperationTransaction& transaction, std::int32_t dots, bool relative);
    void SetVoiceWithUndo(COperationTransaction& transaction, int voice);
    void SetPermanentVoiceWithUndo(COperationTransaction& transaction, int voice);
    // Clears a fixed voice with undo; -1 when there was none.
    int ClearPermanentVoiceWithUndo(COperationTransaction& transaction);
    // Moves the object with undo into the target event's first free slot.
    void MoveToEventWithUndo(COperationTransaction& transaction, CVerticalEventChunk* event);
    // Step "Change chunk visibility" with COpHideDurationChunk.
    void HideWithUndo(COperationTransaction& transaction, bool hidden);
    // Deletes with undo; on a marks rectangle only the marks drawn there go. The base deletes nothing.
    bool DeleteWithUndo(COperationTransaction& transaction) override { return DeleteWithUndo(transaction, nullptr); }
    virtual bool DeleteWithUndo(COperationTransaction&, const CLayoutRect*) { return false; }
    // Moves the object vertically by steps and staves with undo; the base moves nothing.
    virtual void ShiftWithUndo(COperationTransaction&, std::int32_t, std::int32_t) {}
    // Keeps the spanning objects attached when the owner event moves (DurationSpanMarkers.cpp): the end (begin)
    // markers of the tuplets whose last (first) member stands in the owner event go with undo to `position` of
    // the event's measure. Markers in other measures move only with `allMeasures`; with `keepOutward` a marker of
    // the event's measure that already lies at or after (at or before) the position stays. Stems add their
    // slurs, dynamics lines, octave lines and trills.
    virtual void MoveSpanEndsWithUndo(COperationTransaction& transaction, std::int32_t position, bool allMeasures,
                                      bool keepOutward);
    virtual void MoveSpanBeginsWithUndo(COperationTransaction& transaction, std::int32_t position, bool allMeasures,
                                        bool keepOutward);

    // Re-creates the object with undo in the slot of another event; answers the new id, 0 when nothing was made.
    // Stems and rests paste themselves; the base pastes nothing.
    virtual std::uint32_t PasteCopy(CVerticalEventChunk*, int, COperationTransaction&, CPasteMap&) { return 0; }

    // --- What stems and rests answer ---
    virtual bool IsGrace() const { return false; }
    virtual bool IsInTremolo() const { return false; }
    virtual CDurationChunk* GetChainedChunk() const { return nullptr; }
    // The stem every tied note of the chord is tied from (0) or to (1). Null for a rest, when no note is tied that
    // way, when a tie has lost its other note, or when the ties lead to different stems.
    virtual CStemChunk* GetTiedStem(int /*direction*/) const { return nullptr; }
    // Whether the whole object is drawn on the staff above, the staff below or its own (a stem without notes is
    // on none of them).
    bool IsOnStaffAbove() const { return LiesOnStaffPart(kStaffPartAbove); }
    bool IsOnStaffBelow() const { return LiesOnStaffPart(kStaffPartBelow); }
    bool IsOnOwnStaff() const { return LiesOnStaffPart(kStaffPartOwn); }
    // The test behind them: a rest by its position word (no staff flag counts as its own staff), a stem by all
    // its notes.
    virtual bool LiesOnStaffPart(std::int32_t part) const;
    // The staff step of the lowest and highest note (a rest: its position).
    virtual std::int32_t GetLowestWord() const { return 0; }
    virtual std::int32_t GetHighestWord() const { return 0; }
    virtual bool IsBeamed() const { return false; }
    // Whatever identifies the object's beam, null when it has none.
    virtual const void* GetBeamKey() const { return nullptr; }
    // Lays out the object's rectangles at the event's x; the base makes none.
    virtual void BuildLayout(const CLayoutContext&) {}
    virtual void DrawLedgerLines(CScorePainter&, int) {}
    // A stem re-lays out its beam and its event after the event moved; nothing here.
    virtual void RelayoutOwner() {}

    // The performance groups the chunk's marks and fermata made (null until the MIDI twin makes them); the
    // chunk owns them.
    CDurationMidiGroups* GetMidiGroups() const { return m_midiGroups.Get(); }
    void SetMidiGroups(CDurationMidiGroups* groups) { m_midiGroups.Reset(groups); }

    bool IsMarked() const override;
    void Read(CEnfReader& reader) override;
    void Link(CScoreObject* object) override;
    void PrepareLinks() override;
    void WriteBody(CEnfWriter& writer, int mode) const override;

private:
    // The fields are in the order that leaves no padding in a score's millions of stems and rests: the small
    // ones and one word in the room the base leaves at its end, the pointers, then the words (a rest's position
    // follows in the room left after them).
    std::uint8_t m_columnOrder = 0;
    std::int8_t m_fermata = 0;
    std::uint8_t m_slowdown = 50;
    std::int32_t m_xOffset = 0;
    CVerticalEventChunk* m_owner = nullptr;  // not owned: the owner
    CRareChunkRef m_source;
    CSparseVector<ITupletGroup*> m_tuplets;  // not owned
    CDurationGroupsHandle m_midiGroups;  // the last member with a destructor: the groups go first
    std::int32_t m_code;
    std::int32_t m_voice = -1;
    std::int32_t m_permanentVoice = -1;
    std::int32_t m_graceDeduction = 0;
    std::int32_t m_dots;
};
