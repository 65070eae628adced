#pragma once

#include <cstdint>

#include "score/Chunk.h"
#include "score/ChunkRef.h"

class CClefChunk;
class CGlissChunkData;
class CStemChunk;
class CTieChunkData;
class CVerticalEventChunk;

// One note head of a chord: its position word (staff flag 0x80000 own, 0x10000 below, 0x200000 above, plus the
// staff-step code, 32768 the bottom line), its accidental, velocity and head shape, and its links to the tie and
// glissando data objects that start or end at it. It turns its position into a MIDI pitch through the clef, key
// and accidentals in force, and a pitch back into position and accidental. The stem owns it; the tie and
// glissando objects are not owned.
class CNoteChunk : public CChunk {
public:
    // Accidental codes; 4 is the parenthesis (cautionary) bit.
    enum Accidental : std::uint8_t {
        kNone = 0, kNatural = 8, kFlat = 32, kDoubleFlat = 48, kSharp = 128, kDoubleSharp = 192, kParenthesis = 4
    };
    // Parameter kinds.
    enum Param { kParamAccidental = 0, kParamPosition = 1, kParamVelocity = 2, kParamHeadShape = 3 };
    static constexpr std::int32_t kStaffFlags = 0x002F0000;
    static constexpr std::uint32_t kAccidentalRect = 0x100;

    CNoteChunk(std::uint32_t id, std::int32_t word, std::uint8_t accidental);
    ~CNoteChunk() override;
    CNoteChunk* AsNote() override { return this; }

    CStemChunk* GetStem() const { return m_stem; }
    // Used by the stem when it takes or lets go of the note.
    void StoreStem(CStemChunk* stem) { m_stem = stem; }
    CVerticalEventChunk* GetOwnerEvent() const;

    std::int32_t GetPosition() const { return m_word; }
    std::int32_t GetStaffPart() const { return m_word & kStaffFlags; }
    std::int32_t GetStepCode() const { return m_word & ~kStaffFlags; }
    std::uint8_t GetAccidental() const { return m_accidental; }
    std::uint8_t GetVelocity() const { return m_velocity; }
    std::uint8_t GetHeadShape() const { return m_shape; }
    // Whether the head stands left of the stem (laid out first when its chord's layout was put off).
    bool IsLeftColumn() const;
    void SetLeftColumn(bool left) { m_left = left; }
    std::int32_t GetStepIndex() const { return m_stepIndex; }
    std::int32_t GetKeyAlteration() const { return m_keyAlteration; }
    const CChunkRef& GetSourceRect() const { return m_source.Get(); }
    void SetSourceRect(const CChunkRef& source) { m_source.Set(source); }
    // x of the accidental's right edge from the event's x, in quarters of a head width (the column grid sets it).
    // Lays the event's columns out first when that was put off.
    std::int32_t GetAccidentalOffset() const;
    void SetAccidentalOffset(std::int32_t offset) { m_accidentalOffset = offset; }
    // x of the head's left edge from the event's x, in quarters of a head width: the stem's x offset, four more
    // for a head right of a stem that has heads on its left.
    std::int32_t GetColumnOffset() const;
    // Whether `other` draws the very same head: same place, same shape, same head kind and dots (two voices in
    // unison may then show it once).
    bool IsSameHead(const CNoteChunk& other) const;

    // Stores the word and lets the stem re-sort.
    void SetPosition(std::int32_t word);
    void SetAccidental(std::uint8_t code);
    void SetVelocity(std::uint8_t velocity) { m_velocity = velocity; }
    std::int32_t GetParam(int kind) const;
    void SetParam(int kind, std::int32_t value);
    // With undo (COpNoteHeadParam), or directly without an undo stack.
    void SetAccidentalWithUndo(COperationTransaction& transaction, std::uint8_t code);
    void SetPositionWithUndo(COperationTransaction& transaction, std::int32_t word);
    void SetHeadParam2WithUndo(COperationTransaction& transaction, std::uint8_t velocity);
    void SetHeadParam3WithUndo(COperationTransaction& transaction, std::uint8_t shape);

