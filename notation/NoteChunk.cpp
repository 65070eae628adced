#include "notation/NoteChunk.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory_resource>
#include <unordered_set>
#include <utility>
#include <vector>

#include "midi/ScoreMidiSync.h"
#include "midi/convert/NoteTables.h"
#include "notation/ArpeggioChunk.h"
#include "notation/ClefChunk.h"
#include "notation/GlissChunkData.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/KeySignatureChunk.h"
#include "notation/SelectionDrag.h"
#include "notation/StemChunk.h"
#include "notation/StepMath.h"
#include "notation/TieChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/DeferredAccidentals.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/LongChunkAttachOperations.h"
#include "undo/LongChunkOperations.h"
#include "undo/NoteOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kInsertAccidentalStep = 44046;
constexpr std::int32_t kDeleteNoteheadStep = 44045;
constexpr std::int32_t kInsertTieStep = 44050;
constexpr std::int32_t kMiddleLineStep = 32772;
constexpr std::int32_t kClusterTool = 16409;
constexpr std::int32_t kParenthesisTool = 16421;
constexpr std::array<int, 7> kScale = {0, 2, 4, 5, 7, 9, 11};

// Whether a note's sign fixes its own alteration (a natural, a flat or a sharp, single or double).
bool IsAlteringSign(std::uint8_t code)
{
    switch (code & ~CNoteChunk::kParenthesis) {
    case CNoteChunk::kNatural:
    case CNoteChunk::kFlat:
    case CNoteChunk::kDoubleFlat:
    case CNoteChunk::kSharp:
    case CNoteChunk::kDoubleSharp:
        return true;
    default:
        return false;
    }
}

std::uint8_t SignOfAlteration(int alteration)
{
    switch (alteration) {
    case -2: return CNoteChunk::kDoubleFlat;
    case -1: return CNoteChunk::kFlat;
    case 1: return CNoteChunk::kSharp;
    case 2: return CNoteChunk::kDoubleSharp;
    default: return CNoteChunk::kNatural;
    }
}

int AlterationOf(std::uint8_t code)
{
    switch (code & ~CNoteChunk::kParenthesis) {
    case CNoteChunk::kFlat:
        return -1;
    case CNoteChunk::kDoubleFlat:
        return -2;
    case CNoteChunk::kSharp:
        return 1;
    case CNoteChunk::kDoubleSharp:
        return 2;
    default:
        return 0;
    }
}

// Degree (0..6) and octave (held in 0..10) of a diatonic step index.
std::pair<int, int> DegreeAndOctave(std::int32_t index)
{
    return {FloorMod(index, 7), std::clamp(FloorDiv(index, 7), 0, 10)};
}
}  // namespace

void SpellMidiPitch(int pitch, std::uint8_t mode, int count, int& octave, int& degree, std::uint8_t& accidental,
                    int letter)
{
    // The letter and accidental depend on the pitch class alone; the octave is the written one, so that B sharp
    // and C flat stand in the octave of their letter, not of the sounding pitch.
    const CNoteName name = GetNoteNameForPitch(FloorMod(pitch, 12), mode, std::clamp(count, 0, 7));
    degree = name.letter;
    accidental = static_cast<std::uint8_t>(name.accidental);
    if (letter >= 0 && letter < 7) {
        // The alteration that brings the letter to the pitch, the nearer way round the octave.
        int alteration = FloorMod(pitch - kScale[static_cast<std::size_t>(letter)], 12);
        if (alteration > 6)
            alteration -= 12;
        if (alteration >= -1 && alteration <= 1) {
            degree = letter;
            accidental = alteration < 0 ? CNoteChunk::kFlat : alteration > 0 ? CNoteChunk::kSharp : CNoteChunk::kNone;
        }
    }
    octave = FloorDiv(pitch - AlterationOf(accidental) - kScale[static_cast<std::size_t>(degree)], 12);
}

CNoteChunk::CNoteChunk(std::uint32_t id, std::int32_t word, std::uint8_t accidental)
    : CChunk(MakeTag("note"), id), m_accidental(accidental), m_word(word)
{
}

