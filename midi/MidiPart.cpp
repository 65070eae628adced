#include "midi/MidiPart.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/SettingsOwners.h"
#include "midi/Hint.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiPlayerLink.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/ScoreTwins.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/ScoreSyncObject.h"
#include "undo/MidiStructureOps.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kAddMidiSystem = 44174;
constexpr std::int32_t kAddMidiTrack = 44170;
// The application setting of the MIDI views' time display: 0 measure, beat and tick; 1 ticks from the start.
constexpr std::int32_t kTimeDisplaySetting = 1282;

}  // namespace

CMidiPart::CMidiPart(std::int32_t id, CMidi* owner) : CMidiRangeSelectionObject(id), m_midi(owner) {}

CMidiPart::~CMidiPart()
{
    DeleteAllTracks();
    m_systems.clear();
    m_systemIds.Clear();
    LinkScorePartner(nullptr);
}

void CMidiPart::DeleteAllTracks()
{
    m_drumTrack = nullptr;
    if (m_midi && m_midi->IsClosing()) {
        // The whole model goes: the events are freed column by column, all tracks of a system together, the order
        // in which a file's events were read (track by track would jump through their memory). A measure that
        // groups act in keeps its events for its own destruction, in the usual order.
        for (const auto& system : m_systems)
            for (int slot = 0; slot < system->GetSlotCount(); ++slot)
                if (CMidiMeasure* measure = system->GetMeasure(slot); measure && measure->GetNoteGroups().empty())
                    measure->FreeEventsWithModel();
    }
    while (!m_tracks.empty()) {
        std::unique_ptr<CMidiTrack> track = std::move(m_tracks.back());
        m_tracks.pop_back();
        track.reset();
    }
}

CMidiObject* CMidiPart::GetChild(int index) const
{
    return m_tracks[static_cast<std::size_t>(index)].get();
}

void CMidiPart::MarkRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask)
{
    if (start >= GetEndTicks()) {
        // Nothing of the part lies there; an unbounded range would mark every event of the part.
        SetRange(-1, -1);
        return;
    }
    SetRange(start, end);
    Mark();
    for (const auto& track : m_tracks)
        track->MarkRange(start, end, channelMask);
}

std::string CMidiPart::GetDisplayName(bool shortForm) const
{
    const unsigned n = static_cast<unsigned>(std::max(m_index, 0)) + 1;
    const std::string name = GetName();
    char buffer[64];
    if (shortForm)
        std::snprintf(buffer, sizeof buffer, "%u", n);
    else
        std::snprintf(buffer, sizeof buffer, "Score Part %2u", n);
    std::string text = buffer;
    if (!name.empty())
        text += ": " + name;
    return text;
}

// ---- Tracks ----

int CMidiPart::GetTrackIndex(const CMidiTrack* track) const
{
    // A track of this part knows its index (asked for every event a file places); a scan answers for others.
    if (const int index = track ? track->GetIndex() : -1;
        index >= 0 && index < GetTrackCount() && m_tracks[static_cast<std::size_t>(index)].get() == track)
        return index;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        if (m_tracks[i].get() == track)
            return static_cast<int>(i);
    }
    return -1;
}

CMidiTrack* CMidiPart::FindTrackById(std::int32_t id) const
{
    for (const auto& track : m_tracks) {
        if (track->GetId() == id)
            return track.get();
    }
    return nullptr;
}

void CMidiPart::RenumberTracks(int from)
{
    for (int i = std::max(from, 0); i < GetTrackCount(); ++i)
        m_tracks[static_cast<std::size_t>(i)]->SetIndex(i);
}

void CMidiPart::RenumberGlobalTracks()
{
    if (m_midi) {
        // From this part on: the parts before it keep their numbers (an appended part costs one step, not one
        // per part).
        int from = m_index >= 0 && m_index < m_midi->GetPartCount() && m_midi->GetPart(m_index) == this ? m_index : 0;
        int sum = 0;
        if (from > 0) {
            const CMidiPart* previous = m_midi->GetPart(from - 1);
            sum = previous->GetFirstGlobalTrack() + previous->GetTrackCount();
        }
        for (int i = from; i < m_midi->GetPartCount(); ++i) {
            m_midi->GetPart(i)->SetFirstGlobalTrack(sum);
            sum += m_midi->GetPart(i)->GetTrackCount();
        }
    }
}

