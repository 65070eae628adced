// The timing of a measure: the time of every vertical event in ticks (172032 per whole note), the filled duration
// and the duration-error flag, grace events, the clef and accidentals handed to the events, and the conversions
// between positions (0..32768 across the measure) and times.

#include "score/Measure.h"
#include "score/VerticalRefreshBatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory_resource>
#include <span>
#include <vector>

#include "midi/MidiMeasure.h"
#include "notation/ClefChunk.h"
#include "notation/DurationChunk.h"
#include "notation/DurationChunkFactory.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "notation/VisitingVe.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "core/PropertiesOwner.h"
#include "undo/NoteOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/VerticalEventOperations.h"

namespace {
constexpr std::uint32_t kRestTag = MakeTag("rest");
constexpr std::uint32_t kClefTag = MakeTag("clef");
// "Sound grace notes": 0 on the beat, 1 before the beat (the default).
constexpr std::int32_t kGraceSetting = 8320;
// A voice may miss the expected length by this much (truncated tuplets) without being an error.
constexpr std::int64_t kDurationTolerance = 4;
constexpr std::int64_t kUnlimited = std::numeric_limits<std::int64_t>::max();
constexpr std::int32_t kNewNoteWord = 0x88000;
// For a measure of up to this many chunks the time pass keeps its list of events on the stack; a longer one's
// list goes to the heap.
constexpr std::size_t kEventsInPlace = 64;

std::int32_t Clamp32(std::int64_t value)
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A duration code outside 1..9 (an old file, an import) names no length: such a chunk is damaged.
bool IsDamaged(const CDurationChunk& chunk)
{
    return !CDurationChunk::IsValidCode(chunk.GetDurationCode());
}

// A half, whole or breve rest: it runs on its own voice and does not wait for the others.
bool IsLongRest(const CDurationChunk& chunk)
{
    return chunk.GetTag() == kRestTag && !IsDamaged(chunk) && chunk.GetDurationCode() <= 3;
}

std::vector<CVerticalEventChunk*> EventsOf(const std::vector<CMeasureChunk*>& chunks)
{
    std::vector<CVerticalEventChunk*> events;
    events.reserve(chunks.size());
    for (CMeasureChunk* chunk : chunks) {
        if (CVerticalEventChunk* event = chunk->AsVerticalEvent())
            events.push_back(event);
    }
    return events;
}

// The column's time signature when it gives a bar of some length; a damaged one counts as none.
const CTimeSignatureChunk* UsableSignature(const CSystem* system)
{
    const CTimeSignatureChunk* signature = system ? system->GetTimeSignature() : nullptr;
    if (!signature || signature->GetNumerator() < 1 || signature->GetMeasureTicks() <= 0)
        return nullptr;
    return signature;
}

bool SoundsGraceBeforeBeat(const CSystem* system)
{
    const CScore* score = system ? system->GetScore() : nullptr;
    const IPropertiesOwner* settings = score ? score->GetDocumentSettings() : nullptr;
    return !settings || settings->GetOptionInt(kGraceSetting) == 1;
}

// The voice chunks of one main event by slot, with their full lengths and whether each is a long rest.
struct CMainEventVoices {
    std::array<const CDurationChunk*, CVerticalEventChunk::kVoiceSlots> chunks;
    std::array<std::int64_t, CVerticalEventChunk::kVoiceSlots> full;
    std::array<bool, CVerticalEventChunk::kVoiceSlots> longRest;

    void Fetch(const CVerticalEventChunk& event)
    {
        for (int j = 0; j < CVerticalEventChunk::kVoiceSlots; ++j) {
            const auto slot = static_cast<std::size_t>(j);
            const CDurationChunk* chunk = event.GetVoiceChunk(j);
            chunks[slot] = chunk;
            full[slot] = chunk ? chunk->GetDurationTicks(true) : 0;
            longRest[slot] = chunk && IsLongRest(*chunk);
        }
    }
};

void MarkTwin(const CMeasure* measure)
{
    if (CMidiMeasure* twin = measure ? measure->GetMidiMeasure() : nullptr)
        twin->MarkForRebuild(false);
}
}  // namespace

// ---- the time pass ----

