#pragma once

#include <memory>
#include <vector>

#include "midi/PerformanceTwins.h"

class CDurationChunk;
class CMidiArticulationGroup;
class CMidiFermata;
class CStemChunk;

// The performance groups of one stem or rest: one group per MIDI mark of the chord's articulation record and
// the fermata. It answers the groups' questions about the chord and the chunk from the score. Owned by the chunk
// (through its handle); it owns the groups.
class CDurationMidiGroups : public IPerformanceStem, public IFermataSource {
public:
    explicit CDurationMidiGroups(CDurationChunk& chunk);
    ~CDurationMidiGroups() override;

    // Makes the groups the record and the fermata flag ask for (keeping those that are there already) and lists
    // the chord's notes in them; with `mark` their measures are marked for rebuilding.
    void Refresh(bool mark);
    const std::vector<std::unique_ptr<CMidiArticulationGroup>>& GetArticulationGroups() const { return m_groups; }
    CMidiFermata* GetFermata() const { return m_fermata.get(); }

    int GetHeadCount() const override;
    CMidiNote* GetHeadMidiNote(int n) const override;
    int GetHeadVelocity(int n) const override;
    int GetOption(Option option) const override;
    int GetAuxiliaryPitch(int n, int direction) const override;
    int GetTremoloStrokes() const override;
    CMidiMeasure* GetStemMidiMeasure() const override;

    bool HasFermata() const override;
    int GetFermataPercentage() const override;
    CMidiMeasure* GetFermataMidiMeasure() const override;
    std::int32_t GetFermataOffsetTicks() const override;
    std::int32_t GetFermataLengthTicks() const override;
    std::vector<CMidiNote*> GetFermataNotes() const override;

private:
    CStemChunk* Stem() const;

    CDurationChunk& m_chunk;
    std::vector<std::unique_ptr<CMidiArticulationGroup>> m_groups;
    std::vector<std::pair<int, int>> m_kinds;  // what each group was made for
    std::unique_ptr<CMidiFermata> m_fermata;
};

// Makes or refreshes the performance groups of a stem or rest (nothing while score-to-MIDI synchronisation is off
// or the chunk's measure has no MIDI twin).
void RefreshDurationMidiGroups(CDurationChunk& chunk, bool mark);
