/*
 * Turns the time signature of a measure column into tick lengths and keeps the start ticks,
 * signatures and measure slots of the columns in step. Lengths come from the signature, kept per
 * division, or from the linked score column when the system does not follow its signature. A
 * signature change stores its values, which forgets the kept lengths, and then runs
 * UpdateStartTicks, which walks forwards and derives each start from the one before. Neighbours
 * are found through the part by index, so a system needs its index set before it takes part in the
 * timeline.
 */
#include "midi/MidiSystem.h"

#include <algorithm>
#include <bit>

#include "midi/Midi.h"
#include "midi/MidiDrumTrack.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"
#include "midi/ScoreLinkedEdits.h"
#include "midi/ScoreTwins.h"
#include "score/ScoreSyncObject.h"
#include "undo/MidiStructureOps.h"
#include "undo/OperationTransaction.h"

namespace {

// units × division × 8 / 344064 turns a quarter (43008 units) into one division of ticks.
constexpr std::int64_t kUnitsDivisor = 344064;

// A system without a part, or a part without a model, gets the default division, so the length
// arithmetic also works for a detached system.
std::int32_t ModelDivision(const CMidiPart* part)
{
    const CMidi* midi = part ? part->GetMidi() : nullptr;
    return midi ? midi->GetDivision() : CMidi::kDefaultDivision;
}

}  // namespace

CMidiSystem::CMidiSystem(std::int32_t id, CMidiPart* part) : CMidiObject(id), m_part(part)
{
    // One empty slot per track the part has now. Slot and track indexes must stay equal, so a
    // track added or removed later needs InsertMeasureSlot or RemoveMeasureSlot here.
    if (part)
        m_measures.assign(static_cast<std::size_t>(part->GetTrackCount()), nullptr);
}

CMidiSystem::~CMidiSystem()
{
    LinkScorePartner(nullptr);
}

CMidiSystem* CMidiSystem::GetNext() const
{
    // An unplaced system has index -1; without the check it would take the part's system 0 for its
    // successor.
    return m_part && m_index >= 0 ? m_part->GetSystem(m_index + 1) : nullptr;
}

CMidiSystem* CMidiSystem::GetPrevious() const
{
    return m_part && m_index > 0 ? m_part->GetSystem(m_index - 1) : nullptr;
}

std::int32_t CMidiSystem::GetDivision() const
{
    return ModelDivision(m_part);
}

// Ticks of one measure, left in 64 bits for the caller to clamp. At division 480 in 6/8 this is
// 480 * 6 * 4 = 11520, shifted right by 3: 1440.
std::int64_t CMidiSystem::DivisionTimes4Over(std::int64_t division) const
{
    // The denominator is at least 1 (refused below where it enters).
    const std::int64_t scaled = division * m_numerator * 4;
    const int denominator = std::max(m_denominator, 1);
    // Time signatures have a power of two below the line: a shift gives the same quotient as the division for
    // a product that is not negative, at a fraction of its cost (this is asked for every event a file places).
    if (scaled >= 0 && (denominator & (denominator - 1)) == 0)
        return scaled >> std::countr_zero(static_cast<unsigned>(denominator));
    return scaled / denominator;
}

std::int32_t CMidiSystem::GetTicksPerBeat() const
{
    // A beat is the note value below the line: 480 * 4 / 8 = 240 ticks in 6/8. A small division
    // can round it down to 0, which TicksToBeats allows for.
    return ClampTicks(std::int64_t{GetDivision()} * 4 / std::max(m_denominator, 1));
}

std::int32_t CMidiSystem::GetTicksPerMeasure() const
{
    // The written length is read afresh on each call and does not enter the kept figures. Without
    // a partner that is a column twin, the nominal length stands in.
    if (!m_followsTimeSignature) {
        if (const auto* column = dynamic_cast<const IScoreColumnTwin*>(GetScorePartner()))
            return ScoreUnitsToTicks(column->GetWrittenLength());
    }
    return GetNominalTicksPerMeasure();
}

