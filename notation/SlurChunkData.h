#pragma once

#include <cstdint>
#include <vector>

#include "core/ObjectArena.h"
#include "midi/PerformanceTwins.h"
#include "notation/ArcChunkData.h"

class CStemChunk;
class CVerticalEventChunk;

// A slur ("slu-"): a curve over or under a group of notes from its begin marker ("slu[") to its end marker
// ("slu]"), drawn by one piece ("slu~") per crossed measure. It lists the stems between its markers (in its voice,
// or in every voice), its voice, and the percentage by which playback lengthens its notes (bit 7 of the stored
// byte: no lengthening). The staff owns it; the stems and pieces are not owned.
class CSlurChunkData : public CArcChunkData, public ISlurTwin {
public:
    static constexpr std::int32_t kDefaultEnd = 0x8800A00;  // one space above the top line of its own staff
    static constexpr std::uint8_t kExtendOff = 0x80;
    static constexpr std::int32_t kExtendSetting = 1027;

    explicit CSlurChunkData(std::uint32_t id);
    // Lets every listed stem go; the base deletes the pieces and clears the markers' back links.
    ~CSlurChunkData() override;

    // Both markers present.
    bool IsInUse() const override { return GetBeginMarker() && GetEndMarker(); }
    int GetVoice() const override { return m_voice; }
    void SetVoice(int voice) override { m_voice = voice; }
    // Where the curve starts and ends relative to its markers: 9/16 of the spacing right of the begin marker
    // (answered negated) and 9/32 right of the end marker.
    std::int32_t GetBeginExtension(std::int32_t spacing) const override { return spacing * 9 / -16; }
    std::int32_t GetEndExtension(std::int32_t spacing) const override { return spacing * 9 / 32; }

    // Playback lengthening: the percentage (bit 7 cleared) and whether it is switched off.
    std::int32_t GetExtendDuration() const { return m_extension & 0x7F; }
    bool IsExtendOff() const { return (m_extension & kExtendOff) != 0; }
    void SetExtendDurationValue(std::int32_t percentage, bool on);
    // What the slur's MIDI group reads.
    bool IsExtensionOff() const override { return IsExtendOff(); }
    int GetExtensionPercentage() const override { return GetExtendDuration(); }
    // Step "Slur properties" with one extension operation.
    void SetExtendDuration(COperationTransaction& transaction, std::int32_t percentage, bool on);
    bool GetStoredFlag() const { return m_stored; }

    // The stems under the slur, in staff order.
    const TArenaVector<CStemChunk*>& GetStems() const { return m_stems; }
    void AddStem(CStemChunk* stem);
    void RemoveStem(CStemChunk* stem);
    CStemChunk* GetFirstStem() const { return m_stems.empty() ? nullptr : m_stems.front(); }
    CStemChunk* GetLastStem() const { return m_stems.empty() ? nullptr : m_stems.back(); }
    bool IsFirstStemEvent(const CScoreObject* object) const;
    bool IsLastStemEvent(const CScoreObject* object) const;
    // The number of changes of vertical event along the stem list (the chords under the slur).
    int CountStemEvents() const;
    // Empties the stem list, then lets every stem between the markers (in the slur's voice, or all) join.
    void RecollectMembers() override;
    void SetMembersMarked(bool marked) override;

    // The pieces, then the stems; then the re-layout.
    void BuildSegments(std::atomic<std::uint32_t>* counter) override;
    // The total length of the pieces, at least 1, kept as P3's x.
    void RelayoutSegments() override;
    // Places the slur one space under the lowest stem bottoms (below) or over the highest stem tops of its first
    // and last chords, bends it that way and normalises it; 0, changing nothing, without stems.
    int SetDirection(COperationTransaction& transaction, bool below);
    // Bows the curve further, then moves its ends, until it stands a space clear of the chords between its first
    // and last (above or below them), so that it does not cut through their stems.
    void ClearChordsBetween(COperationTransaction& transaction, bool below);
    // Records the other curve's points and extension.
    void CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& other) override;

    // Pastes a copy as the base does (markers in the measures `findMeasure` gives, positions moved by `offset`),
    // then moves its ends by the pitch distance between the first notes of the two slurs' first stems. Nothing
    // at all is made when a measure is missing or the end measure comes before the begin measure.
    std::uint32_t PasteCopy(CStaff* target, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteMeasureFinder& findMeasure, std::int32_t offset) override;

    // Base body, points, voice (signed byte), extension byte, stored flag.
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void Read(CEnfReader& reader) override;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override;
    // Deletion: step "Delete legato"; voice -1, shown and the points before the markers, the extension after.
    std::int32_t GetDeleteStepId() const override { return 44055; }
    void RecordStateForDelete(COperationTransaction& transaction) override;
    void RecordStateAfterMarkers(COperationTransaction& transaction) override;

private:
    TArenaVector<CStemChunk*> m_stems;  // not owned: their events own them; room as a load builds every slur
    int m_voice = -1;
    std::uint8_t m_extension;
    bool m_stored = false;
};

// Creates a slur with undo the way an insert command does: the data object on the begin measure's staff and its
// two markers; answers it, null when it could not be made.
CSlurChunkData* CreateSlurData(COperationTransaction& transaction, CMeasure* beginMeasure, std::int32_t beginPosition,
                               CMeasure* endMeasure, std::int32_t endPosition);
