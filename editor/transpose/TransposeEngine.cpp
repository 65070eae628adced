/*
 * Moves the notes, rests, chord symbols and slur ends of a list of measures to another key, pitch
 * or clef, recording each change in the transaction. Transpose first notes where every note
 * stands, then walks the measures in order, and only afterwards changes the key signatures or
 * clefs, because the walk reads the old ones. Two states, m_source and m_target, carry clef, key
 * and the alteration of each step through a measure, and every conversion goes from one to the
 * other. Alterations found for notes are kept across measures, so that tied notes can follow the
 * note they come from.
 */
#include "editor/transpose/TransposeEngine.h"

#include <cstdlib>
#include <set>

#include "core/TypeTags.h"
#include "midi/MidiMeasure.h"
#include "notation/ClefChunk.h"
#include "notation/ArcChunkData.h"
#include "notation/GuitarChordChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TieChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/DeferredAccidentals.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "undo/GuitarChordOperations.h"
#include "undo/OperationTransaction.h"

using namespace transpose;

namespace {

// The bottom line has the code 32768, and 32768 - 32640 = 128. Codes grow upwards, one for each
// line or space, so the middle line, 32772, is step 132.
constexpr int kStepBase = 32640;  // a staff-step code less this is the step byte (the bottom line is 128)
constexpr std::int32_t kMiddleLine = 32772;
constexpr std::uint32_t kWordFlags = 0x2F000000;  // placement bits of chord-symbol and slur-end words
constexpr int kTieSideProperty = 1;

// The remainder is taken twice because % keeps the sign in C++: code 32639 gives -1 first and 255
// in the end, so the result is always 0 to 255.
int StepOfCode(std::int32_t code)
{
    return ((code - kStepBase) % 256 + 256) % 256;
}

// A chord-symbol or slur-end word: placement bits, a 16-bit staff-step code in bits 8 to 23, a low byte.
int StepOfWord(std::uint32_t word)
{
    return StepOfCode(static_cast<std::int32_t>((word >> 8) & 0xFFFF));
}

// Reverse of StepOfWord: step 132 becomes code 32772, or 0x8004, and fills bits 8 to 23 as
// 0x00800400. High bits outside kWordFlags are dropped. The step must lie within 0 to 255, so that
// the code fits its 16 bits.
std::uint32_t WordWithStep(std::uint32_t flagsFrom, std::uint32_t lowFrom, int step)
{
    return (flagsFrom & kWordFlags) | (static_cast<std::uint32_t>(step + kStepBase) << 8) | (lowFrom & 0xFF);
}

// Key as a signed count, flats negative: three flats are -3, two sharps 2. Adding an amount to it
// moves the key directly.
int KeyOf(const CKeySignatureChunk& signature)
{
    return signature.IsFlats() ? -static_cast<int>(signature.GetCount()) : static_cast<int>(signature.GetCount());
}

// A missing clef and a clef of kind 0 both count as kind 1, the same rule that WalkMeasure applies
// to a clef inside the measure.
int StartClefKind(const CMeasure& measure)
{
    const CClefChunk* clef = measure.GetStartClef();
    return clef && clef->GetType() != 0 ? clef->GetType() : 1;
}

// Counts distinct voice numbers, not filled slots. Rests count as well, so a measure whose second
// voice only rests has two voices and keeps its stem directions.
int VoicesInUse(const CMeasure& measure)
{
    std::vector<CVerticalEventChunk*> events;
    measure.CollectVerticalEvents(events);
    std::set<int> voices;
    for (const CVerticalEventChunk* event : events)
        for (int slot = 0; slot < 4; ++slot)
            if (const CDurationChunk* duration = event->GetVoiceChunk(slot))
                voices.insert(duration->GetVoice());
    return static_cast<int>(voices.size());
}

}  // namespace

// The measures are not owned and entries may be null; each pass over the list skips those.
CTransposeEngine::CTransposeEngine(std::vector<CMeasure*> measures, const TTransposeRun& run)
    : m_measures(std::move(measures)), m_run(run)
{
}

// For things that have a place on the staff but no accidental, such as rests, symbols and slur
// ends: only the step goes in and only the step comes out.
int CTransposeEngine::MoveStep(int step)
{
    return m_target.TransposeNote(step & 0xFF, m_source, m_run.strategy, m_failed) & 0xFF;
}