CNoteChunk::~CNoteChunk()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // The glissandi forget the note (each clears its own link here too).
    if (m_glissIn)
        m_glissIn->RemoveNote(this);
    if (m_glissOut)
        m_glissOut->RemoveNote(this);
    // The ties forget the note (each clears its own link here too).
    if (m_tieIn)
        m_tieIn->RemoveNote(this);
    if (m_tieOut)
        m_tieOut->RemoveNote(this);
}

CNoteChunk* CNoteChunk::GetTiedFromNote() const
{
    return m_tieIn ? m_tieIn->GetBeginNote() : nullptr;
}

CNoteChunk* CNoteChunk::GetTiedToNote() const
{
    return m_tieOut ? m_tieOut->GetEndNote() : nullptr;
}

CVerticalEventChunk* CNoteChunk::GetOwnerEvent() const
{
    return m_stem ? m_stem->GetOwnerEvent() : nullptr;
}

bool CNoteChunk::IsMarked() const
{
    return CChunk::IsMarked() || (m_stem && m_stem->IsMarked());
}

bool CNoteChunk::IsHidden() const
{
    return m_stem ? m_stem->IsHidden() : CChunk::IsHidden();
}

int CNoteChunk::GetVoice() const
{
    return m_stem ? m_stem->GetVoice() : -1;
}

bool CNoteChunk::IsLeftColumn() const
{
    if (m_stem)
        m_stem->FinishHeadLayout();
    return m_left;
}

std::int32_t CNoteChunk::GetAccidentalOffset() const
{
    if (CVerticalEventChunk* event = m_stem ? m_stem->GetOwnerEvent() : nullptr; event && event->AreColumnsPending())
        event->EnsureColumns();
    return m_accidentalOffset;
}

// ---- values ----

void CNoteChunk::SetPosition(std::int32_t word)
{
    // A chord stays sorted and laid out after every change of its notes: a place set again leaves both as they are
    // (the conversion sets each note's place twice, once more after the accidentals before it are known).
    const std::int32_t from = m_word;
    m_word = word;
    if (m_stem && word != from)
        m_stem->ResortMovedNote(*this, from);
    // The notes tied to this one, both ways along the chain, sound the same pitch: they take the word too. The
    // walk stops where the word already agrees, and after at most the longest chain a tie can make.
    for (const bool forward : {true, false}) {
        CNoteChunk* note = this;
        for (int steps = 0; steps < CTieChunkData::kMaxChainLength; ++steps) {
            note = forward ? note->GetTiedToNote() : note->GetTiedFromNote();
            if (!note || note == this || note->m_word == word)
                break;
            const std::int32_t old = note->m_word;
            note->m_word = word;
            if (note->m_stem)
                note->m_stem->ResortMovedNote(*note, old);
        }
    }
}

void CNoteChunk::SetAccidental(std::uint8_t code)
{
    m_accidental = code;
    // The sign takes room in the event's columns; the order and sides of the heads do not depend on it.
    if (m_stem)
        m_stem->AccidentalChanged();
}

std::int32_t CNoteChunk::GetParam(int kind) const
{
    switch (kind) {
    case kParamAccidental:
        return m_accidental;
    case kParamPosition:
        return m_word;
    case kParamVelocity:
        return m_velocity;
    case kParamHeadShape:
        return m_shape;
    default:
        return 0;
    }
}