void CMidiSystem::GetPlayedMeter(int& numerator, int& denominator) const
{
    // The signature is written first, so every return below that finds no better meter leaves it
    // as the answer.
    numerator = m_numerator;
    denominator = m_denominator;
    if (m_followsTimeSignature)
        return;
    const std::int64_t ticks = GetTicksPerMeasure();
    const std::int64_t whole = std::int64_t{GetDivision()} * 4;
    if (ticks <= 0 || whole <= 0 || ticks == GetNominalTicksPerMeasure())
        return;
    constexpr int kFinestDenominator = 64;
    constexpr int kLargestNumerator = 255;  // what a file's time signature holds
    // A pickup of 720 ticks at division 480 under 4/4: 720 * 4 = 2880 is no multiple of the whole
    // note's 1920, but 720 * 8 = 5760 is, three times, so the answer is 3/8.
    for (int below = std::max(m_denominator, 1); below <= kFinestDenominator; below *= 2) {
        if (ticks * below % whole == 0 && ticks * below / whole <= kLargestNumerator) {
            numerator = static_cast<int>(ticks * below / whole);
            denominator = below;
            return;
        }
    }
}

inline std::int32_t CMidiSystem::NominalTicksPerMeasure() const
{
    if (const std::int32_t division = ModelDivision(m_part); !HasMeasureTicksFor(division))
        WorkOutMeasureTicks(division);
    return m_measureTicks;
}

void CMidiSystem::WorkOutMeasureTicks(std::int32_t division) const
{
    // The measure is clamped before it is multiplied by the count, so the 64-bit product cannot
    // overflow. A division of 0 never counts as kept and is worked out again on each call.
    m_measureTicks = ClampTicks(DivisionTimes4Over(division));
    m_nominalLength = ClampTicks(std::int64_t{m_measureTicks} * m_measureCount);
    m_measureTicksDivision = division;
}

std::int32_t CMidiSystem::GetNominalTicksPerMeasure() const
{
    return NominalTicksPerMeasure();
}

std::int32_t CMidiSystem::GetLengthTicks() const
{
    if (!m_followsTimeSignature)
        return ClampTicks(std::int64_t{GetTicksPerMeasure()} * m_measureCount);
    // The check is repeated here because m_nominalLength, like m_measureTicks, is valid only once
    // WorkOutMeasureTicks has run for the current division.
    if (const std::int32_t division = ModelDivision(m_part); !HasMeasureTicksFor(division)) [[unlikely]]
        WorkOutMeasureTicks(division);
    return m_nominalLength;
}

std::int32_t CMidiSystem::GetLengthAtDivision(std::int32_t division) const
{
    // Goes by the time signature even for a system that does not follow it, and leaves the kept
    // figures alone, so a division other than the model's can be asked about.
    return ClampTicks(DivisionTimes4Over(division) * m_measureCount);
}

std::int32_t CMidiSystem::GetEndTick() const
{
    // The stored start of the next system is the end, so neighbours meet exactly; only a system
    // without a successor adds its own length.
    if (const CMidiSystem* next = m_part && m_index >= 0 ? m_part->GetSystem(m_index + 1) : nullptr)
        return next->GetStart();
    return ClampTicks(std::int64_t{m_start} + GetLengthTicks());
}

bool CMidiSystem::Contains(std::int32_t tick, bool atEnd) const
{
    const std::int32_t end = GetEndTick();
    // A tick on the boundary belongs to the later system alone, unless atEnd lets the earlier one
    // claim it too.
    return tick >= m_start && (tick < end || (atEnd && tick == end));
}

std::int32_t CMidiSystem::ScoreUnitsToTicks(std::int64_t units) const
{
    // The division drops any fraction of a tick. At 480, a quarter gives 43008 * 480 * 8 / 344064
    // = 480 ticks.
    return ClampTicks(units * GetDivision() * 8 / kUnitsDivisor);
}

std::int64_t CMidiSystem::TicksToScoreUnits(std::int64_t ticks) const
{
    // A round trip can lose a tick: at 480 one tick is 89.6 units, answered as 89, and
    // ScoreUnitsToTicks turns 89 back into 0.
    return ticks * kUnitsDivisor / (std::int64_t{std::max(GetDivision(), 1)} * 8);
}