    // The MIDI pitch of a position word with an accidental override. Without one: at the note's own place its own
    // sign, else the alteration in force before its event; at another place the alteration in force after the
    // event's accidentals. Step arithmetic uses floor division and modulo and the octave is held in 0..10, so a very
    // low note never indexes a table with a negative number.
    int GetMidiPitch(std::int32_t word, std::uint8_t override) const;
    // The sounding pitch: that of the first note of the note's tie chain (the accidental in force where the chain
    // starts carries over the ties), or of this note alone when `keep`.
    int GetPitch(bool keep = true) const;
    // Auditions the note through the installed note preview (NotePreview.h): its pitch at velocity 85 for half
    // its duration; nothing sounds while no preview is installed.
    void PreviewPitch() const;
    // Spells the pitch in the measure's key and stores position and accidental with undo; `letter` (0 C .. 6 B)
    // asks for that letter instead of the key's choice where it lies within a sharp or flat of the pitch.
    void SetPitchWithUndo(int pitch, COperationTransaction& transaction, int letter = -1);
    // The note and every note tied to it take `pitch`; the other notes of the measures the tie chain reaches keep
    // sounding as they did (they are spelled again where the changed accidentals would alter them).
    void SetPitchWithTiesWithUndo(int pitch, COperationTransaction& transaction);
    // Whether the owner event has an arpeggio whose range covers the note.
    bool IsInArpeggioRange() const;
    // The stored step index and key alteration, recomputed from the clef and the event's alterations.
    void UpdateStepIndex();
    // Stores and answers the step index under `clef`, the clef of the note's staff part.
    std::int32_t UpdateStepIndex(const CClefChunk& clef);
    void UpdateKeyAlteration();

    // The next note at this position in the same voice (or any voice) within two systems; null when none or when
    // it already has an incoming tie.
    CNoteChunk* GetTieCandidate() const;
    // The same, also answering a next note that is tied to already (a repaired tie takes it over).
    CNoteChunk* GetTieCandidateEvenIfTied() const;
    // The note at this position in a chord of the event just before this note's event (voices 0 to 3 in turn,
    // across the barline); null when none, or when that note is tied onward already.
    CNoteChunk* GetPrevTieCandidate() const;
    CTieChunkData* GetTieIn() const { return m_tieIn; }
    CTieChunkData* GetTieOut() const { return m_tieOut; }
    // Stores the tie data object ending (in) or starting (out) at the note; the tie calls it when it takes or
    // lets go of the note.
    void SetTie(CTieChunkData* tie, bool in) { (in ? m_tieIn : m_tieOut) = tie; }
    // The note the incoming tie comes from, and the note the outgoing tie goes to; null without.
    CNoteChunk* GetTiedFromNote() const;
    CNoteChunk* GetTiedToNote() const;
    // The glissando ending (in) or starting (out) at the note; the glissando sets it when it takes or lets go of
    // the note.
    CGlissChunkData* GetGlissIn() const { return m_glissIn; }
    CGlissChunkData* GetGlissOut() const { return m_glissOut; }
    void SetGliss(CGlissChunkData* gliss, bool in) { (in ? m_glissIn : m_glissOut) = gliss; }
    bool CanTieForward() const { return !m_tieOut && GetTieCandidate(); }
    // Step "Insert tie": a new tie from this note to `other`, shown or hidden, below its notes (`below`) or above;
    // answers it. Null, changing nothing, without `other`, when this note is tied onward already or `other` is
    // tied to already.
    CTieChunkData* CreateTieWithUndo(COperationTransaction& transaction, CNoteChunk* other, bool hidden, bool below);
    // The same with the side chosen by the note's height: below for a note on or under the middle line.
    CTieChunkData* TieTo(COperationTransaction& transaction, CNoteChunk* other, bool hidden);
    // A tie to the tie candidate, below the notes (`below`) or above, or with the side chosen by the note's height;
    // null, changing nothing, when there is no candidate.
    CTieChunkData* TieToNext(COperationTransaction& transaction, bool hidden, bool below);
    CTieChunkData* TieToNextAuto(COperationTransaction& transaction, bool hidden);
    // The outgoing tie deletes itself with undo; nothing without one.
    void DeleteTieOutWithUndo(COperationTransaction& transaction);
    // The note of the same index in the next chord of the note's voice (across the measures of the staff); null
    // when there is none.
    CNoteChunk* GetGlissCandidate() const;
    bool CanGlissForward() const { return !m_glissOut && GetGlissCandidate(); }
    // Step "Insert glissando": a glissando from this note to its candidate; null, changing nothing, without a
    // candidate or when the note starts a glissando already.
    CGlissChunkData* CreateGlissWithUndo(COperationTransaction& transaction);
    // The outgoing glissando deletes itself with undo; nothing without one.
    void DeleteGlissOutWithUndo(COperationTransaction& transaction);