namespace {
// Threads the accidentals in force again through every measure whose notes may read the note's changed place or
// accidental: its own, the neighbouring staff's when the note is drawn there, and those of the notes tied to it (they
// took its place along); their MIDI twins are marked for rendering. The measures hold the accidentals in force
// before and after each event and the staff step of each note, and a reader of a note's pitch (the MIDI twin, an
// export) takes them from there: they follow the change at once.
void RefreshAccidentalsInForce(const CNoteChunk& changed)
{
    // Mostly one measure, or two: their list stays on the stack (a note is placed or spelled many times over).
    std::array<std::byte, 256> room;
    std::pmr::monotonic_buffer_resource arena(room.data(), room.size());
    std::pmr::vector<CMeasure*> measures(&arena);
    auto add = [&measures](CMeasure* measure) {
        if (measure && std::find(measures.begin(), measures.end(), measure) == measures.end())
            measures.push_back(measure);
    };
    auto addNote = [&](const CNoteChunk& note) {
        CMeasure* measure = note.GetStem() ? note.GetStem()->GetMeasure() : nullptr;
        add(measure);
        const CSystem* system = measure ? measure->GetSystem() : nullptr;
        if (system && note.GetStaffPart() == kStaffPartAbove)
            add(system->GetMeasureAbove(measure, false));
        if (system && note.GetStaffPart() == kStaffPartBelow)
            add(system->GetMeasureBelow(measure, false));
    };
    addNote(changed);
    for (const bool forward : {true, false}) {
        const CNoteChunk* note = &changed;
        for (int steps = 0; steps < CTieChunkData::kMaxChainLength; ++steps) {
            note = forward ? note->GetTiedToNote() : note->GetTiedFromNote();
            if (!note || note == &changed)
                break;
            addNote(*note);
        }
    }
    for (CMeasure* measure : measures) {
        if (CDeferredAccidentals::Defer(measure))
            continue;  // threaded once when the writer is done with it
        measure->UpdateAccidentals();
        MidiSyncMeasureChanged(measure);
    }
}
}  // namespace

void CNoteChunk::SetParam(int kind, std::int32_t value)
{
    switch (kind) {
    case kParamAccidental:
        SetAccidental(static_cast<std::uint8_t>(value));
        break;
    case kParamPosition:
        SetPosition(value);
        break;
    case kParamVelocity:
        SetVelocity(static_cast<std::uint8_t>(value));
        break;
    case kParamHeadShape:
        m_shape = static_cast<std::uint8_t>(value);
        break;
    default:
        break;
    }
    if (kind == kParamAccidental || kind == kParamPosition) {
        RefreshAccidentalsInForce(*this);
        return;
    }
    // The note's MIDI twin plays the new velocity once its measure is rendered again.
    MidiSyncMeasureChanged(m_stem ? m_stem->GetMeasure() : nullptr);
}

namespace {
void SetNoteParam(CNoteChunk& note, COperationTransaction& transaction, int kind, std::int32_t value)
{
    if (transaction.RecordsUndo())
        transaction.Add(std::make_unique<COpNoteHeadParam>(&note, kind, value));
    else
        note.SetParam(kind, value);
}
}  // namespace

void CNoteChunk::SetAccidentalWithUndo(COperationTransaction& transaction, std::uint8_t code)
{
    transaction.Begin(kInsertAccidentalStep);
    SetNoteParam(*this, transaction, kParamAccidental, code);
    transaction.End();
}

void CNoteChunk::SetPositionWithUndo(COperationTransaction& transaction, std::int32_t word)
{
    SetNoteParam(*this, transaction, kParamPosition, word);
}

void CNoteChunk::SetHeadParam2WithUndo(COperationTransaction& transaction, std::uint8_t velocity)
{
    SetNoteParam(*this, transaction, kParamVelocity, velocity);
}

void CNoteChunk::SetHeadParam3WithUndo(COperationTransaction& transaction, std::uint8_t shape)
{
    SetNoteParam(*this, transaction, kParamHeadShape, shape);
}

// ---- pitch ----