void CMidiSystem::TicksToBeats(std::int32_t ticks, std::int32_t& beats, std::int32_t& rest) const
{
    const std::int32_t perBeat = GetTicksPerBeat();
    // With division 1 and denominator 8 a beat is 0 ticks; dividing by it is undefined, so the
    // whole time goes into the rest.
    if (perBeat < 1) {
        beats = 0;
        rest = ticks;
        return;
    }
    beats = ticks / perBeat;
    rest = ticks % perBeat;
}

bool CMidiSystem::HasSameSignature(const CMidiSystem& other) const
{
    return m_numerator == other.m_numerator && m_denominator == other.m_denominator && m_clocks == other.m_clocks &&
           m_thirtySeconds == other.m_thirtySeconds;
}

void CMidiSystem::SplitTime(std::int32_t ticks, std::int32_t& systems, std::int32_t& beats, std::int32_t& rest) const
{
    systems = 0;
    const CMidiSystem* system = this;
    std::int64_t remaining = ticks;
    // Takes whole systems off while the time lasts. At 480 in 4/4 with one measure each, 4400
    // ticks take off two systems of 1920 and leave 560: one beat and 80 ticks.
    for (;;) {
        const std::int32_t length = system->GetLengthTicks();
        // A length of 0 must end the loop, since taking it off would never bring the remainder
        // down.
        if (length <= 0 || remaining < length)
            break;
        remaining -= length;
        ++systems;
        const CMidiSystem* next = system->GetNext();
        // A change of signature hands the remainder to that system, which fills beats and rest
        // itself; only its system count is added here. The recursion deepens with each signature
        // change, not with each system.
        if (next && !system->HasSameSignature(*next)) {
            std::int32_t more = 0;
            next->SplitTime(ClampTicks(remaining), more, beats, rest);
            systems += more;
            return;
        }
        if (next)
            system = next;  // past the last system the last one's length goes on
    }
    system->TicksToBeats(ClampTicks(remaining), beats, rest);
}

std::int32_t CMidiSystem::JoinTime(std::int32_t systems, std::int32_t beats, std::int32_t ticks) const
{
    std::int64_t time = 0;
    const CMidiSystem* system = this;
    // Adds the length of each system passed, then the beats at the beat length of the system
    // reached: 2 systems, 1 beat and 80 ticks give 3840 + 480 + 80 = 4400. As in SplitTime, the
    // last system's length repeats past the end.
    while (systems > 0) {
        time += system->GetLengthTicks();
        --systems;
        const CMidiSystem* next = system->GetNext();
        if (next && !system->HasSameSignature(*next))
            return ClampTicks(time + next->JoinTime(systems, beats, ticks));
        if (next)
            system = next;
    }
    return ClampTicks(time + std::int64_t{beats} * system->GetTicksPerBeat() + ticks);
}

void CMidiSystem::UpdateStartTicks()
{
    if (!m_part)
        return;
    // Called before any start moves, because the walk below leaves old and new starts mixed until
    // it is done.
    m_part->StopPlaybackForEdit();
    // Each start builds on the one just before it, so the walk must run forwards, and the systems
    // before this one must already have correct starts. A system without a predecessor starts at
    // 0.
    for (CMidiSystem* system = this; system; system = system->GetNext()) {
        const CMidiSystem* previous = system->GetPrevious();
        system->m_start = previous ? ClampTicks(std::int64_t{previous->m_start} + previous->GetLengthTicks()) : 0;
    }
    // The automatic drum track fills itself again from here on.
    if (GetIndex() >= 0 && m_part->GetDrumTrack())
        FillDrumTrack(*m_part->GetDrumTrack(), this);
    // The tracks of a score's part end with their last system: an end-of-track event left behind moves.
    if (!m_part->IsLinked())
        return;
    for (int t = 0; t < m_part->GetTrackCount(); ++t) {
        CMidiTrack* track = m_part->GetTrack(t);
        const CMidiMeasure* last = track->GetMeasureCount() > 0 ? track->GetMeasureByIndex(track->GetMeasureCount() - 1)
                                                                 : nullptr;
        const CMidiTrackEvent* end = track->GetEndOfTrack();
        // An end event already at the last system's end stays untouched. A track without measures,
        // or with an end event that is in no measure, is passed over.
        if (last && last->GetSystem() && end && end->GetMeasure() &&
            end->GetAbsoluteTime() != last->GetSystem()->GetEndTick())
            track->PlaceEndOfTrackAtEnd();
    }
}