void CMeasure::UpdateVerticalEvents(bool withoutGrace)
{
    // The time pass runs for every measure of a score being opened: its list of events stands on the stack.
    std::array<std::byte, kEventsInPlace * sizeof(CVerticalEventChunk*)> room;
    std::pmr::monotonic_buffer_resource arena(room.data(), room.size());
    std::pmr::vector<CVerticalEventChunk*> events(&arena);
    events.reserve(m_chunks.size());
    for (CMeasureChunk* chunk : m_chunks) {
        if (CVerticalEventChunk* event = chunk->AsVerticalEvent()) {
            event->ResetGraceDelay();
            events.push_back(event);
        }
    }

    const CTimeSignatureChunk* signature = UsableSignature(m_system);
    const std::int64_t barLength = signature ? signature->GetMeasureTicks() : kUnlimited;
    std::array<std::int64_t, CVerticalEventChunk::kVoiceSlots> running{};
    // Each event's voices and their full lengths are fetched once; the previous main event's are kept for the next
    // (the full length of a chunk does not hang on the times set here).
    CMainEventVoices voices{};
    CMainEventVoices previousVoices{};
    const CVerticalEventChunk* previous = nullptr;
    bool anyGrace = false;
    for (CVerticalEventChunk* event : events) {
        if (event->IsGrace()) {
            anyGrace = true;
            continue;
        }
        voices.Fetch(*event);
        std::int64_t start = 0;
        for (int j = 0; j < CVerticalEventChunk::kVoiceSlots; ++j) {
            if (voices.chunks[static_cast<std::size_t>(j)])
                start = std::max(start, running[static_cast<std::size_t>(j)]);
        }
        // Never before the end of the shortest voice of the event to the left.
        if (previous && previous->GetTimePosition() >= start) {
            std::int64_t end = kUnlimited;
            for (int j = 0; j < CVerticalEventChunk::kVoiceSlots; ++j) {
                const auto slot = static_cast<std::size_t>(j);
                if (previousVoices.chunks[slot])
                    end = std::min(end, std::int64_t{previous->GetTimePosition()} + previousVoices.full[slot]);
            }
            if (end < std::numeric_limits<std::int32_t>::max() && start < end)
                start = end;
        }
        bool allLongRests = true;
        bool anyOther = false;
        std::int64_t lastLongRest = start;
        for (int j = 0; j < CVerticalEventChunk::kVoiceSlots; ++j) {
            const auto slot = static_cast<std::size_t>(j);
            if (!voices.chunks[slot])
                continue;
            if (voices.longRest[slot]) {
                lastLongRest = running[slot];
            } else {
                allLongRests = false;
                anyOther = true;
            }
        }
        event->SetTimePosition(Clamp32(allLongRests ? lastLongRest : start));
        for (int j = 0; j < CVerticalEventChunk::kVoiceSlots; ++j) {
            const auto slot = static_cast<std::size_t>(j);
            if (!voices.chunks[slot])
                continue;
            auto& clock = running[slot];
            if (voices.longRest[slot])
                clock += std::min(voices.full[slot], barLength);
            else
                clock = start + voices.full[slot];
        }
        if (anyOther) {
            previous = event;
            previousVoices = voices;
        }
    }
    m_filledDuration = Clamp32(*std::max_element(running.begin(), running.end()));
    if (m_system)
        m_system->UpdateMaxDuration();

    // Without grace events the grace passes would change nothing (nor need the score's setting).
    if (!withoutGrace && anyGrace) {
        for (CVerticalEventChunk* event : events) {
            if (event->IsGrace())
                event->SetTimePosition(-1);
        }
        const auto beforeBeat = [&] {
            // From the end, remembering the nearest main event to the right.
            const CVerticalEventChunk* following = nullptr;
            for (auto at = events.rbegin(); at != events.rend(); ++at) {
                CVerticalEventChunk* grace = *at;
                if (!grace->IsGrace()) {
                    following = grace;
                    continue;
                }
                if (grace->GetTimePosition() != -1)
                    continue;
                struct Earlier {
                    CDurationChunk* chunk;
                    std::int64_t end;
                    std::int64_t soundEnd;
                };
                std::vector<Earlier> earlier;
                std::int64_t g = 0;
                for (int j = 0; j < CVerticalEventChunk::kVoiceSlots; ++j) {
                    const CDurationChunk* own = grace->GetVoiceChunk(j);
                    if (!own)
                        continue;
                    g = std::max<std::int64_t>(g, own->GetDurationTicks(true));
                    for (auto back = at + 1; back != events.rend(); ++back) {
                        CDurationChunk* chunk = (*back)->IsGrace() ? nullptr : (*back)->GetVoiceChunk(j);
                        if (!chunk)
                            continue;
                        const std::int64_t time = (*back)->GetTimePosition();
                        earlier.push_back({chunk, time - (*back)->GetGraceDelay() + chunk->GetDurationTicks(true),
                                           time + chunk->GetDurationTicks(false)});
                        break;
                    }
                }
                std::int64_t t = following ? following->GetTimePosition() : m_filledDuration;
                for (const Earlier& e : earlier)
                    t = std::max(t, e.end);
                std::int64_t r = t;
                for (const Earlier& e : earlier) {
                    if (e.end == t)
                        r = std::min(r, e.soundEnd);
                }
                if (r == 0)
                    continue;
                grace->SetTimePosition(Clamp32(r - g));
                for (const Earlier& e : earlier) {
                    if (e.end == t)
                        e.chunk->SetGraceDeduction(Clamp32(e.end - r + g));
                }
            }
        };
        const auto onBeat = [&] {
            for (std::size_t i = 0; i < events.size(); ++i) {
                CVerticalEventChunk* grace = events[i];
                if (!grace->IsGrace() || grace->GetTimePosition() != -1)
                    continue;
                CVerticalEventChunk* next = nullptr;
                for (std::size_t k = i + 1; k < events.size() && !next; ++k)
                    next = events[k]->IsGrace() ? nullptr : events[k];
                if (!next) {
                    grace->SetTimePosition(m_filledDuration);
                    continue;
                }
                grace->SetTimePosition(next->GetTimePosition());
                const std::int32_t shift = grace->GetLongestDuration(false);
                next->SetTimePosition(Clamp32(std::int64_t{next->GetTimePosition()} + shift));
                next->SetGraceDelay(Clamp32(std::int64_t{next->GetGraceDelay()} + shift));
            }
        };
        if (SoundsGraceBeforeBeat(m_system)) {
            beforeBeat();
            onBeat();
        } else {
            onBeat();
            beforeBeat();
        }
    }
    MarkTwin(this);
    CheckDurations(events);
}