namespace {
// The index of a chord's first note at or above `word`: its notes stand in order of their places.
int FirstNoteAtOrAbove(const CStemChunk& stem, std::int32_t word)
{
    int low = 0;
    int high = stem.GetNoteCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (stem.GetNote(middle)->GetPosition() < word)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

const CClefChunk* ClefFor(CVerticalEventChunk* event, std::int32_t part)
{
    if (!event)
        return nullptr;
    return part == kStaffPartAbove || part == kStaffPartBelow ? event->GetClefForPart(part) : event->GetClef();
}
}  // namespace

int CNoteChunk::GetMidiPitch(std::int32_t word, std::uint8_t override) const
{
    CVerticalEventChunk* event = GetOwnerEvent();
    const std::int32_t part = word & kStaffFlags;
    const CClefChunk* clef = ClefFor(event, part);
    if (!clef)
        return word & ~kStaffFlags;
    if (clef->IsPercussion()) {
        const CMeasure* measure = event->GetMeasure();
        const CPart* owner = measure ? measure->GetPart() : nullptr;
        const CScore* score = owner ? owner->GetScore() : nullptr;
        return score ? score->GetDrumSet().GetKey(static_cast<std::uint32_t>(m_word)) : 0;
    }
    const auto [degree, octave] = DegreeAndOctave(clef->GetStepIndex(word & ~kStaffFlags));
    // A sign given, or the head's own at its own place, says the alteration. A plain head at its own place takes
    // what is in force before its event on its own staff: the signs of the chord's other heads on the same step
    // belong to those heads. Another place (a trill's neighbour) takes what is in force after the event.
    int alteration = 0;
    const auto index = static_cast<std::size_t>(octave * 7 + degree);
    const bool ownPlace = word == m_word;
    if (IsAlteringSign(override))
        alteration = AlterationOf(override);
    else if (ownPlace && IsAlteringSign(m_accidental))
        alteration = AlterationOf(m_accidental);
    else if (ownPlace && (part == 0 || part == kStaffPartOwn))
        alteration = event->GetAccidentalsBefore()[index];
    else
        alteration = event->GetAccidentalsForPart(part == 0 ? kStaffPartOwn : part)[index];
    const int shift = m_stem ? m_stem->GetOctaveShift() : 0;
    return alteration + kScale[static_cast<std::size_t>(degree)] + (octave + shift) * 12;
}

void CNoteChunk::SetPitchWithUndo(int pitch, COperationTransaction& transaction, int letter)
{
    CVerticalEventChunk* event = GetOwnerEvent();
    const std::int32_t part = GetStaffPart();
    const CClefChunk* clef = ClefFor(event, part);
    if (!clef)
        return;
    const int p = pitch - 12 * (m_stem ? m_stem->GetOctaveShift() : 0);
    const CMeasure* measure = event->GetMeasure();
    const CKeySignatureChunk* key = measure ? measure->GetKeySignature() : nullptr;
    int octave = 0;
    int degree = 0;
    std::uint8_t spelled = kNone;
    SpellMidiPitch(p, key ? key->GetMode() : 0, key ? key->GetCount() : 0, octave, degree, spelled, letter);
    const std::int32_t step = clef->GetStepCode(degree, octave);
    const auto [d, o] = DegreeAndOctave(clef->GetStepIndex(step));
    const TAlterations& before = part == kStaffPartOwn || part == 0
                                     ? event->GetAccidentalsBefore()
                                     : event->GetAccidentalsForPart(part);
    const int g = before[static_cast<std::size_t>(o * 7 + d)];
    std::uint8_t store = spelled == kNone ? static_cast<std::uint8_t>(kNatural) : spelled;
    if ((spelled == kSharp && g == 1) || (spelled == kFlat && g == -1) || (spelled == kNone && g == 0))
        store = kNone;
    SetPositionWithUndo(transaction, part | step);
    // Heads of one event on one step whose alterations differ each show their sign: a plain head beside an
    // altered one would be read either way.
    const int alteration = AlterationOf(spelled);
    const std::int32_t word = part | step;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        CDurationChunk* chunk = event->GetVoiceChunk(slot);
        CStemChunk* stem = chunk ? chunk->AsStem() : nullptr;
        for (int n = stem ? FirstNoteAtOrAbove(*stem, word) : 0; stem && n < stem->GetNoteCount(); ++n) {
            CNoteChunk* other = stem->GetNote(n);
            if (other->GetPosition() != word)
                break;
            if (other == this)
                continue;
            const bool signed_ = IsAlteringSign(other->GetAccidental());
            const int its = signed_ ? AlterationOf(other->GetAccidental()) : g;
            if (its == alteration)
                continue;
            if (!signed_)
                other->SetAccidentalWithUndo(transaction, SignOfAlteration(its));
            if (store == kNone)
                store = SignOfAlteration(alteration);
        }
    }
    if (!transaction.RecordsUndo() && store == m_accidental) {
        // The place just set sorted the chord and threaded the accidentals with this accidental already: setting
        // it once more would redo that work to the same end. The step still opens and closes, as it would.
        transaction.Begin(kInsertAccidentalStep);
        transaction.End();
        return;
    }
    SetAccidentalWithUndo(transaction, store);
}

void CNoteChunk::UpdateStepIndex()
{
    if (const CClefChunk* clef = ClefFor(GetOwnerEvent(), GetStaffPart()))
        UpdateStepIndex(*clef);
}