void CMidiSystem::SetMeasureCount(int count)
{
    // An unchanged count moves nothing: the walk over the later systems is spared (a twin sets every column's
    // count as it is built).
    if (const int wanted = count > 0 ? count : 1; wanted != m_measureCount) {
        m_measureCount = wanted;
        // The kept length includes the count, so it must be forgotten before UpdateStartTicks
        // reads it.
        ForgetMeasureTicks();
        UpdateStartTicks();
    }
}

void CMidiSystem::SetFollowsTimeSignature(bool follows)
{
    const std::uint8_t value = follows ? 1 : 0;
    if (value == m_followsTimeSignature)
        return;
    // The nominal figures do not depend on this flag and stay kept, but the length now has another
    // source, so the later starts and this system's measures need redoing.
    m_followsTimeSignature = value;
    UpdateStartTicks();
    RebuildMeasures();
}

void CMidiSystem::RebuildMeasures()
{
    for (CMidiMeasure* measure : m_measures) {
        if (measure)
            measure->MarkForRebuild(false);
    }
}

void CMidiSystem::StoreTimeSignature(const TimeSignatureValues& values)
{
    m_numerator = values[0];
    m_denominator = values[1];
    m_clocks = values[2];
    m_thirtySeconds = values[3];
    ForgetMeasureTicks();
}

CMidiSystem* CMidiSystem::GetNextReachedBySignature() const
{
    // SetTimeSignatureValues and GetReachedTimeSignatures both step with this test, so a list
    // taken before a change covers exactly the systems the change reaches. The first system with
    // its own event ends the walk.
    CMidiSystem* next = GetNext();
    return next && !next->GetTimeSignatureEvent() ? next : nullptr;
}

bool CMidiSystem::SetTimeSignatureValues(int numerator, int denominator, int clocks, int thirtySeconds)
{
    if (numerator < 1 || denominator < 1)
        return false;
    // This system takes the values even when it has an event of its own. All are stored before the
    // starts are recomputed, once for the whole run.
    for (CMidiSystem* system = this; system; system = system->GetNextReachedBySignature())
        system->StoreTimeSignature({numerator, denominator, clocks, thirtySeconds});
    UpdateStartTicks();
    // A system whose signature differs from the one before gets a time-signature event in its first measure;
    // the time-signature event class makes that event (see its own file).
    return true;
}

std::vector<CMidiSystem::TimeSignatureValues> CMidiSystem::GetReachedTimeSignatures() const
{
    std::vector<TimeSignatureValues> values;
    for (const CMidiSystem* system = this; system; system = system->GetNextReachedBySignature())
        values.push_back(system->GetTimeSignatureValues());
    return values;
}

bool CMidiSystem::RestoreTimeSignatures(const std::vector<TimeSignatureValues>& values)
{
    if (values.empty())
        return false;
    const CMidiSystem* system = this;
    // The first pass checks the entire list against the systems, so a refusal changes nothing, and
    // the second pass can follow GetNext without a null check.
    for (std::size_t i = 0; i < values.size(); ++i, system = system->GetNext()) {
        if (!system || values[i][0] < 1 || values[i][1] < 1)
            return false;
    }
    CMidiSystem* each = this;
    for (const TimeSignatureValues& own : values) {
        each->StoreTimeSignature(own);
        each = each->GetNext();
    }
    UpdateStartTicks();
    return true;
}

CMidiTrackEvent* CMidiSystem::GetTimeSignatureEvent() const
{
    // Only the first slot is searched; a time-signature event in another track's measure does not
    // count.
    const CMidiMeasure* first = GetFirstMeasure();
    return first ? first->FindEvent(nullptr, CMidiTrackEvent::kMeta, CMidiTrackEvent::kMetaTimeSignature) : nullptr;
}