bool CMidiPart::InsertTrack(int index, std::unique_ptr<CMidiTrack> track)
{
    if (!track)
        return false;
    StopPlaybackForEdit();
    index = std::clamp(index, 0, GetTrackCount());
    CMidiTrack* inserted = track.get();
    m_tracks.insert(m_tracks.begin() + index, std::move(track));
    RenumberTracks(index);
    RenumberGlobalTracks();
    for (const auto& system : m_systems)
        system->InsertMeasureSlot(index);
    // The track's measures go into the systems in order; systems are appended for measures beyond the last.
    for (int i = 0; i < inserted->GetMeasureCount(); ++i) {
        CMidiSystem* system = GetSystem(i);
        if (!system)
            system = AppendSystem(NextObjectId(), GetSystemCount(), false);
        CMidiMeasure* measure = inserted->GetMeasureByIndex(i);
        measure->SetTrackAndSystem(inserted, system);
        system->SetMeasure(index, measure);
    }
    if (m_midi && m_midi->GetPlayer())
        m_midi->GetPlayer()->OnTrackInserted(inserted);
    if (m_midi) {
        CMidiTrackInsertHint hint(CHint::kTrackInserted, inserted, inserted->GetId());
        m_midi->SendHint(CHint::kTrackInserted, &hint);
    }
    return true;
}

bool CMidiPart::AppendTrack(std::unique_ptr<CMidiTrack> track)
{
    return InsertTrack(GetTrackCount(), std::move(track));
}

std::unique_ptr<CMidiTrack> CMidiPart::TakeTrack(CMidiTrack* track)
{
    StopPlaybackForEdit();
    const int index = GetTrackIndex(track);
    if (!track || index < 0 || track->GetIndex() < 0)
        return nullptr;
    if (m_midi) {
        CMidiTrackRemoveHint hint(CHint::kTrackRemoving, track, track->GetId());
        m_midi->SendHint(CHint::kTrackRemoving, &hint);
        if (m_midi->GetPlayer())
            m_midi->GetPlayer()->OnTrackRemoved(track);
    }
    if (m_drumTrack == track)
        m_drumTrack = nullptr;
    std::unique_ptr<CMidiTrack> taken = std::move(m_tracks[static_cast<std::size_t>(index)]);
    m_tracks.erase(m_tracks.begin() + index);
    RenumberTracks(index);
    RenumberGlobalTracks();
    for (const auto& system : m_systems)
        system->RemoveMeasureSlot(index);
    if (m_midi) {
        CMidiTrackRemoveHint hint(CHint::kTrackRemoved, track, track->GetId());
        m_midi->SendHint(CHint::kTrackRemoved, &hint);
    }
    return taken;
}

bool CMidiPart::RemoveTrack(CMidiTrack* track, bool del)
{
    std::unique_ptr<CMidiTrack> taken = TakeTrack(track);
    if (!taken)
        return false;
    if (!del)
        taken.release();  // the caller keeps the removed track
    return true;
}

bool CMidiPart::CanRemoveTrack(const CMidiTrack* track) const
{
    if (!track || GetTrackIndex(track) < 0)
        return false;
    const auto* score = dynamic_cast<const IScorePartTwin*>(GetScorePartner());
    if (!score)
        return !track->IsMaster() && track->GetIndex() != 0;
    // A track of a score part goes with its staff: the master track and the automatic drum track have none.
    if (track == m_drumTrack || !track->GetScorePartner() || !score->HasSystemManager())
        return false;
    return score->GetNonOssiaStaffCount() > 1;
}

void CMidiPart::Reset()
{
    StopPlaybackForEdit();
    DeleteAllTracks();
    m_systems.clear();
    m_systemIds.Clear();
    RenumberGlobalTracks();
    InsertTrack(0, std::make_unique<CMidiTrack>(NextObjectId(), this, true));
}

// ---- Systems ----

CMidiSystem* CMidiPart::GetFirstSystem() const
{
    return m_systems.empty() ? nullptr : m_systems.front().get();
}

CMidiSystem* CMidiPart::GetLastSystem() const
{
    return m_systems.empty() ? nullptr : m_systems.back().get();
}

CMidiSystem* CMidiPart::FindSystemById(std::int32_t id) const
{
    if (!m_systemIds.Contains(id))
        return nullptr;
    // From the end: the system looked up most is the one just appended.
    for (auto it = m_systems.rbegin(); it != m_systems.rend(); ++it) {
        if ((*it)->GetId() == id)
            return it->get();
    }
    return nullptr;
}

