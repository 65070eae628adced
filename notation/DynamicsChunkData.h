#pragma once

#include <cstdint>
#include <vector>

#include "midi/PerformanceTwins.h"
#include "notation/LongChunkData.h"
#include "notation/MemberList.h"

class COperationTransaction;
class CScoreObject;
class CStemChunk;

// The data object of a gradual dynamics change, written as a line ("cre-") or drawn as a wedge ("dyn-"):
// crescendo (kind 1) or decrescendo (kind 2), the velocities at its first and last note, the voice it applies to
// (-1 for all) and where it is drawn (a vertical position word), and the stems of that voice between its markers
// that it acts on (not owned; each stem knows the line and leaves it when it goes). Held by its staff's list of
// spanning objects.
class CDynamicsChunkData : public CLongChunkData, public IDynamicsSpanTwin {
public:
    static constexpr std::int32_t kCrescendo = 1;
    static constexpr std::int32_t kDecrescendo = 2;
    // The settings that hold the soft and the loud velocity of a new line.
    static constexpr std::int32_t kSoftSetting = 1025;
    static constexpr std::int32_t kLoudSetting = 1026;

    // A crescendo runs from the soft to the loud velocity of the settings, a decrescendo the other way; any other
    // kind (the file reader passes 0) is a crescendo from 50 to 105.
    CDynamicsChunkData(std::uint32_t tag, std::uint32_t id, std::int32_t kind, std::int32_t basePitch);
    // Lets go of its stems.
    ~CDynamicsChunkData() override;

    // The pieces, then the stems between the markers.
    void BuildSegments(std::atomic<std::uint32_t>* counter) override;
    // The stems in the line's voice slot (all four slots for voice -1) of every vertical event between the
    // markers join the line (the previous ones leave it first).
    void RecollectMembers() override;
    void SetMembersMarked(bool marked) override;
    // The stem side of the member list: CStemChunk::AddDynamicsLink and RemoveDynamicsLink call these.
    void AddStem(CStemChunk* stem) { m_stems.Add(stem); }
    void RemoveStem(CStemChunk* stem) { m_stems.Remove(stem); }
    // A copy of the member list.
    std::vector<CStemChunk*> GetStems() const { return {m_stems.Get().begin(), m_stems.Get().end()}; }
    // Whether the first (last) member stem belongs to the vertical event `object`.
    bool IsFirstStemEvent(const CScoreObject* object) const;
    bool IsLastStemEvent(const CScoreObject* object) const;

    std::int32_t GetKind() const override { return m_kind; }
    int GetVoice() const override { return m_voice; }
    void SetVoice(int voice) override { m_voice = voice; }
    bool HasBasePitch() const override { return true; }
    std::int32_t GetBasePitch() const override { return m_basePitch; }
    void SetBasePitch(std::int32_t word) override { m_basePitch = word; }
    // The last piece reaches 9/8 of the staff spacing beyond the end marker.
    std::int32_t GetEndExtension(std::int32_t spacing) const override { return spacing * 9 / 8; }
    // Base pitch, voice and both velocities.
    void CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source) override;

    std::int32_t GetBeginVelocity() const { return m_beginVelocity; }
    std::int32_t GetEndVelocity() const { return m_endVelocity; }
    // What the line's MIDI group reads.
    int GetSpanBeginVelocity() const override { return m_beginVelocity; }
    int GetSpanEndVelocity() const override { return m_endVelocity; }
    // Store the velocity, kept within 0 to 255 (the played velocities follow when the staff's MIDI is next
    // rendered).
    void SetBeginVelocity(std::int32_t velocity);
    void SetEndVelocity(std::int32_t velocity);
    // Step "Dynamics properties" with one COpDynamicsBeginEndVelocity.
    void SetBeginEndVelocity(COperationTransaction& transaction, std::int32_t begin, std::int32_t end);

    // After the base body: the voice (a signed byte), kind and base pitch (4 bytes each), begin and end velocity
    // (a byte each). Files before version 524 hold no voice byte; the line then applies to all voices.
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void Read(CEnfReader& reader) override;

protected:
    // "Delete crescendo" for kind 1, "Delete decrescendo" for the others.
    std::int32_t GetDeleteStepId() const override;
    // All voices and shown, then (after the markers) both velocities and the base pitch.
    void RecordStateForDelete(COperationTransaction& transaction) override;
    void RecordStateAfterMarkers(COperationTransaction& transaction) override;

private:
    void ClearStems();

    TMemberList<CStemChunk> m_stems;
    std::int32_t m_kind = kCrescendo;
    std::int32_t m_beginVelocity = 50;
    std::int32_t m_endVelocity = 105;
    int m_voice = -1;
    std::int32_t m_basePitch;
};