CMidiTrackEvent* CMidiSystem::SetTimeSignature(COperationTransaction& transaction, int numerator, int denominator)
{
    // Equal numbers still go on when no event stands here, because the system may merely have
    // inherited them.
    if (numerator != m_numerator || denominator != m_denominator || !GetTimeSignatureEvent())
        return SetTimeSignatureWithUndo(transaction, numerator, denominator, m_clocks, m_thirtySeconds);
    return GetTimeSignatureEvent();
}

CMidiTrackEvent* CMidiSystem::SetTimeSignatureWithUndo(COperationTransaction& transaction, int numerator,
                                                       int denominator, int clocks, int thirtySeconds)
{
    CMidiTrackEvent* event = GetTimeSignatureEvent();
    if (event && numerator == m_numerator && denominator == m_denominator && clocks == m_clocks &&
        thirtySeconds == m_thirtySeconds)
        return event;
    // Refused values answer the event already standing, which may be null.
    if (numerator < 1 || denominator < 1)
        return event;
    // The twin of a score column takes the column's signature (numerator and denominator; the score side then
    // sets this system).
    if (GetScorePartner())
        return SetLinkedTimeSignature(transaction, *this, numerator, denominator);
    transaction.Add(std::make_unique<COpMidiTimeSignatureChg>(this, numerator, denominator, clocks, thirtySeconds));
    return GetTimeSignatureEvent();
}

bool CMidiSystem::FollowPreviousTimeSignature(COperationTransaction& transaction)
{
    if (GetScorePartner() || GetTimeSignatureEvent())
        return true;
    const CMidiSystem* previous = GetPrevious();
    return TakeTimeSignature(transaction, previous ? previous->GetTimeSignatureValues() : kDefaultTimeSignature);
}

bool CMidiSystem::TakeTimeSignature(COperationTransaction& transaction, const TimeSignatureValues& values)
{
    if (values == GetTimeSignatureValues())
        return true;
    return transaction.Add(
        std::make_unique<COpMidiTimeSignatureChg>(this, values[0], values[1], values[2], values[3]));
}

CMidiTrackEvent* CMidiSystem::GetKeySignatureForTrack(int index) const
{
    if (!m_part || index < 0 || index >= m_part->GetTrackCount())
        return nullptr;
    const CMidiTrack* track = m_part->GetTrack(index);
    // The event found may stand in an earlier system, so a result does not mean that the key
    // starts here.
    if (CMidiTrackEvent* inForce =
            track->FindControlEventAt(GetEndTick(), CMidiTrackEvent::kMeta, CMidiTrackEvent::kMetaKeySignature))
        return inForce;
    const CMidiMeasure* measure = GetMeasureOfTrack(track);
    return measure ? measure->FindEvent(nullptr, CMidiTrackEvent::kMeta, CMidiTrackEvent::kMetaKeySignature)
                   : nullptr;
}

CMidiTrackEvent* CMidiSystem::FindKeySignatureEvent() const
{
    for (int i = 0; m_part && i < m_part->GetTrackCount(); ++i) {
        if (CMidiTrackEvent* event = GetKeySignatureForTrack(i))
            return event;
    }
    return nullptr;
}

void CMidiSystem::RemoveKeySignatureForTrack(int index)
{
    // Only a key of this system goes, the one in force at its end: the last in its own measure of the track. (The
    // key in force found through the track walks back over every measure before it when this one has none,
    // which made building a twin quadratic in its columns.)
    const CMidiTrack* track = m_part && index >= 0 && index < m_part->GetTrackCount() ? m_part->GetTrack(index) : nullptr;
    CMidiMeasure* measure = GetMeasureOfTrack(track);
    CMidiTrackEvent* event =
        measure ? measure->FindEventBackward(nullptr, CMidiTrackEvent::kMeta, CMidiTrackEvent::kMetaKeySignature) : nullptr;
    if (event)
        event->Detach(measure, true);
}