std::int32_t CNoteChunk::UpdateStepIndex(const CClefChunk& clef)
{
    m_stepIndex = clef.GetStepIndex(GetStepCode());
    return m_stepIndex;
}

void CNoteChunk::UpdateKeyAlteration()
{
    CVerticalEventChunk* event = GetOwnerEvent();
    if (!event)
        return;
    UpdateStepIndex();
    const auto [degree, octave] = DegreeAndOctave(m_stepIndex);
    const std::int32_t part = GetStaffPart();
    m_keyAlteration = event->GetAccidentalsForPart(part == 0 ? kStaffPartOwn : part)[static_cast<std::size_t>(octave * 7 + degree)];
}

// ---- ties ----

namespace {
// The first stem in the voice slot after `event`, across the measures of the staff; null at a rest or the end.
CStemChunk* NextStemInVoice(const CVerticalEventChunk* event, int voice)
{
    for (const CVerticalEventChunk* next = event->GetNeighbour(false, false); next;
         next = next->GetNeighbour(false, false)) {
        if (CDurationChunk* chunk = next->GetVoiceChunk(voice))
            return dynamic_cast<CStemChunk*>(chunk);
    }
    return nullptr;
}

std::pair<std::int64_t, std::int64_t> KeyOf(const CVerticalEventChunk* event)
{
    const CMeasure* measure = event->GetMeasure();
    const CSystem* system = measure ? measure->GetSystem() : nullptr;
    return {system ? system->GetIndex() : 0, event->GetPosition()};
}
}  // namespace

// The next note at this note's place for a tie: for the stem's own voice, then voices 0 to 3, the note at this
// position in the next chord of that voice; the earliest found, by system and position. A note tied to already
// counts only with `takeTied`. At most two systems later, and exactly two systems later only up to this note's
// position.
CNoteChunk* CNoteChunk::FindTieCandidate(bool takeTied) const
{
    const CVerticalEventChunk* event = GetOwnerEvent();
    if (!event)
        return nullptr;
    CNoteChunk* best = nullptr;
    std::pair<std::int64_t, std::int64_t> bestKey;
    const int voices[] = {m_stem->GetVoice(), 0, 1, 2, 3};
    for (int voice : voices) {
        if (voice < 0)
            continue;
        const CStemChunk* stem = NextStemInVoice(event, voice);
        CNoteChunk* note = stem ? stem->FindNoteAtPosition(m_word) : nullptr;
        if (!note)
            continue;
        const auto key = KeyOf(note->GetOwnerEvent());
        if (!best || key < bestKey) {
            best = note;
            bestKey = key;
        }
    }
    if (!best || (best->m_tieIn && !takeTied))
        return nullptr;
    const auto own = KeyOf(event);
    return bestKey <= std::make_pair(own.first + 2, own.second) ? best : nullptr;
}

CNoteChunk* CNoteChunk::GetTieCandidate() const
{
    return FindTieCandidate(false);
}

CNoteChunk* CNoteChunk::GetTieCandidateEvenIfTied() const
{
    return FindTieCandidate(true);
}

CNoteChunk* CNoteChunk::GetPrevTieCandidate() const
{
    const CVerticalEventChunk* event = GetOwnerEvent();
    const CVerticalEventChunk* previous = event ? event->GetNeighbourEvent(false, false) : nullptr;
    if (!previous)
        return nullptr;
    for (int voice = 0; voice < CVerticalEventChunk::kVoiceSlots; ++voice) {
        const auto* stem = dynamic_cast<const CStemChunk*>(previous->GetVoiceChunk(voice));
        if (CNoteChunk* note = stem ? stem->FindNoteAtPosition(m_word) : nullptr)
            return note->m_tieOut ? nullptr : note;
    }
    return nullptr;
}

CNoteChunk* CNoteChunk::GetGlissCandidate() const
{
    const CVerticalEventChunk* event = GetOwnerEvent();
    if (!event || !m_stem)
        return nullptr;
    const CStemChunk* next = NextStemInVoice(event, m_stem->GetVoice());
    if (!next)
        return nullptr;
    int index = 0;
    while (index < m_stem->GetNoteCount() && m_stem->GetNote(index) != this)
        ++index;
    CNoteChunk* candidate = index < next->GetNoteCount() ? next->GetNote(index) : nullptr;
    // A note ends one glissando at most.
    return candidate && !candidate->m_glissIn ? candidate : nullptr;
}