// ---- the duration check ----

bool CMeasure::CheckDurations(std::span<CVerticalEventChunk* const> events)
{
    m_durationError = false;
    if (!m_staff || !m_staff->IsMainStaff() || !m_system || m_repeatLast || m_system->GetMeasureCount() > 1)
        return false;
    const CTimeSignatureChunk* signature = UsableSignature(m_system);
    std::int64_t expected = 0;
    if (m_system->IsLengthLocked() && signature) {
        expected = GetMeasureTicks();
    } else {
        for (const CMeasure* above = m_system->GetMeasureAbove(this, false); above;
             above = m_system->GetMeasureAbove(above, false)) {
            if (above->m_durationError) {
                m_durationError = true;
                return true;
            }
        }
        expected = m_system->GetContentDuration();
    }

    std::array<std::int64_t, CVerticalEventChunk::kVoiceSlots> reached{};
    std::array<bool, CVerticalEventChunk::kVoiceSlots> isReached{};
    bool wholeRest = false;
    int count = 0;
    for (const CVerticalEventChunk* event : events) {
        if (event->IsGrace())
            continue;
        ++count;
        for (int i = 0; i < CVerticalEventChunk::kVoiceSlots; ++i) {
            const CDurationChunk* chunk = event->GetVoiceChunk(i);
            if (!chunk)
                continue;
            const auto slot = static_cast<std::size_t>(i);
            if (IsDamaged(*chunk)) {
                m_durationError = true;  // a length that cannot be known cannot fill the bar
                return true;
            }
            const std::int64_t full = chunk->GetDurationTicks(true);
            if (chunk->GetTag() == kRestTag && chunk->GetDurationCode() == 2 && !isReached[slot]) {
                reached[slot] = full;
                wholeRest = true;
            } else if (IsLongRest(*chunk)) {
                reached[slot] = (isReached[slot] ? reached[slot] : 0) + full;
            } else {
                const std::int64_t start = std::int64_t{event->GetTimePosition()} - event->GetGraceDelay();
                if (isReached[slot] && reached[slot] != start) {
                    m_durationError = true;
                    return true;
                }
                reached[slot] = start + full;
            }
            isReached[slot] = true;
        }
    }
    if (count == 1 && wholeRest)
        return false;
    const bool shown = signature && !signature->IsHidden();
    for (int i = 0; i < CVerticalEventChunk::kVoiceSlots; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (!isReached[slot] || std::llabs(reached[slot] - expected) <= kDurationTolerance)
            continue;
        if (shown) {
            m_durationError = true;
            return true;
        }
        m_system->MarkDurationErrors();
    }
    return m_durationError;
}