int CMidiPart::GetSystemIndex(const CMidiSystem* system) const
{
    if (!system || system->GetPart() != this)
        return -1;
    const int index = system->GetIndex();
    return GetSystem(index) == system ? index : -1;
}

int CMidiPart::GetMeasureIndexOfSystem(const CMidiSystem* system) const
{
    const int index = GetSystemIndex(system);
    if (index < 0)
        return -1;
    int measures = 0;
    for (int i = 0; i < index; ++i)
        measures += m_systems[static_cast<std::size_t>(i)]->GetMeasureCount();
    return measures;
}

int CMidiPart::GetTotalMeasureCount() const
{
    if (m_systems.empty())
        return 0;
    return GetMeasureIndexOfSystem(GetLastSystem()) + 1;
}

std::int32_t CMidiPart::GetEndTicks() const
{
    const CMidiSystem* last = GetLastSystem();
    return last ? ClampTicks(std::int64_t{last->GetStart()} + last->GetLengthTicks()) : 0;
}

CMidiSystem* CMidiPart::FindSystemAt(std::int32_t t, bool strict) const
{
    if (m_systems.empty())
        return nullptr;
    // Starts grow with the index: binary search for the last start (+1 when strict) not after t. Music read or
    // recorded asks mostly of the last system: that one is tried first.
    const std::int64_t shift = strict ? 1 : 0;
    if (std::int64_t{t} >= m_systems.back()->GetStart() + shift)
        return m_systems.back().get();
    auto it = std::upper_bound(m_systems.begin(), m_systems.end(), std::int64_t{t},
                               [shift](std::int64_t value, const auto& system) {
                                   return value < system->GetStart() + shift;
                               });
    if (it == m_systems.begin())
        return m_systems.front().get();
    return (it - 1)->get();
}

CMidiSystem* CMidiPart::FindSystemNear(CMidiSystem* hint, std::int32_t t, bool strict) const
{
    if (!hint || GetSystemIndex(hint) < 0)
        return FindSystemAt(t, strict);
    const std::int64_t shift = strict ? 1 : 0;
    CMidiSystem* system = hint;
    while (CMidiSystem* next = system->GetNext()) {
        if (next->GetStart() + shift > t)
            break;
        system = next;
    }
    if (system == hint) {
        while (system->GetPrevious() && t < system->GetStart() + shift)
            system = system->GetPrevious();
    }
    return system;
}

void CMidiPart::RenumberSystems(int from)
{
    for (int i = std::max(from, 0); i < GetSystemCount(); ++i)
        m_systems[static_cast<std::size_t>(i)]->SetIndex(i);
}

CMidiSystem* CMidiPart::AppendSystem(std::int32_t id, int index, bool createMeasures)
{
    StopPlaybackForEdit();
    auto created = std::make_unique<CMidiSystem>(id, this);
    CMidiSystem* system = created.get();
    if (index < 0 || index >= GetSystemCount())
        index = GetSystemCount();
    // A new column continues the time signature in force before it; the columns after it keep their own.
    if (const CMidiSystem* previous = GetSystem(index - 1))
        system->RestoreTimeSignatures({previous->GetTimeSignatureValues()});
    m_systemIds.Insert(id);
    m_systems.insert(m_systems.begin() + index, std::move(created));
    RenumberSystems(index);
    system->UpdateStartTicks();
    for (const auto& track : m_tracks) {
        if (createMeasures || (IsLinked() && !track->GetScorePartner()))
            track->InsertMeasure(track->GetMeasurePositionFor(system), std::make_unique<CMidiMeasure>(NextObjectId()),
                                 system);
    }
    return system;
}

CMidiSystem* CMidiPart::AppendNewSystem(bool createMeasures)
{
    return AppendSystem(NextObjectId(), GetSystemCount(), createMeasures);
}

namespace {

bool Reaches(const CMidiSystem* system, std::int32_t t, bool strict)
{
    return system && (strict ? system->GetEndTick() >= t : system->GetEndTick() > t);
}

}  // namespace

CMidiSystem* CMidiPart::GetOrAppendSystemAt(std::int32_t t, bool strict)
{
    for (;;) {
        CMidiSystem* system = FindSystemAt(t, strict);
        if (Reaches(system, t, strict))
            return system;
        const CMidiSystem* appended = AppendNewSystem(true);
        if (appended->GetLengthTicks() <= 0)
            return nullptr;  // a system of no length can never reach t
    }
}