// Sets both states up for a measure's own key signature, replacing the keys given for the whole
// run. Only a key change moves the new key: key 2 with amount -3 gives a new key of -1, while the
// other run types keep 2. The alterations are filled last, the source from the old key and the
// target from the new one.
void CTransposeEngine::TakeKeySignature(int key, int amount, int direction)
{
    m_source.spellingKey = WrapKey(key);
    m_target.spellingKey = m_run.type == kChangePitch ? WrapKey(key) : WrapKey(key + amount);
    for (TTransposeState* state : {&m_source, &m_target}) {
        state->oldKey = key;
        state->newKey = m_run.type == kChangeKey ? key + amount : key;
        state->type = m_run.type;
    }
    m_target.ComputeInterval(m_source, direction, amount);
    m_source.FillAlterations(m_source.oldKey);
    m_target.FillAlterations(m_target.newKey);
}

int CTransposeEngine::Transpose(COperationTransaction& transaction, int amount, int direction, bool askNewChord)
{
    (void)askNewChord;  // a chord symbol asked for a new chord does nothing more
    int chosenClef = 1;
    // For a clef change the arguments mean something else: `amount` is the clef kind and
    // `direction` the octaves. They are sorted out here, so that the rest of the run can treat
    // `amount` as a distance.
    if (m_run.type == kChangeClef) {
        chosenClef = amount;
        m_target.clef = amount;
        amount = direction;  // the octaves
        direction = kNoDirection;
    }
    for (TTransposeState* state : {&m_source, &m_target}) {
        state->oldKey = m_run.oldKey;
        state->newKey = m_run.newKey;
        state->type = m_run.type;
    }
    m_source.clef = m_run.oldClef;
    m_target.spellingKey = WrapKey(amount);
    m_target.ComputeInterval(m_source, direction, amount);
    m_source.FillAlterations(m_source.oldKey);
    m_target.FillAlterations(m_target.newKey);

    // Must come before the walk: it records the places and accidentals that TransposeEvent reads
    // after tied notes may already have been moved.
    RememberNotes();
    // The run reads no accidentals in force: every measure it changes is threaded once, when the run is done,
    // instead of after each of its notes.
    const CDeferredAccidentals deferred;
    for (CMeasure* measure : m_measures)
        if (measure)
            WalkMeasure(transaction, *measure, amount, direction);

    // Comes after the walk, which takes each measure's old key from its signature. Shifted
    // earlier, the signatures would have the amount added twice when the notes are spelled.
    if (m_run.type == kChangeKey)
        ShiftKeySignatures(transaction, amount);
    else if (m_run.type == kChangeClef)
        SetClefs(transaction, chosenClef);
    // Many measures share one manager; the set makes sure each is linked once, after all
    // signatures have their final values.
    std::set<CSystemManager*> managers;
    for (CMeasure* measure : m_measures)
        if (measure && measure->GetStaff() && measure->GetStaff()->GetSystemManager())
            managers.insert(measure->GetStaff()->GetSystemManager());
    for (CSystemManager* manager : managers)
        manager->LinkAllKeySignatures();
    return 1;
}