// ---- clefs and accidentals ----

void CMeasure::HandClefsToEvents()
{
    HandClefs(m_startClef, false);
}

bool CMeasure::HandClefs(CClefChunk* start, bool linkClefs)
{
    CClefChunk* inEffect = start;
    bool startLinked = !linkClefs;
    bool ownStart = false;
    bool fromAbove = false;
    bool fromBelow = false;
    // An event's accidentals hang only on its own clef and on the events to its left: they are threaded in the
    // same walk that hands out the clefs.
    TAlterations state = KeyAlterations();
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetTag() == kClefTag) {
            inEffect = static_cast<CClefChunk*>(chunk);
            if (linkClefs && inEffect->GetPosition() == 0) {
                if (startLinked || ownStart)
                    return false;
                start = inEffect;
                ownStart = true;
            }
            continue;
        }
        CVeBaseChunk* event = chunk->AsVeBase();
        if (!event)
            continue;
        // The start clef is final once an event is met: the events without a clef of their own read it.
        if (!startLinked) {
            SetStartClefLink(start);
            startLinked = true;
        }
        event->SetClef(inEffect == start ? nullptr : inEffect);
        event->UpdateAccidentals(state);
        // A vertical event is never a visiting one: only the others are asked.
        if (const auto* visiting = chunk->AsVerticalEvent() ? nullptr : dynamic_cast<const CVisitingVe*>(chunk)) {
            if (visiting->GetStaffPart() & kStaffPartAbove)
                fromAbove = true;
            else
                fromBelow = true;
        }
    }
    if (linkClefs) {
        if (!startLinked)
            SetStartClefLink(start);
        SetEndClefLink(inEffect);
    }
    if (!GetMidiMeasure())
        return true;
    MarkTwin(this);
    if (m_system && fromAbove)
        MarkTwin(m_system->GetMeasureAbove(this, false));
    if (m_system && fromBelow)
        MarkTwin(m_system->GetMeasureBelow(this, false));
    return true;
}

// ---- refresh with undo ----

void CMeasure::ReorderEventVoices(COperationTransaction& transaction, bool graceOnly)
{
    const std::vector<CVerticalEventChunk*> events = EventsOf(m_chunks);
    if (!graceOnly) {
        // Each main event is weighed against the main events before it, gathered on the way rather than walked
        // back to for every event.
        std::vector<CVerticalEventChunk*> earlier;
        earlier.reserve(events.size());
        for (CVerticalEventChunk* event : events) {
            if (event->IsGrace())
                continue;
            event->ReorderVoicesWithUndo(transaction, earlier);
            earlier.push_back(event);
        }
    }
    for (auto at = events.rbegin(); at != events.rend(); ++at) {
        if ((*at)->IsGrace())
            (*at)->ReorderVoicesWithUndo(transaction);
    }
}

void CMeasure::RefreshVerticalEvents(COperationTransaction& transaction, bool graceOnly, bool noNeighbours)
{
    if (graceOnly || noNeighbours) {
        ReorderEventVoices(transaction, graceOnly);
        RetimeColumn();
        return;
    }
    if (CVerticalRefreshBatch::Defer(*this))
        return;
    // The refresh carries on through the rest of the staff: going forward, every measure re-derives its voice
    // order; then, from the staff's end back to this measure, each one's previous measure gets its grace events
    // matched again (they look at the events that follow them) and each column is retimed. Two loops rather than
    // a call per measure, in the same order: a staff of tens of thousands of measures would nest as deep.
    std::vector<CMeasure*> chain;
    for (CMeasure* measure = this; measure; measure = measure->GetNextMeasure()) {
        measure->ReorderEventVoices(transaction, false);
        chain.push_back(measure);
    }
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        if (CMeasure* previous = (*at)->GetPrevMeasure())
            previous->RefreshVerticalEvents(transaction, true, false);
        (*at)->RetimeColumn();
    }
}