CMidiSystem* CMidiPart::GetOrCreateSystemAt(COperationTransaction& transaction, std::int32_t t, bool strict)
{
    for (;;) {
        CMidiSystem* system = FindSystemAt(t, strict);
        if (Reaches(system, t, strict))
            return system;
        const CMidiSystem* appended = AddSystem(transaction, this, GetSystemCount());
        if (!appended || appended->GetLengthTicks() <= 0)
            return nullptr;
    }
}

CMidiSystem* CMidiPart::AddSystem(COperationTransaction& transaction, CMidiPart* part, int index)
{
    if (!part)
        return nullptr;
    transaction.Begin(kAddMidiSystem);
    const auto id = static_cast<std::int32_t>(transaction.NewObjectId());
    CMidiSystem* system = nullptr;
    if (transaction.Add(std::make_unique<COpMidiSystemIns>(part, id, index)))
        system = part->FindSystemById(id);
    if (system) {
        // The insertion gives the system the time signature of the one before it, and its redo does again. No
        // signature change is added: it would carry those values on over the following systems that have no
        // time-signature event of their own, replacing theirs.
        for (int i = 0; i < part->GetTrackCount(); ++i)
            part->GetTrack(i)->InsertMeasureOp(transaction, system);
    }
    transaction.End();
    return system;
}

std::unique_ptr<CMidiSystem> CMidiPart::RemoveSystem(CMidiSystem* system, bool removeAllMeasures)
{
    StopPlaybackForEdit();
    const int index = GetSystemIndex(system);
    if (index < 0)
        return nullptr;
    std::unique_ptr<CMidiSystem> taken = std::move(m_systems[static_cast<std::size_t>(index)]);
    m_systems.erase(m_systems.begin() + index);
    m_systemIds.Erase(taken->GetId());
    RenumberSystems(index);
    if (CMidiSystem* next = GetSystem(index))
        next->UpdateStartTicks();
    for (int slot = 0; slot < system->GetSlotCount(); ++slot) {
        CMidiMeasure* measure = system->GetMeasure(slot);
        if (!measure)
            continue;
        CMidiTrack* track = measure->GetTrack();
        // Measures of an unlinked part, and unlinked measures of a linked one, go with their system; linked
        // measures wait for the score side and no longer point at the removed system.
        if (track && (removeAllMeasures || !IsLinked() || !measure->GetScorePartner()))
            track->RemoveMeasure(measure, true);
        else
            measure->SetTrackAndSystem(track, nullptr);
    }
    system->SetIndex(-1);
    return taken;
}

namespace {

// The track of a part twinned with a score part comes from a new staff: a main staff formatted like the one above
// it (or the first), shown in every column, before the staff of the track at `index` (and its ossia staves above)
// or after the last staff. The twin makes the track as the staff is inserted.
CMidiTrack* AddStaffTrack(COperationTransaction& transaction, CMidiPart& part, int index, const std::string& name)
{
    auto* scorePart = dynamic_cast<CPart*>(part.GetScorePartner());
    const CSystemManager* grid = scorePart ? scorePart->GetSystemManager() : nullptr;
    if (!grid || grid->GetStaffCount() == 0)
        return nullptr;
    int at = grid->GetStaffCount();
    if (index >= 0 && index < part.GetTrackCount())
        if (const auto* next = dynamic_cast<const CStaff*>(part.GetTrack(index)->GetScorePartner())) {
            at = next->GetIndex();
            while (at > 0 && grid->GetStaff(at - 1)->GetOssiaKind() == CStaff::kOssiaAbove)
                --at;
        }
    const CStaff* templateStaff = grid->GetStaff(0);
    for (int s = at - 1; s >= 0; --s)
        if (grid->GetStaff(s)->IsMainStaff()) {
            templateStaff = grid->GetStaff(s);
            break;
        }
    CStaff* staff = scorePart->InsertStaffWithUndo(transaction, at, CStaff::kMainStaff, templateStaff);
    if (!staff)
        return nullptr;
    staff->ShowAllMeasuresWithUndo(transaction);
    staff->CopyFirstVisibleParamsWithUndo(transaction);
    if (!name.empty())
        staff->SetNamesWithUndo(transaction, name, std::string());
    return dynamic_cast<CMidiTrack*>(staff->GetMidiPartner());
}

}  // namespace