// Carries the two states through one measure. Chunks are taken in list order, since a clef applies
// to what follows it, and the alterations start afresh from the key, so an accidental does not
// reach past the bar line.
void CTransposeEngine::WalkMeasure(COperationTransaction& transaction, CMeasure& measure, int amount, int direction)
{
    m_source.FillAlterations(m_source.oldKey);
    m_target.FillAlterations(m_target.newKey);
    const bool oneVoice = VoicesInUse(measure) == 1;
    auto takeClef = [&](int kind) {
        m_source.clef = kind;
        m_target.ComputeInterval(m_source, direction, amount);
        // In a clef change the target keeps the chosen clef whatever clefs the source passes
        // through; otherwise both sides read the same clef.
        if (m_run.type != kChangeClef)
            m_target.clef = kind;
        m_source.spellingKey = 0;
        m_target.spellingKey = WrapKey(amount);
    };
    // The clef is taken before the key signature because takeClef also writes the spelling keys,
    // which TakeKeySignature then replaces with those of the measure. In the other order they
    // would be lost.
    takeClef(StartClefKind(measure));
    // The key signature in force in the measure is its own chunk here: it stands in no chunk list.
    if (const CKeySignatureChunk* signature = measure.GetKeySignature())
        TakeKeySignature(KeyOf(*signature), amount, direction);

    // The loop runs over its own list, so changes made to the measure on the way do not disturb
    // the iteration.
    const std::vector<CMeasureChunk*> chunks = measure.GetChunks();
    for (CMeasureChunk* chunk : chunks) {
        const std::uint32_t tag = chunk->GetTag();
        if (tag == MakeTag("clef")) {
            if (auto* clef = dynamic_cast<CClefChunk*>(chunk))
                takeClef(clef->GetType() != 0 ? clef->GetType() : 1);
        } else if (tag == MakeTag("guch")) {
            auto* chord = dynamic_cast<CGuitarChordChunk*>(chunk);
            if (!chord)
                continue;
            // Root and bass are renamed only in a key change that asks for it. The symbol's height
            // on the staff, further down, is moved in every type of run.
            if (m_run.type == kChangeKey && m_run.transposeSymbols) {
                CGuitarChordInfo info = chord->GetInfo();
                info.root = static_cast<std::uint8_t>(TransposeChordRoot(info.root, m_target.semitones, m_target.spellingKey));
                info.bass = static_cast<std::uint8_t>(TransposeChordRoot(info.bass, m_target.semitones, m_target.spellingKey));
                if (info.root != chord->GetInfo().root || info.bass != chord->GetInfo().bass)
                    chord->ChangeWithUndo(transaction, info, chord->GetDisplayMode());
            }
            const std::uint32_t word = chord->GetWord();
            const std::uint32_t moved = WordWithStep(word, word, MoveStep(StepOfWord(word)));
            // The whole word is compared first, so an unmoved symbol adds nothing to the undo
            // transaction.
            if (moved != word)
                chord->SetPitchWithUndo(transaction, moved);
        } else if (tag == MakeTag("slu[") || tag == MakeTag("slu]")) {
            auto* marker = dynamic_cast<CLongChunkEnd*>(chunk);
            auto* arc = marker ? dynamic_cast<CArcChunkData*>(marker->GetData()) : nullptr;
            if (!arc)
                continue;
            // Each end of a slur has its own marker in the list, so one visit moves one point,
            // starting from the step of the end that the marker stands for.
            const bool begin = tag == MakeTag("slu[");
            const auto value = static_cast<std::uint32_t>(arc->GetPointValue(begin));
            const std::uint32_t moved = WordWithStep(static_cast<std::uint32_t>(arc->GetPointValue(false)),
                                                     static_cast<std::uint32_t>(arc->GetPointValue(true)),
                                                     MoveStep(StepOfWord(value)));
            if (moved != value)
                arc->MovePoint(transaction, begin, static_cast<std::int32_t>(moved));
        } else if (tag == MakeTag("vert")) {
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                TransposeEvent(transaction, *event, oneVoice);
        }
    }
    // The measure's MIDI counterpart is marked whether or not a note really changed.
    if (CMidiMeasure* twin = measure.GetMidiMeasure())
        twin->MarkForRebuild(true);
}