// ---- metrics and tools ----

void CNoteChunk::GetAccidentalMetrics(std::uint8_t code, std::int32_t& upper, std::int32_t& lower,
                                      std::int32_t& width)
{
    upper = lower = width = 0;
    switch (code) {
    case 8: upper = 3; lower = 3; width = 3; break;
    case 32: upper = 4; lower = 2; width = 3; break;
    case 48: upper = 4; lower = 2; width = 6; break;
    case 128: upper = 3; lower = 3; width = 4; break;
    case 192: upper = 1; lower = 1; width = 4; break;
    case 12: case 132: upper = 3; lower = 3; width = 6; break;
    case 36: upper = 4; lower = 3; width = 6; break;
    case 52: upper = 4; lower = 3; width = 8; break;
    case 196: upper = 1; lower = 1; width = 6; break;
    default: break;
    }
}

std::int32_t CNoteChunk::GetToolId(const CLayoutRect* rect) const
{
    if (!rect || !(rect->flags & kAccidentalRect))
        return kClusterTool;
    switch (m_accidental & ~kParenthesis) {
    case kSharp: return 16416;
    case kDoubleSharp: return 16417;
    case kFlat: return 16418;
    case kDoubleFlat: return 16419;
    case kNatural: return 16420;
    default: return kClusterTool;
    }
}

std::int32_t CNoteChunk::GetFirstPartToolId(const CLayoutRect* rect) const
{
    return rect && (rect->flags & kAccidentalRect) && (m_accidental & kParenthesis) ? kParenthesisTool : 0;
}

bool CNoteChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                             const CLayoutRect& rect) const
{
    const bool onAccidental = (rect.flags & kAccidentalRect) != 0;
    const bool accidentalTool = toolId >= 16416 && toolId <= 16420;
    if (extra & 1)
        return onAccidental;
    if (modeFlags & 0x10) {
        if (accidentalTool)
            return true;
        if (toolId == 16414)
            return CanTieForward();
        if (toolId == 16557)
            return CanGlissForward();
        // An arpeggio is drawn over the heads of a chord that has none yet.
        if (toolId == CArpeggioChunk::kToolId) {
            const CVerticalEventChunk* event = m_stem ? m_stem->GetOwnerEvent() : nullptr;
            return event && !event->GetArpeggio();
        }
    } else if (modeFlags & 0x40) {
        if (toolId == 0)
            return onAccidental;
        if (toolId == kClusterTool || accidentalTool)
            return true;
        if (toolId == 16414)
            return m_tieOut != nullptr;
        if (toolId == 16557)
            return m_glissOut != nullptr;
        return false;
    }
    if (modeFlags & 0x100000)
        return true;
    return (modeFlags & 0x10) && (modeFlags & 0x10000) && toolId == 0;
}

// ---- edits ----

std::uint32_t CNoteChunk::PasteCopy(CStemChunk* stem, COperationTransaction& transaction, CPasteMap& map,
                                    bool keepPitch)
{
    if (!stem || !stem->GetOwnerEvent())
        return 0;
    const int pitch = GetPitch();
    std::int32_t word = m_word;
    const CMeasure* measure = stem->GetOwnerEvent()->GetMeasure();
    const CSystem* system = measure ? measure->GetSystem() : nullptr;
    if (GetStaffPart() == kStaffPartAbove && (!system || !system->GetMeasureAbove(measure, false)))
        word = GetStepCode() | kStaffPartOwn;
    if (GetStaffPart() == kStaffPartBelow && (!system || !system->GetMeasureBelow(measure, false)))
        word = GetStepCode() | kStaffPartOwn;
    const std::uint32_t id = transaction.NewObjectId();
    if (transaction.RecordsUndo())
        transaction.Add(std::make_unique<COpNoteHeadIns>(stem, word, id));
    else
        stem->AddNote(id, word);
    auto* note = dynamic_cast<CNoteChunk*>(stem->FindChildById(id));
    if (!note)
        return 0;
    map[GetId()] = id;
    note->SetHeadParam2WithUndo(transaction, m_velocity);
    note->SetHeadParam3WithUndo(transaction, m_shape);
    if (m_accidental)
        note->SetAccidentalWithUndo(transaction, m_accidental);
    if (keepPitch && note->GetPitch() != pitch)
        note->SetPitchWithUndo(pitch, transaction);
    return id;
}