CMidiTrack* CMidiPart::AddTrack(COperationTransaction& transaction, CMidiPart* part, int index,
                                const std::string& name)
{
    if (!part)
        return nullptr;
    if (part->IsLinked()) {
        transaction.Begin(kAddMidiTrack);
        CMidiTrack* track = AddStaffTrack(transaction, *part, index, name);
        transaction.End();
        return track;
    }
    transaction.Begin(kAddMidiTrack);
    const auto id = static_cast<std::int32_t>(transaction.NewObjectId());
    CMidiTrack* track = nullptr;
    if (transaction.Add(std::make_unique<COpMidiTrackIns>(part, id, index, name)))
        track = part->FindTrackById(id);
    if (track) {
        for (int i = 0; i < part->GetSystemCount(); ++i)
            track->InsertMeasureOp(transaction, part->GetSystem(i));
    }
    transaction.End();
    return track;
}

void CMidiPart::SplitTrackByChannel(bool byChannel)
{
    constexpr int kChannels = 16;
    if (m_systems.empty() || m_tracks.empty())
        return;
    CMidiTrack* master = m_tracks.front().get();
    const CMidiTrackEvent* masterEnd = master->GetEndOfTrack();
    const std::int32_t end = masterEnd && masterEnd->GetMeasure() ? masterEnd->GetAbsoluteTime() : GetEndTicks();

    // A new track with a measure in every system and its end of track at the master track's.
    auto newTrack = [this, end](int index) {
        auto track = std::make_unique<CMidiTrack>(NextObjectId(), this, false);
        CMidiTrack* made = track.get();
        InsertTrack(index, std::move(track));
        for (const auto& system : m_systems)
            made->InsertMeasure(made->GetMeasurePositionFor(system.get()),
                                std::make_unique<CMidiMeasure>(NextObjectId()), system.get());
        made->SetEndOfTrackTime(end);
        return made;
    };

    std::vector<CMidiTrack*> byChannelTable(kChannels, nullptr);
    if (byChannel) {
        bool used[kChannels] = {};
        for (const CMidiTrackEvent* e = master->GetNextEvent(nullptr); e; e = master->GetNextEvent(e)) {
            if (e->GetChannelNumber() >= 0 && e->GetStatusKind() != CMidiTrackEvent::kMeta)
                used[e->GetChannelNumber() & 15] = true;
        }
        for (int channel = 0; channel < kChannels; ++channel) {
            if (!used[channel])
                continue;
            int lower = 0;
            for (int c = 0; c < channel; ++c)
                lower += byChannelTable[static_cast<std::size_t>(c)] ? 1 : 0;
            byChannelTable[static_cast<std::size_t>(channel)] = newTrack(1 + lower);
        }
    } else {
        CMidiTrack* all = newTrack(GetTrackCount());
        std::fill(byChannelTable.begin(), byChannelTable.end(), all);
    }
    master->MoveEventsToChannelTracks(byChannelTable, GetTrackCount() > 1 ? GetTrack(1) : nullptr);
}

// ---- Other ----

void CMidiPart::StopPlaybackForEdit() const
{
    if (m_midi)
        m_midi->StopPlaybackForEdit();
}

bool CMidiPart::HasSelection() const
{
    return IsMarked() ||
           std::any_of(m_tracks.begin(), m_tracks.end(), [](const auto& track) { return track->IsMarkedDeep(); });
}

void CMidiPart::SortEvents(int mode)
{
    for (const auto& track : m_tracks)
        track->SortAllMeasures(mode);
}

void CMidiPart::OnDivisionChanged(std::int32_t oldDivision, std::int32_t /*newDivision*/)
{
    if (CMidiSystem* first = GetFirstSystem())
        first->UpdateStartTicks();
    for (const auto& track : m_tracks)
        track->RetimeForDivision(oldDivision);
}

std::int32_t CMidiPart::NextObjectId() const
{
    return m_midi ? m_midi->NextObjectId() : 0;
}

// ---- Time as measures and text ----

bool CMidiPart::IsTimeDisplayInTicks()
{
    return AppProperties().GetSettingInt(kTimeDisplaySetting) == 1;
}

