/*
 * Ties the performance groups of one stem or rest to the score. RefreshDurationMidiGroups makes
 * the object on demand, and Refresh then compares the marks in the articulation record with those
 * the groups were made for, remakes the groups on a difference and marks the measures concerned.
 * The fermata group is handled apart, since a rest can have one too. The remaining methods look up
 * the chunk at the time of the call, so no pitch, velocity or time is cached here. A chunk that is
 * not a stem gets neutral answers from them.
 */
#include "midi/DurationMidiGroups.h"

#include <cstdlib>

#include "midi/MidiAccent.h"
#include "midi/MidiEvent.h"
#include "midi/MidiFermata.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiStaccatoTenuto.h"
#include "midi/MidiStemOrnaments.h"
#include "midi/PerformanceGroupHandles.h"
#include "midi/ScoreToMidi.h"
#include "notation/DurationChunk.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "score/Measure.h"

namespace {

// Record bytes: the three MIDI options, then the accidentals of the upper and lower auxiliary notes.
constexpr std::size_t kFirstOptionByte = 10;
constexpr std::size_t kUpperAccidentalByte = 13;
constexpr std::size_t kLowerAccidentalByte = 14;
constexpr std::size_t kTremoloByte = 7;

std::unique_ptr<CMidiArticulationGroup> MakeGroup(const CArticulationTwin& twin)
{
    switch (twin.group) {
    case EArticulationTwin::kAccent: return std::make_unique<CMidiAccent>(-1, twin.kind);
    case EArticulationTwin::kStaccatoTenuto: return std::make_unique<CMidiStaccatoTenuto>(-1, twin.kind != 0);
    case EArticulationTwin::kMordent: return std::make_unique<CMidiMordent>(-1, twin.kind);
    case EArticulationTwin::kTremolo: return std::make_unique<CMidiTremolo>(-1);
    case EArticulationTwin::kTurn: return std::make_unique<CMidiTurn>(-1);
    }
    return nullptr;
}

}  // namespace

// ---- Handles ----

CDurationGroupsHandle::~CDurationGroupsHandle()
{
    Reset(nullptr);
}

// The new pointer is stored before the old object is deleted, so the handle never shows an object
// that is being destroyed. Passing the pointer already held would delete it and keep it, so
// callers must pass a different one or null.
void CDurationGroupsHandle::Reset(CDurationMidiGroups* groups)
{
    CDurationMidiGroups* old = m_groups;
    m_groups = groups;
    delete old;
}

// ---- Groups of a chunk ----

CDurationMidiGroups::CDurationMidiGroups(CDurationChunk& chunk) : m_chunk(chunk) {}

CDurationMidiGroups::~CDurationMidiGroups()
{
    // Emptied in the destructor's body, while this object is still whole: a group that calls back
    // from its own destructor would still reach the overrides here.
    m_groups.clear();
    m_fermata.reset();
}

// Null for a rest; each caller has its own fallback for that.
CStemChunk* CDurationMidiGroups::Stem() const
{
    return dynamic_cast<CStemChunk*>(&m_chunk);
}

void CDurationMidiGroups::Refresh(bool mark)
{
    std::vector<std::pair<int, int>> kinds;
    const CStemChunk* stem = Stem();
    std::vector<CArticulationTwin> twins;
    if (stem)
        twins = ArticulationTwins(stem->GetArticulations());
    for (const CArticulationTwin& twin : twins)
        kinds.emplace_back(static_cast<int>(twin.group), twin.kind);
    // New or changed groups render at the measure's next rebuild.
    bool changed = false;
    if (kinds != m_kinds) {
        changed = true;
        // The old groups mark their measures before they go; afterwards nothing would know which
        // measures still hold their rendering.
        for (const auto& group : m_groups)
            group->MarkMeasures();
        m_groups.clear();
        for (const CArticulationTwin& twin : twins) {
            // A twin without a matching class makes no group, yet its pair stays in m_kinds. The
            // two lists can therefore differ in length and must not be indexed together.
            if (auto group = MakeGroup(twin))
                m_groups.push_back(std::move(group));
        }
        m_kinds = kinds;
    }
    for (const auto& group : m_groups) {
        // Done for kept groups as well, because the chord's notes may have changed while its marks
        // did not. It precedes the marking, so a new group knows its stem by then.
        group->SetStem(this);
        if (mark || changed)
            group->MarkMeasures();
    }

    const bool fermata = HasFermata() && GetFermataMidiMeasure();
    if (fermata) {
        const bool made = !m_fermata;
        if (made)
            m_fermata = std::make_unique<CMidiFermata>(-1);
        m_fermata->SetChunk(this);
        if (mark || made)
            m_fermata->MarkMeasures();
    } else if (m_fermata) {
        m_fermata->MarkMeasures();
        m_fermata.reset();
    }
}