bool CNoteChunk::DeleteWithUndo(COperationTransaction& transaction, const CLayoutRect* rect)
{
    if (rect && (rect->flags & kAccidentalRect)) {
        SetAccidentalWithUndo(transaction, kNone);
        return true;
    }
    transaction.Begin(kDeleteNoteheadStep);
    bool done = true;
    if (transaction.RecordsUndo()) {
        SetAccidentalWithUndo(transaction, kNone);
        SetHeadParam2WithUndo(transaction, 0);
        SetHeadParam3WithUndo(transaction, 0);
    }
    // The ties go first, so that undo brings the note back before it ties it again.
    if (m_tieIn)
        m_tieIn->DeleteWithUndo(transaction);
    if (m_tieOut)
        m_tieOut->DeleteWithUndo(transaction);
    if (transaction.RecordsUndo())
        done = transaction.Add(std::make_unique<COpNoteHeadDel>(this));
    else
        DeleteNow();
    transaction.End();
    return done;
}

CTieChunkData* CNoteChunk::CreateTieWithUndo(COperationTransaction& transaction, CNoteChunk* other, bool hidden,
                                             bool below)
{
    if (!other || other == this || (m_tieOut && m_tieOut->GetEndNote()) ||
        (other->m_tieIn && other->m_tieIn->GetBeginNote()))
        return nullptr;
    // A chain of ties runs forward: a tie back to a note the other note leads to would close it into a ring. The
    // other note mostly begins no chain (a note just written): then there is nothing to walk.
    if (other->GetTiedToNote()) {
        std::unordered_set<const CNoteChunk*> seen{other};
        for (const CNoteChunk* ahead = other->GetTiedToNote(); ahead; ahead = ahead->GetTiedToNote())
            if (ahead == this || !seen.insert(ahead).second)
                return nullptr;
    }
    CMeasure* measure = m_stem ? m_stem->GetMeasure() : nullptr;
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    if (!staff)
        return nullptr;
    transaction.Begin(kInsertTieStep);
    const std::uint32_t id = transaction.NewObjectId();
    const std::uint32_t tag = MakeTag("tie-");
    CTieChunkData* tie = nullptr;
    if (transaction.RecordsUndo()) {
        if (transaction.Add(std::make_unique<COpLongChunkCreate>(staff, tag, id, 0)))
            tie = dynamic_cast<CTieChunkData*>(staff->FindLongChunkById(id));
        if (tie) {
            transaction.Add(std::make_unique<COpLongChunkAssociate>(tie, this));
            transaction.Add(std::make_unique<COpLongChunkAssociate>(tie, other));
            transaction.Add(std::make_unique<COpHideLongChunk>(tie, hidden));
            tie->SetPropertyWithUndo(transaction, CTieChunkData::kDirectionProperty, below ? 1 : 0);
        }
    } else if (CreateLongChunkData(staff, tag, id, 0)) {
        // Nothing to undo (a conversion, an import): the tie is made at once, as the operations above make it.
        tie = dynamic_cast<CTieChunkData*>(staff->FindLongChunkById(id));
        // The recorded operations find a note through its measure in the staff's part: a note elsewhere stays
        // out of the tie here too.
        const auto inPart = [&](const CNoteChunk& note) {
            const CMeasure* at = note.m_stem ? note.m_stem->GetMeasure() : nullptr;
            return at && at->GetPart() == measure->GetPart();
        };
        if (tie) {
            tie->Associate(this);
            if (inPart(*other))
                tie->Associate(other);
            tie->SetHidden(hidden);
            tie->SetProperty(CTieChunkData::kDirectionProperty, below ? 1 : 0);
        }
    }
    transaction.End();
    if (tie)
        staff->RequestSpanningSegments();
    return tie;
}