// Works in four passes: it gathers what moves, tries where each note would stand on its own line
// or space, writes the new places and accidentals, and finally turns the stems. The index of an
// entry in `moving` is also its index in `ownSteps`.
void CTransposeEngine::TransposeEvent(COperationTransaction& transaction, CVerticalEventChunk& event, bool oneVoice)
{
    // The notes that move, with their note codes from where they stood before the run: a tied note moved earlier
    // carried this one along, and the first note of a tie moves too (its accidental would otherwise stay).
    // The rests that move (rests of every voice) stand in the list in their voice's place, as null notes.
    struct TMoving {
        CNoteChunk* note;
        CRestChunk* rest;
        std::int32_t word;
        int code;
    };
    std::vector<TMoving> moving;
    std::vector<CStemChunk*> stems;
    for (int slot = 0; slot < 4; ++slot) {
        CDurationChunk* duration = event.GetVoiceChunk(slot);
        if (auto* stem = dynamic_cast<CStemChunk*>(duration)) {
            // A negative voice in the run means all voices. The filter applies to stems only;
            // rests are governed by moveRests.
            if (m_run.voice >= 0 && stem->GetVoice() != m_run.voice)
                continue;
            stems.push_back(stem);
            for (int n = 0; n < stem->GetNoteCount(); ++n) {
                CNoteChunk* note = stem->GetNote(n);
                const auto original = m_original.find(note);
                const std::int32_t word = original != m_original.end() ? original->second.first : note->GetPosition();
                const std::uint8_t written =
                    original != m_original.end() ? original->second.second : note->GetAccidental();
                // A note code is the step plus 256 times the accidental code: step 132 with
                // accidental code 2 is 644. The staff flags are masked off first, since they are
                // no part of the height.
                moving.push_back({note, nullptr, word, StepOfCode(word & ~CNoteChunk::kStaffFlags) + 256 * written});
            }
        } else if (auto* rest = dynamic_cast<CRestChunk*>(duration); rest && m_run.moveRests) {
            const std::int32_t word = rest->GetVerticalPosition();
            moving.push_back({nullptr, rest, word, StepOfCode(word)});
        }
    }

    // Linked to the key, a note may be spelled on the neighbouring step; not on a step that another note of the
    // event keeps its line or space on: two heads of one event on one step always sound one pitch, so a chord's
    // second (E and F a semitone up) stays E sharp and F sharp instead of F and F sharp.
    std::vector<int> ownSteps;
    if (m_run.strategy == kLinkAccidentalsToKey) {
        // The trial works on copies and has its own failure flag, so it leaves no alterations in
        // the real states and does not mark the run as failed.
        TTransposeState source = m_source;
        TTransposeState target = m_target;
        bool failed = false;
        for (const TMoving& each : moving) {
            const int step = target.TransposeNote(each.code, source, kKeepLineSpace, failed) & 0xFF;
            // Rests get -1, which no step from 0 to 255 can equal, so a rest never keeps a note
            // off its step.
            ownSteps.push_back(each.note ? step : -1);
        }
    }

    for (std::size_t i = 0; i < moving.size(); ++i) {
        if (CRestChunk* rest = moving[i].rest) {
            const std::int32_t moved = MoveStep(moving[i].code) + kStepBase;
            if (moved != moving[i].word)
                rest->SetVerticalPositionWithUndo(transaction, moved);
            continue;
        }
        CNoteChunk* note = moving[i].note;
        const int x = moving[i].code & 0xFF;
        int result = 0;
        int alteration = 0;
        CNoteChunk* from = note->GetTiedFromNote();
        // Only notes already handled in this run have an entry. A note tied from one outside the
        // run, or from a voice left alone, is therefore transposed by itself like any other.
        if (const auto taken = from ? m_alterations.find(from) : m_alterations.end(); taken != m_alterations.end()) {
            // A note tied over from a moved note sounds its pitch: it stands on the same step (the move of the
            // first note carried it there), with an accidental only where it had one before (a reminder).
            const int step = StepOfCode(from->GetPosition() & ~CNoteChunk::kStaffFlags);
            const int written = (moving[i].code >> 8) & 0xFF;
            result = step;
            alteration = taken->second;
            // A written reminder also takes effect for later notes on the same step, so both
            // states learn it, the source with the old alteration and the target with the new one.
            // Without one the states stay as they were.
            if (written != 0) {
                m_source.SetAlteration(x, AlterationOf(written));
                m_target.SetAlteration(step, taken->second);
                result += 256 * AccidentalCodeOf(taken->second);
            }
        } else {
            // Kept so that a spelling rejected below can be taken back.
            const TTransposeState source = m_source;
            const TTransposeState target = m_target;
            result = m_target.TransposeNote(moving[i].code, m_source, m_run.strategy, m_failed);
            const int step = result & 0xFF;
            bool blocked = false;
            // With own steps 128 and 129, a first note that comes out on 129 is blocked, since the
            // second note owns that step. Two notes that share the own step 129 do not block each
            // other, because of the last condition. For other strategies `ownSteps` is empty and
            // nothing is blocked.
            for (std::size_t j = 0; j < ownSteps.size(); ++j)
                blocked = blocked || (j != i && ownSteps[j] == step && ownSteps[i] != step);
            if (blocked) {
                // Both states go back before the second attempt; otherwise alterations set by the
                // rejected spelling would affect the later notes of the measure.
                m_source = source;
                m_target = target;
                result = m_target.TransposeNote(moving[i].code, m_source, kKeepLineSpace, m_failed);
            }
            // Read from the state and not from the result's accidental, because a note without a
            // written accidental can still be altered by the key or by an earlier note.
            alteration = m_target.GetAlteration(result & 0xFF);
        }
        // Notes tied from this one look their alteration up here, even from a later measure, so
        // the start of a tie has to be visited before its end.
        m_alterations[note] = alteration;
        // Splits the note code again: 644 gives step 132, position 32772, and accidental 2. The
        // staff flags come from the note's old word.
        const std::int32_t newWord = (moving[i].word & CNoteChunk::kStaffFlags) | ((result & 0xFF) + kStepBase);
        const auto accidental = static_cast<std::uint8_t>((result >> 8) & 0xFF);
        // Compared with the note as it stands now and not with the remembered word: an earlier
        // note of the tie may already have carried it to its new step, and then nothing is left to
        // record.
        if (newWord != note->GetPosition())
            note->SetPositionWithUndo(transaction, newWord);
        if (accidental != note->GetAccidental())
            note->SetAccidentalWithUndo(transaction, accidental);
        // The ties that end at the note curve away from the middle line.
        const std::int32_t side = (newWord & ~CNoteChunk::kStaffFlags) <= kMiddleLine ? 1 : 0;
        // Follows the chain back from tie to tie, so with A tied to B and B to C, visiting C sets
        // both ties to C's side. The set ends the walk if a chain leads back into itself.
        std::set<const CTieChunkData*> seen;
        for (CTieChunkData* tie = note->GetTieIn(); tie && seen.insert(tie).second;
             tie = tie->GetBeginNote() ? tie->GetBeginNote()->GetTieIn() : nullptr) {
            if (tie->GetProperty(kTieSideProperty) != side)
                tie->SetPropertyWithUndo(transaction, kTieSideProperty, side);
        }
    }
    // Done after the loop, when all notes of the event have their new places. With more than one
    // voice in the measure the stems keep their directions.
    if (m_run.adjustStems && oneVoice)
        for (CStemChunk* stem : stems)
            PointStem(transaction, *stem);
}