CMidiMeasure* CMidiSystem::GetMeasureOfTrack(const CMidiTrack* track) const
{
    if (!track || !m_part)
        return nullptr;
    // The quick test compares the part's track at this index with the track itself, so an index
    // that does not match falls through to the search.
    const int index = track->GetIndex();
    // A track of the part stands at its own index (asked for every event a file places).
    if (index >= 0 && index < GetSlotCount() && index < m_part->GetTrackCount() && m_part->GetTrack(index) == track)
        return m_measures[static_cast<std::size_t>(index)];
    // A track the part does not hold gets null here instead of another track's measure at the same
    // index.
    if (m_part->GetTrackIndex(track) < 0)
        return nullptr;
    return index >= 0 && index < GetSlotCount() ? m_measures[static_cast<std::size_t>(index)] : nullptr;
}

CMidiMeasure* CMidiSystem::FindMeasureById(std::int32_t id) const
{
    for (CMidiMeasure* measure : m_measures) {
        if (measure && measure->GetId() == id)
            return measure;
    }
    return nullptr;
}

CMidiMeasure* CMidiSystem::GetFirstMeasure() const
{
    return m_measures.empty() ? nullptr : m_measures.front();
}

CMidiMeasure* CMidiSystem::GetMeasureBefore(const CMidiMeasure* measure) const
{
    // The neighbour is the slot before, which is another track in the same column and not the
    // track's previous measure. It may itself be null when that slot is empty.
    const auto found = std::find(m_measures.begin(), m_measures.end(), measure);
    if (found == m_measures.end() || found == m_measures.begin())
        return nullptr;
    return *(found - 1);
}

CMidiMeasure* CMidiSystem::GetMeasureAfter(const CMidiMeasure* measure) const
{
    const auto found = std::find(m_measures.begin(), m_measures.end(), measure);
    if (found == m_measures.end() || found + 1 == m_measures.end())
        return nullptr;
    return *(found + 1);
}

void CMidiSystem::SetMeasure(int index, CMidiMeasure* measure)
{
    // The measure replaced is not deleted, since its track owns it.
    if (index >= 0 && index < GetSlotCount())
        m_measures[static_cast<std::size_t>(index)] = measure;
}

void CMidiSystem::InsertMeasureSlot(int index)
{
    // An index outside the range goes to the nearest end, so a slot is added in any case, whereas
    // RemoveMeasureSlot ignores such an index.
    index = std::clamp(index, 0, GetSlotCount());
    m_measures.insert(m_measures.begin() + index, nullptr);
}

void CMidiSystem::RemoveMeasureSlot(int index)
{
    if (index >= 0 && index < GetSlotCount())
        m_measures.erase(m_measures.begin() + index);
}

void CMidiSystem::MoveFirstMeasureEvents(CMidiSystem* other)
{
    CMidiMeasure* from = GetFirstMeasure();
    CMidiMeasure* to = other ? other->GetFirstMeasure() : nullptr;
    // With the same measure on both sides the loop below would never end, as each event taken out
    // would go straight back in.
    if (!from || !to || from == to)
        return;
    // Event 0 is taken each time because Detach shortens the list. When Detach refuses, the loop
    // must stop or it would try the same event forever; the remaining events stay behind.
    while (from->GetEventCount() > 0) {
        CMidiTrackEvent* event = from->GetEvent(0);
        if (!event->Detach(from, false))
            break;
        to->AddEvent(event);
    }
}

bool CMidiSystem::GetSelectedTrackRange(int* first, int* last) const
{
    bool any = false;
    // 0 means that no slot from 1 on was found. Events with a state in slots 0, 2 and 5 give true
    // with 2 and 5; in slot 0 alone they give true with 0 and 0. Neither output is written unless
    // both pointers are given.
    if (first && last)
        *first = *last = 0;
    for (int i = 0; i < GetSlotCount(); ++i) {
        const CMidiMeasure* measure = m_measures[static_cast<std::size_t>(i)];
        if (!measure || !measure->HasEventWithState())
            continue;
        any = true;
        if (i == 0 || !first || !last)
            continue;
        if (*first == 0 || i < *first)
            *first = i;
        if (i > *last)
            *last = i;
    }
    return any;
}
