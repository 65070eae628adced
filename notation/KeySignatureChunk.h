#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "notation/Alterations.h"
#include "score/Chunk.h"

class CMeasure;

// One key signature of a staff. It stands in no chunk list: it is shared by the run of consecutive measures in
// which it is in force, each of which points to it, and it keeps the list of those measures sorted by column
// index; it is written in the record run of the first of them. It gives the alterations that pitches start from,
// its width and drawing at the start of the run (with naturals cancelling the previous key), its palette answers.
//
// Its measures keep it together: the last measure that lets go of it deletes it. The chain links to the previous
// and next key signature of the staff are not owned; the staff's key bookkeeping sets them, and a signature
// going away clears its neighbours' links to it.
class CKeySignatureChunk : public CChunk {
public:
    static constexpr std::uint8_t kSharps = 0x80;
    static constexpr std::uint8_t kFlats = 0x20;
    static constexpr std::uint8_t kMaxCount = 7;

    explicit CKeySignatureChunk(std::uint32_t id);
    ~CKeySignatureChunk() override;

    // The measure takes this signature (letting go of the one it had) and joins the list, which is sorted again.
    void AddMeasure(CMeasure* measure);
    // The measure drops the signature and leaves the list. With `deleteWhenEmpty`, a signature left without
    // measures goes away: it is appended to `removed` when one is given (its holder then deletes it), otherwise
    // deleted at once. Answers true when the signature went away.
    bool RemoveMeasure(CMeasure* measure, bool deleteWhenEmpty, CScoreObjectList* removed);
    // Appends the measure to the list only (no sorting; the measure's own bookkeeping).
    void AppendMeasure(CMeasure* measure);
    // Unregisters the measure without touching the measure (a measure being destroyed).
    void ForgetMeasure(const CMeasure* measure);
    bool StartsIn(const CMeasure* measure) const { return !m_measures.empty() && m_measures.front() == measure; }
    CMeasure* GetStartMeasure() const { return m_measures.empty() ? nullptr : m_measures.front(); }
    const std::vector<CMeasure*>& GetMeasures() const { return m_measures; }
    // Sorts the measure list by column index.
    void SortMeasures();

    // Count (0..7), mode (sharps, flats or 0) and the courtesy flag.
    void SetValues(std::uint8_t count, std::uint8_t mode, std::uint8_t courtesy);
    std::uint8_t GetCount() const { return m_count; }
    std::uint8_t GetMode() const { return m_mode; }
    std::uint8_t GetCourtesy() const { return m_courtesy; }
    bool IsFlats() const { return m_mode == kFlats; }
    // The MIDI key: + count for sharps, - count for flats, 0 otherwise.
    int GetMidiKey() const;
    // Whether the key is the minor one of its signature (what a MIDI key event says); false for major. Written
    // only for a minor key, as a byte after the record's fields, which readers that do not know it skip.
    bool IsMinor() const { return m_minor; }
    void SetMinor(bool minor) { m_minor = minor; }
    // The same through COpKeySignatureMinorChg; nothing when it already is.
    void SetMinorWithUndo(COperationTransaction& transaction, bool minor);

    CKeySignatureChunk* GetPrevious() const { return m_previous; }
    CKeySignatureChunk* GetNext() const { return m_next; }
    // Sets the chain neighbours; the old neighbours' links to this signature are cleared.
    void SetPrevious(CKeySignatureChunk* previous);
    void SetNext(CKeySignatureChunk* next);

    // Adds +1 (sharps) or -1 (flats) to every octave of the first `count` degrees of the sharp or flat order.
    void ApplyToAlterations(TAlterations& alterations) const;
    // Naturals drawn to cancel the previous key, with or without cancelling.
    int GetNaturalCount(bool withCancel) const;
    // s × (naturals + count) + s / 2; 0 when cancelling and the previous key is the same.
    std::int32_t GetWidth(std::int32_t spacing, bool withCancel) const;
    // The seven staff steps of the accidentals of a mode for a clef type (1..10; others as treble).
    static const std::array<std::int32_t, 7>& AccidentalSteps(std::uint8_t clefType, bool flats);

    // With undo: COpKeySignatureChg; COpKeySignatureIns answering the measure's signature; and the step
    // "Change chunk visibility" with COpHideKeySignature.
    void ChangeWithUndo(COperationTransaction& transaction, std::uint8_t count, std::uint8_t mode,
                        std::uint8_t courtesy);
    static CKeySignatureChunk* InsertWithUndo(COperationTransaction& transaction, std::uint32_t id, CMeasure* measure);
    void SetVisibleWithUndo(COperationTransaction& transaction, bool visible);
    // Reuses the key signature that starts in `measure` or inserts one, and gives it this key.
    std::uint32_t PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map);

    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void Refresh() override { SortMeasures(); }
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // Step "Change key signature": the current values and shown (when recording), then COpKeySignatureDel.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    std::int32_t GetToolId() const override;
    // One rectangle of GetWidth at the context's x, holding the type of the clef in force as its extra value;
    // none when the width is 0.
    void BuildLayout(const CLayoutContext& context);

private:
    std::vector<CMeasure*> m_measures;  // not owned
    std::uint8_t m_mode = 0;
    std::uint8_t m_count = 0;
    std::uint8_t m_courtesy = 0;
    bool m_minor = false;
    CKeySignatureChunk* m_next = nullptr;      // not owned
    CKeySignatureChunk* m_previous = nullptr;  // not owned
};