void CMeasure::RetimeColumn()
{
    if (m_system)
        m_system->UpdateMeasures();
    else
        UpdateVerticalEvents();
}

void CMeasure::RefreshOwnVerticalEvents(COperationTransaction& transaction)
{
    ReorderEventVoices(transaction, false);
    // The times of the other measures of the system do not hang on this one's: it alone is retimed (the system's
    // longest content with it).
    UpdateVerticalEvents();
}

// ---- positions and times ----

std::int32_t CMeasure::PositionToTicks(std::int32_t position) const
{
    return Clamp32(std::int64_t{position} * GetMeasureTicks() / 32768);
}

std::int32_t CMeasure::TicksToLinearPosition(std::int32_t ticks) const
{
    const std::int64_t length = GetMeasureTicks();
    if (length <= 0)
        return 0;
    return Clamp32(std::int64_t{ticks} * 32768 / length);
}

std::int32_t CMeasure::TimeToPositionMidpoint(std::int32_t ticks) const
{
    const std::vector<CVerticalEventChunk*> events = EventsOf(m_chunks);
    std::int64_t c = 0;
    std::int64_t d = 0;
    for (const CVerticalEventChunk* event : events) {
        if (event->GetTimePosition() <= ticks) {
            c = event->GetPosition();
            d = event->GetTimePosition();
        }
    }
    std::int64_t e = 32768;
    std::int64_t f = GetMeasureTicks();
    for (auto at = events.rbegin(); at != events.rend(); ++at) {
        if ((*at)->GetTimePosition() >= ticks) {
            e = (*at)->GetPosition();
            f = (*at)->GetTimePosition();
            break;
        }
    }
    if (c == e)
        return Clamp32(c);
    if (f - d <= 0)
        return Clamp32((c + e) / 2);
    const double answer = static_cast<double>(c) + static_cast<double>(ticks - d) / static_cast<double>(f - d) *
                                                       static_cast<double>(e - c);
    return Clamp32(static_cast<std::int64_t>(std::trunc(answer)));
}

CVerticalEventChunk* CMeasure::FindVerticalEventByTime(std::int32_t ticks, bool fromEnd) const
{
    const std::vector<CVerticalEventChunk*> events = EventsOf(m_chunks);
    if (fromEnd) {
        for (auto at = events.rbegin(); at != events.rend(); ++at) {
            if ((*at)->GetTimePosition() == ticks)
                return *at;
        }
        return nullptr;
    }
    for (CVerticalEventChunk* event : events) {
        if (event->GetTimePosition() == ticks)
            return event;
    }
    return nullptr;
}

namespace {
std::int32_t TimeOfFraction(double fraction, std::int32_t length)
{
    const double t = std::ceil(fraction * static_cast<double>(length));
    if (!(t >= 0.0))
        return 0;  // a fraction that is not a number, or below 0
    return t >= static_cast<double>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(t);
}
}  // namespace

CVerticalEventChunk* CMeasure::FindVerticalEventByFraction(double fraction, bool fromEnd) const
{
    return FindVerticalEventByTime(TimeOfFraction(fraction, GetMeasureTicks()), fromEnd);
}

// ---- inserting at a time ----

void CMeasure::DecodeDurationMask(std::uint32_t mask, std::int32_t& code, std::int32_t& dots)
{
    code = 4;
    dots = 0;
    for (int bit = 10; bit >= 2; --bit) {
        if (!(mask & (1u << bit)))
            continue;
        code = 11 - bit;
        for (int below = bit - 1; below >= 0 && (mask & (1u << below)) && dots < CDurationChunk::kMaxDots; --below)
            ++dots;
        return;
    }
}