void CMidiPart::TimeToMeasureBeatTick(std::int32_t t, std::int32_t& measure, std::int32_t& beat,
                                      std::int32_t& tick) const
{
    measure = 0;
    beat = 0;
    if (m_systems.empty())
        return;
    t = std::max(t, 0);
    const CMidiSystem* system = GetFirstSystem();
    while (system->GetNext() && system->GetEndTick() <= t) {
        measure += system->GetMeasureCount();
        system = system->GetNext();
    }
    std::int32_t rest = t - system->GetStart();
    const std::int32_t perMeasure = system->GetTicksPerMeasure();
    if (perMeasure > 0 && rest >= perMeasure) {
        measure += rest / perMeasure;
        rest %= perMeasure;
    }
    system->TicksToBeats(rest, beat, tick);
}

std::int32_t CMidiPart::MeasureBeatTickToTime(std::int32_t measure, std::int32_t beat, std::int32_t tick) const
{
    if (measure < 0 || beat < 0 || tick < 0 || m_systems.empty())
        return 0;
    const CMidiSystem* system = GetFirstSystem();
    int left = system->GetMeasureCount();
    std::int64_t sum = 0;
    bool consumed = false;
    bool pastEnd = false;
    // Consumes one measure of the system reached; moves on to the next system when this one has none left, or
    // continues past the last system at its length.
    auto consumeOne = [&] {
        sum += system->GetTicksPerMeasure();
        consumed = true;
        if (--left > 0)
            return;
        if (const CMidiSystem* next = system->GetNext()) {
            system = next;
            left = system->GetMeasureCount();
        } else {
            pastEnd = true;
        }
    };
    while (measure > 0 && !pastEnd) {
        consumeOne();
        --measure;
    }
    if (pastEnd) {
        sum += std::int64_t{measure} * system->GetTicksPerMeasure();
        measure = 0;
    }
    // A beat beyond the measure's numerator runs on into the following measures.
    while (consumed && !pastEnd && system->GetNumerator() > 0 && beat >= system->GetNumerator()) {
        beat -= system->GetNumerator();
        consumeOne();
    }
    if (pastEnd && system->GetNumerator() > 0 && beat >= system->GetNumerator()) {
        sum += std::int64_t{beat / system->GetNumerator()} * system->GetTicksPerMeasure();
        beat %= system->GetNumerator();
    }
    return ClampTicks(sum + std::int64_t{beat} * system->GetTicksPerBeat() + tick);
}

std::string CMidiPart::FormatTime(std::int32_t t) const
{
    if (IsTimeDisplayInTicks())
        return std::to_string(t);
    std::int32_t measure = 0, beat = 0, tick = 0;
    TimeToMeasureBeatTick(t, measure, beat, tick);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%u:%u:%04u", static_cast<unsigned>(measure) + 1,
                  static_cast<unsigned>(beat) + 1, static_cast<unsigned>(tick));
    return buffer;
}

namespace {

// Reads an optionally signed decimal number at `at`, saturating at the 32-bit range; false when no digit follows.
bool ReadNumber(const std::string& text, std::size_t& at, std::int64_t& value)
{
    std::size_t i = at;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    std::int64_t number = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        number = std::min<std::int64_t>(number * 10 + (text[i] - '0'), std::int64_t{INT32_MAX} + 1);
        ++i;
    }
    value = negative ? -number : number;
    at = i;
    return true;
}

}  // namespace

std::int32_t CMidiPart::ParseTime(const std::string& text) const
{
    std::size_t at = 0;
    if (IsTimeDisplayInTicks()) {
        std::int64_t number = 0;
        ReadNumber(text, at, number);  // nothing read leaves 0 and the cursor at the start
        if (number == 0 && at < text.size())
            return -1;  // letters, or a 0 followed by more: no time
        // A negative or too large count names no time of the piece.
        if (number < 0 || number > INT32_MAX)
            return -1;
        return static_cast<std::int32_t>(number);
    }
    std::int64_t fields[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!ReadNumber(text, at, fields[i]))
            break;
        if (i < 2) {
            if (at >= text.size() || text[at] != ':')
                break;
            ++at;
        }
    }
    const std::int64_t measure = fields[0] - 1;
    const std::int64_t beat = fields[1] - 1;
    const std::int64_t tick = fields[2];
    if (measure < 0 || beat < 0 || tick < 0 || measure > INT32_MAX || beat > INT32_MAX || tick > INT32_MAX)
        return -1;
    return MeasureBeatTickToTime(static_cast<std::int32_t>(measure), static_cast<std::int32_t>(beat),
                                 static_cast<std::int32_t>(tick));
}