    // Upper extent, lower extent (steps) and width (quarters of a head width) of an accidental code.
    static void GetAccidentalMetrics(std::uint8_t code, std::int32_t& upper, std::int32_t& lower, std::int32_t& width);

    // Re-creates the note with undo on `stem`; with `keepPitch` it keeps sounding the same in the new clef and key.
    std::uint32_t PasteCopy(CStemChunk* stem, COperationTransaction& transaction, CPasteMap& map, bool keepPitch);
    // Step "Delete notehead" (on an accidental rectangle only the accidental goes).
    bool DeleteWithUndo(COperationTransaction& transaction) override { return DeleteWithUndo(transaction, nullptr); }
    bool DeleteWithUndo(COperationTransaction& transaction, const CLayoutRect* rect);
    // Takes the note out of its stem and deletes it.
    void DeleteNow();

    // The head (and the accidental with it) at the stem's x; nothing on the accidental's own rectangle.
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // One position handle at the head (none on the accidental rectangle). Dragging a selected note shifts every
    // selected stem and rest of the measures of the drag context (ShiftSelectionWithUndo); another note moves
    // alone.
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    void MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction) override;
    bool IsMarked() const override;
    bool IsHidden() const override;
    int GetVoice() const override;
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    std::int32_t GetToolId() const override { return GetToolId(nullptr); }
    std::int32_t GetToolId(const CLayoutRect* rect) const;
    std::int32_t GetFirstPartToolId(const CLayoutRect* rect) const override;
    void Read(CEnfReader& reader) override;
    void Link(CScoreObject* object) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;

private:
    CNoteChunk* FindTieCandidate(bool takeTied) const;

    // The small fields first, in the room the base leaves at its end: a score has millions of notes.
    bool m_left = true;
    std::uint8_t m_accidental;
    std::uint8_t m_velocity = 85;
    std::uint8_t m_shape = 0;
    CStemChunk* m_stem = nullptr;  // not owned: the owner
    std::int32_t m_word;
    std::int32_t m_accidentalOffset = 0;
    std::int32_t m_stepIndex = 0;
    std::int32_t m_keyAlteration = 0;
    CRareChunkRef m_source;
    CTieChunkData* m_tieIn = nullptr;   // not owned: the staff owns the ties
    CTieChunkData* m_tieOut = nullptr;  // not owned
    CGlissChunkData* m_glissIn = nullptr;   // not owned: the staff owns the glissandi
    CGlissChunkData* m_glissOut = nullptr;  // not owned
};

// A MIDI pitch in a key (mode 0x80 sharps, 0x20 flats, count 0..7) -> written octave, degree (C = 0) and the
// accidental (0, 32, 48, 128 or 192), spelled by the note-name table (GetNoteNameForPitch), or with `letter`
// (0 C .. 6 B) when one is asked for and the pitch lies within a sharp or flat of it.
void SpellMidiPitch(int pitch, std::uint8_t mode, int count, int& octave, int& degree, std::uint8_t& accidental,
                    int letter = -1);