namespace {
// The event at time t (searched from the end when asked), or a new one at fraction × 32768 with that time.
CVerticalEventChunk* EventAtTime(CMeasure& measure, COperationTransaction& transaction, double fraction,
                                 std::int32_t t, bool fromEnd, bool& found)
{
    CVerticalEventChunk* event = measure.FindVerticalEventByTime(t, fromEnd);
    found = event != nullptr;
    if (event)
        return event;
    const auto position = static_cast<std::int32_t>(std::clamp(fraction, 0.0, 1.0) * 32768);
    event = CreateVerticalEventWithUndo(transaction, &measure, position);
    if (event)
        event->SetTimePosition(t);
    return event;
}

// The time of an inserted event, as an operation when the transaction records them, so that redo places the
// event there again (the event is made anew at time 0).
void PlaceEventAtTime(COperationTransaction& transaction, CVerticalEventChunk* event, std::int32_t t)
{
    if (transaction.RecordsUndo())
        transaction.Add(std::make_unique<COpVeTime>(event, t));
    else
        event->SetTimePosition(t);
}

CDurationChunk* CreateInSlot(COperationTransaction& transaction, CVerticalEventChunk* event, int voice, int kind,
                             std::int32_t code, std::int32_t dots)
{
    CDurationChunk* chunk = CreateDurationChunkWithUndo(transaction, event, voice, kind, code);
    if (chunk && dots > 0)
        chunk->SetDotsWithUndo(transaction, dots, false);
    return chunk;
}
}  // namespace

CDurationChunk* CMeasure::InsertRestAt(COperationTransaction& transaction, double fraction, std::uint32_t mask,
                                       int voice)
{
    std::int32_t code = 4;
    std::int32_t dots = 0;
    DecodeDurationMask(mask, code, dots);
    if (voice < 0 || voice >= CVerticalEventChunk::kVoiceSlots)
        return nullptr;
    const std::int32_t t = TimeOfFraction(fraction, GetMeasureTicks());
    bool found = false;
    CVerticalEventChunk* event = EventAtTime(*this, transaction, fraction, t, false, found);
    if (!event || event->GetVoiceChunk(voice))
        return nullptr;
    CDurationChunk* rest = CreateInSlot(transaction, event, voice, kKindRest, code, dots);
    // The insertion places the event at the time asked for, so that further insertions at that time find it; the
    // next time pass of the column derives it from the voices again.
    PlaceEventAtTime(transaction, event, t);
    return rest;
}

CNoteChunk* CMeasure::InsertNoteAt(COperationTransaction& transaction, int pitch, double fraction, std::uint32_t mask,
                                   int voice)
{
    std::int32_t code = 4;
    std::int32_t dots = 0;
    DecodeDurationMask(mask, code, dots);
    if (voice < 0 || voice >= CVerticalEventChunk::kVoiceSlots)
        return nullptr;
    const std::int32_t t = TimeOfFraction(fraction, GetMeasureTicks());
    bool found = false;
    CVerticalEventChunk* event = EventAtTime(*this, transaction, fraction, t, true, found);
    if (!event)
        return nullptr;
    CStemChunk* stem = nullptr;
    if (CDurationChunk* held = event->GetVoiceChunk(voice)) {
        stem = held->AsStem();
        if (!found || !stem || stem->GetDurationCode() != code || stem->GetDots() != dots)
            return nullptr;
    } else {
        CDurationChunk* made = CreateInSlot(transaction, event, voice, kKindStem, code, dots);
        stem = made ? made->AsStem() : nullptr;
        if (!stem)
            return nullptr;
    }
    const std::uint32_t id = transaction.NewObjectId();
    CNoteChunk* note = nullptr;
    if (transaction.RecordsUndo()) {
        transaction.Add(std::make_unique<COpNoteHeadIns>(stem, kNewNoteWord, id));
        CScoreObject* child = stem->FindChildById(id);
        note = child ? child->AsNote() : nullptr;
    } else {
        note = stem->AddNote(id, kNewNoteWord);
    }
    if (note)
        note->SetPitchWithUndo(pitch, transaction);
    PlaceEventAtTime(transaction, event, t);
    return note;
}

CDurationChunk* CMeasure::InsertDefaultRest(COperationTransaction& transaction)
{
    return InsertRestAt(transaction, 0.5, 512, 0);
}