// Takes every note of every voice, including voices the run does not move. The maps are keyed by
// note address, so the notes must stay alive until the walk is over; both are emptied first, so
// nothing from an earlier run remains.
void CTransposeEngine::RememberNotes()
{
    m_original.clear();
    m_alterations.clear();
    for (const CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        std::vector<CVerticalEventChunk*> events;
        measure->CollectVerticalEvents(events);
        for (const CVerticalEventChunk* event : events)
            for (int slot = 0; slot < 4; ++slot)
                if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                    for (int n = 0; n < stem->GetNoteCount(); ++n) {
                        const CNoteChunk* note = stem->GetNote(n);
                        m_original[note] = {note->GetPosition(), note->GetAccidental()};
                    }
    }
}

// The sign of the length is the direction, negative for down. A length of 28 with the middle word
// at 32774, above the middle line, becomes -28; at 32772 exactly the stem points up. Only the sign
// changes, and a zero length has no direction to turn.
void CTransposeEngine::PointStem(COperationTransaction& transaction, CStemChunk& stem)
{
    const std::int32_t length = stem.GetStoredLength();
    if (length == 0)
        return;
    const bool down = (stem.GetMiddleWord() & ~CNoteChunk::kStaffFlags) > kMiddleLine;
    if (down != (length < 0))
        stem.SetStemLengthWithUndo(transaction, -length);
}

// Goes from the last measure to the first, so a measure's old key is read before any earlier
// measure is given its new signature.
int CTransposeEngine::ShiftKeySignatures(COperationTransaction& transaction, int fifths)
{
    for (auto it = m_measures.rbegin(); it != m_measures.rend(); ++it) {
        CMeasure* measure = *it;
        if (!measure)
            continue;
        const CKeySignatureChunk* signature = measure->GetKeySignature();
        // A measure without a signature counts as key 0. Three flats moved by 2 fifths give -3 + 2
        // = -1, one flat.
        const int key = FoldKey((signature ? KeyOf(*signature) : 0) + fifths);
        // The signed key is split into a count and a kind again; key 0 is written as zero sharps.
        measure->SetKeySignatureWithUndo(transaction, static_cast<std::uint8_t>(std::abs(key)),
                                         key < 0 ? CKeySignatureChunk::kFlats : CKeySignatureChunk::kSharps, true);
    }
    return 1;
}

// Gives every measure the clef the run was asked for. It has to follow the walk, which still needs
// each measure's old starting clef to read the notes.
int CTransposeEngine::SetClefs(COperationTransaction& transaction, int kind)
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->SetClefInRangeWithUndo(transaction, static_cast<std::uint8_t>(kind), -1, -1);
    return 1;
}