int CDurationMidiGroups::GetHeadCount() const
{
    const CStemChunk* stem = Stem();
    return stem ? stem->GetNoteCount() : 0;
}

CMidiNote* CDurationMidiGroups::GetHeadMidiNote(int n) const
{
    const CStemChunk* stem = Stem();
    return stem && n >= 0 && n < stem->GetNoteCount() ? MidiNoteOf(stem->GetNote(n)) : nullptr;
}

int CDurationMidiGroups::GetHeadVelocity(int n) const
{
    const CStemChunk* stem = Stem();
    return stem && n >= 0 && n < stem->GetNoteCount() ? stem->GetNote(n)->GetVelocity() : 85;
}

// The unsigned cast keeps a byte with its high bit set, such as 0x80, at 128 instead of -128. That
// is also the answer for a rest.
int CDurationMidiGroups::GetOption(Option option) const
{
    const CStemChunk* stem = Stem();
    if (!stem)
        return 0x80;
    return static_cast<std::uint8_t>(stem->GetArticulations().bytes[kFirstOptionByte + static_cast<std::size_t>(option)]);
}

// The neighbour lies one position above the head for a positive direction and one below for zero
// or a negative one, each with its own accidental byte. -1 means that there is no such head.
int CDurationMidiGroups::GetAuxiliaryPitch(int n, int direction) const
{
    const CStemChunk* stem = Stem();
    if (!stem || n < 0 || n >= stem->GetNoteCount())
        return -1;
    const CNoteChunk* note = stem->GetNote(n);
    const auto& bytes = stem->GetArticulations().bytes;
    const auto accidental =
        static_cast<std::uint8_t>(bytes[direction > 0 ? kUpperAccidentalByte : kLowerAccidentalByte]);
    return note->GetMidiPitch(note->GetPosition() + (direction > 0 ? 1 : -1), accidental);
}

// The sign of the byte is dropped: -3 and 3 both give 3.
int CDurationMidiGroups::GetTremoloStrokes() const
{
    const CStemChunk* stem = Stem();
    return stem ? std::abs(static_cast<int>(stem->GetArticulations().bytes[kTremoloByte])) : 0;
}

CMidiMeasure* CDurationMidiGroups::GetStemMidiMeasure() const
{
    return MidiMeasureOf(m_chunk.GetMeasure());
}

bool CDurationMidiGroups::HasFermata() const
{
    return m_chunk.GetFermata() != 0;
}

int CDurationMidiGroups::GetFermataPercentage() const
{
    // Read as a signed byte, so 0xF6 counts as -10.
    return static_cast<std::int8_t>(m_chunk.GetFermataSlowdown());
}

CMidiMeasure* CDurationMidiGroups::GetFermataMidiMeasure() const
{
    return MidiMeasureOf(m_chunk.GetMeasure());
}

std::int32_t CDurationMidiGroups::GetFermataOffsetTicks() const
{
    const CMidiMeasure* measure = GetFermataMidiMeasure();
    return measure ? measure->ScoreUnitsToTicks(m_chunk.GetTime()) : 0;
}

std::int32_t CDurationMidiGroups::GetFermataLengthTicks() const
{
    const CMidiMeasure* measure = GetFermataMidiMeasure();
    return measure ? measure->ScoreUnitsToTicks(m_chunk.GetDurationTicks(true)) : 0;
}

// Heads without a MIDI note are left out, so the list can be shorter than GetHeadCount(); for a
// rest it is empty.
std::vector<CMidiNote*> CDurationMidiGroups::GetFermataNotes() const
{
    std::vector<CMidiNote*> notes;
    for (int n = 0; n < GetHeadCount(); ++n) {
        if (CMidiNote* note = GetHeadMidiNote(n))
            notes.push_back(note);
    }
    return notes;
}

void RefreshDurationMidiGroups(CDurationChunk& chunk, bool mark)
{
    if (!IsScoreMidiSyncOn())
        return;
    CDurationMidiGroups* groups = chunk.GetMidiGroups();
    if (!groups) {
        // Only the making of new groups needs the measure's twin. Groups that exist are refreshed
        // without it, which lets Refresh drop a fermata whose MIDI measure is gone.
        if (!MidiMeasureOf(chunk.GetMeasure()))
            return;
        groups = new CDurationMidiGroups(chunk);
        chunk.SetMidiGroups(groups);
    }
    groups->Refresh(mark);
}