CTieChunkData* CNoteChunk::TieTo(COperationTransaction& transaction, CNoteChunk* other, bool hidden)
{
    return CreateTieWithUndo(transaction, other, hidden, GetStepCode() <= kMiddleLineStep);
}

void CNoteChunk::DeleteNow()
{
    if (m_stem)
        m_stem->RemoveNote(this).reset();  // deletes this note
    else
        delete this;
}

// ---- handle ----

namespace {
// The head's handle: sub-index (its role in a drag) 6, shared with the rests, so that the row drags the selected
// notes and rests together and nothing else with them.
constexpr std::int32_t kPositionRole = 6;
}  // namespace

void CNoteChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    if (rect.flags & kAccidentalRect)
        return;
    const std::int32_t index = pool.Allocate();
    pool[index].Bind((rect.x1 + rect.x2) / 2, m_word * 256, CEditHandle::kVertical, this, kPositionRole);
    pool[index].flags |= 2;
    list.push_back(index);
}

void CNoteChunk::MoveHandle(CEditHandle& handle, std::int32_t, std::int32_t y, COperationTransaction* transaction)
{
    if (handle.subIndex != kPositionRole || !transaction)
        return;
    const std::int32_t word = y >> 8;
    if (!IsSelected()) {
        if (word != m_word)
            SetPositionWithUndo(*transaction, word);
        // A note dragged onto the staff above or below is drawn there: its event keeps a representative on that
        // staff for the clef and accidentals in force.
        if (CVerticalEventChunk* event = GetOwnerEvent())
            event->GetVisitingEvent(word & kStaffFlags, true);
        return;
    }
    // The staff change counts downward: +1 when the target lies on a staff below the note's, -1 above.
    const std::int32_t part = word & kStaffFlags;
    const auto rank = [](std::int32_t flag) { return flag == kStaffPartAbove ? 1 : flag == kStaffPartBelow ? -1 : 0; };
    const std::int32_t staves = rank(part) < rank(GetStaffPart()) ? 1 : rank(part) > rank(GetStaffPart()) ? -1 : 0;
    const std::int32_t steps = (word & ~kStaffFlags) - GetStepCode();
    const CVerticalEventChunk* event = GetOwnerEvent();
    ShiftSelectionWithUndo(*transaction, handle, event ? event->GetMeasure() : nullptr, steps, staves);
}

// ---- record ----

void CNoteChunk::Read(CEnfReader& reader)
{
    CChunk::Read(reader);
    if (GetPendingLinks()[0].empty())
        AddPendingLink(0, reader.ReadU32());
    else
        reader.ReadU32();
    // A step of any size times 256 must still fit the 32-bit words of the stem and the layout.
    m_word = std::clamp(static_cast<std::int32_t>(reader.ReadU32()), INT32_MIN / 256, INT32_MAX / 256);
    m_accidental = reader.ReadU8();
    m_stepIndex = reader.ReadU8();
    m_keyAlteration = static_cast<std::int8_t>(reader.ReadU8());
    reader.ReadIntArrayEach([this](std::int32_t id) { AddPendingLink(1, static_cast<std::uint32_t>(id)); });
    m_velocity = reader.ReadU8();
    m_shape = reader.ReadU8();
    m_source.Read(reader);
}

void CNoteChunk::Link(CScoreObject*)
{
    // The ties and glissandi named in row 1 link themselves to the note (CTieChunkData::Link,
    // CGlissChunkData::Link), so both sides always agree.
}

void CNoteChunk::WriteBody(CEnfWriter& writer, int) const
{
    writer.WriteU32(m_stem ? m_stem->GetId() : 0);
    writer.WriteU32(static_cast<std::uint32_t>(m_word));
    writer.WriteU8(m_accidental);
    writer.WriteU8(static_cast<std::uint8_t>(m_stepIndex));
    writer.WriteU8(static_cast<std::uint8_t>(m_keyAlteration));
    writer.WriteU16(4);
    auto idOf = [](const CScoreObject* link) { return link ? link->GetId() : 0u; };
    for (const std::uint32_t id : {idOf(m_tieIn), idOf(m_tieOut), idOf(m_glissIn), idOf(m_glissOut)})
        writer.WriteU32(id);
    writer.WriteU8(m_velocity);
    writer.WriteU8(m_shape);
    m_source.Write(writer);
}
