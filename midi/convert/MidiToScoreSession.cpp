#include "midi/convert/MidiToScoreSession.h"

#include "render/CrowdedColumns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/ObjectArena.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiFileWriter.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/ScoreToMidi.h"
#include "midi/convert/ConversionStep.h"
#include "midi/convert/ConvertedStaffNames.h"
#include "notation/DeferredEventColumns.h"
#include "notation/BarlineChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/CrowdedColumns.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/StaffGroups.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/ModelDocument.h"
#include "core/Progress.h"
#include "undo/OperationTransaction.h"

namespace {

// Row parameters that every converted column gets: line margin, left indent (the first column leaves room for the
// staff names), and the name offset.
constexpr std::int32_t kLineMargin = 304;
constexpr std::int32_t kFirstLeftIndent = 6705;
constexpr std::int32_t kLeftIndent = 2133;
constexpr std::int32_t kNameOffset = -1524;
// Barline parameter 0 of the part's last barline.
constexpr std::int32_t kFinalBarlineParam = 3;

CMidiToScoreSession* g_current = nullptr;

constexpr int kQuarterCode = 4;

// The duration code of a time signature's beat (1 whole note: 2, 2 half: 3, 4 quarter: 4, 8 eighth: 5 ...); -1
// for a denominator that is not a power of two.
int DenominatorBeatCode(int denominator)
{
    int code = 2;
    for (int value = 1; value < denominator; value *= 2)
        ++code;
    return (1 << (code - 2)) == denominator ? code : -1;
}

// Positions in a measure are written in 1/e of a beat: e = 512 for whole-note beats, 256 for halves, else 128.
std::int32_t PositionUnitsPerBeat(int denominator)
{
    return denominator == 1 ? 512 : denominator == 2 ? 256 : 128;
}

// The score system takes the time signature of the MIDI system, as a signature of its own when it differs.
void SetTimeSignature(CSystem& system, COperationTransaction& transaction, int numerator, int denominator)
{
    CTimeSignatureChunk* signature = system.GetTimeSignature();
    if (signature && signature->GetNumerator() == numerator && signature->GetDenominator() == denominator)
        return;
    if (!signature || !system.TimeSignatureStartsHere())
        signature = CTimeSignatureChunk::InsertWithUndo(transaction, &system, transaction.NewObjectId());
    if (signature)
        signature->ChangeWithUndo(transaction, numerator, denominator, false);
}

// The bar after a pickup: a file's first bar is a pickup when its meter is shorter than the next bar's (how
// notation programs write one, a meter of its own length); null when the piece starts with a full bar.
const CMidiSystem* BarAfterPickup(CMidiPart& part)
{
    if (part.GetSystemCount() < 2)
        return nullptr;
    const CMidiSystem& first = *part.GetSystem(0);
    const CMidiSystem& next = *part.GetSystem(1);
    const std::int64_t own = std::int64_t{first.GetNumerator()} * next.GetDenominator();
    const std::int64_t full = std::int64_t{next.GetNumerator()} * first.GetDenominator();
    return first.GetNumerator() > 0 && own < full ? &next : nullptr;
}

// Whether the system's measures hold nothing but meta events on its barline (an end of track, a closing text);
// with `needOne`, at least one.
bool HoldsOnlyMetaOnBarline(const CMidiSystem& system, bool needOne)
{
    bool found = false;
    for (int slot = 0; slot < system.GetSlotCount(); ++slot) {
        const CMidiMeasure* measure = system.GetMeasure(slot);
        if (!measure)
            continue;
        for (const CMidiTrackEvent* event : measure->GetEvents()) {
            if (event->GetStatusKind() != CMidiTrackEvent::kMeta || event->GetStart() != 0)
                return false;
            found = true;
        }
    }
    return found || !needOne;
}

// The latest end-of-track event of the part's tracks; -1 when none has one.
std::int64_t LatestEndOfTrack(const CMidiPart& part)
{
    std::int64_t end = -1;
    for (int s = 0; s < part.GetSystemCount(); ++s) {
        const CMidiSystem& system = *part.GetSystem(s);
        for (int slot = 0; slot < system.GetSlotCount(); ++slot) {
            const CMidiMeasure* measure = system.GetMeasure(slot);
            if (!measure)
                continue;
            for (const CMidiTrackEvent* event : measure->GetEvents()) {
                if (event->GetStatusKind() == CMidiTrackEvent::kMeta && dynamic_cast<const CMidiMetaEOT*>(event))
                    end = std::max<std::int64_t>(end, event->GetAbsoluteTime());
            }
        }
    }
    return end;
}

// The systems of the part without those at its end that only meta events on their barline made: a file ends each
// track with an end-of-track event, and on a barline that event (or a closing text with it) opens a system that
// holds no music. With an end of track the music ends there, rounded up to the bar: systems from there on that
// hold nothing but meta events are not music either (a note ending on the last barline opens one). At least one.
int CountMusicSystems(const CMidiPart& part)
{
    int count = part.GetSystemCount();
    while (count > 1 && HoldsOnlyMetaOnBarline(*part.GetSystem(count - 1), true))
        --count;
    const std::int64_t end = LatestEndOfTrack(part);
    while (count > 1 && end >= 0 && part.GetSystem(count - 1)->GetStart() >= end &&
           HoldsOnlyMetaOnBarline(*part.GetSystem(count - 1), false))
        --count;
    return count;
}

}  // namespace

bool CopyMidiModel(CMidi& source, CMidi& target)
{
    CMidiFileWriter writer(&source);
    if (!writer.WriteToBuffer(false))
        return false;
    // The reader takes the written bytes over: the file stays in memory.
    CMidiFileReader reader(writer);
    if (!reader.Read(&target))
        return false;
    // The copy has the measures of the music, no more and no fewer: neither the empty one that its own
    // end-of-track events may open nor the one the model's did, and the empty measures at the end of a model
    // without end-of-track events, which the file does not keep.
    for (int p = 0; p < target.GetPartCount() && p < source.GetPartCount(); ++p) {
        CMidiPart* part = target.GetPart(p);
        const int keep = CountMusicSystems(*source.GetPart(p));
        while (part->GetSystemCount() > keep && HoldsOnlyMetaOnBarline(*part->GetLastSystem(), false))
            part->RemoveSystem(part->GetLastSystem(), true);
        while (part->GetSystemCount() < keep && part->AppendNewSystem(true))
            continue;
    }
    return true;
}

CMidiToScoreSession::CMidiToScoreSession(CMidi& source, const CMidiToScoreOptions& options)
    : m_options(options), m_document(std::make_unique<CModelDocument>())
{
    m_document->CreateTransaction();
    auto model = std::make_unique<CMidi>();
    CMidi* copy = model.get();
    m_document->SetMidi(std::move(model));
    copy->SetDocument(m_document.get());
    // The copy's tracks are freed one by one as the conversion goes: each keeps its events in an arena of its own,
    // whose blocks then serve the score's arena.
    copy->KeepEventsByTrack();
    if (CopyMidiModel(source, *copy)) {
        m_midi = copy;
        PrepareMidiForConversion(*m_midi, m_options);
    }
    m_previous = g_current;
    g_current = this;
}

CMidiToScoreSession::~CMidiToScoreSession()
{
    if (g_current == this)
        g_current = m_previous;
}

CMidiToScoreSession* CMidiToScoreSession::GetCurrent()
{
    return g_current;
}

int CMidiToScoreSession::Run(CScore& score, IProgress* progress)
{
    score.SetTitle({});
    score.SetComposer({});
    if (!m_midi)
        return 0;
    // The score's twin is built once the score is whole; the notes written here must not feed it.
    CScoreMidiSyncPause pause;
    return ConvertParts(score, progress);
}

int CMidiToScoreSession::ConvertParts(CScore& score, IProgress* progress)
{
    progress::PushStage(progress, m_midi->GetPartCount());
    // The score's objects come from an arena of the run, as those of an opened score do from the load's: taken by
    // bumping a pointer through blocks of huge pages, instead of a heap allocation each that first touches a fresh
    // page (the page faults took nearly half of a large conversion). The objects keep the arena.
    const std::unique_ptr<CObjectArena, void (*)(CObjectArena*)> objectRoom(CObjectArena::Create(),
                                                                            &CObjectArena::ReleaseOwner);
    const CObjectArena::CScope objects(objectRoom.get());
    COperationTransaction transaction(score.GetDocument(), nullptr, &score.GetIdCounter());
    transaction.SetExplicitScore(&score);
    int result = 1;
    for (int p = 0; p < m_midi->GetPartCount(); ++p) {
        // The columns of an event are laid out once its chords and beams are done, and again only when its
        // stems turn over; the paginations set every beamed stem's tip.
        const CDeferredEventColumns columns;
        CPart* part = nullptr;
        {
            CConversionStep step(transaction);
            part = score.InsertPartWithUndo(transaction, score.GetPartCount());
        }
        if (!part)
            break;
        if (!ConvertMidiPart(*m_midi->GetPart(p), *part, transaction, progress)) {
            result = 0;
            break;
        }
        if (m_options.measuresPerSystem >= 1 && m_options.measuresPerSystem <= 6) {
            CConversionStep step(transaction);
            part->DistributeWidths(transaction, 0, part->GetSystemManager()->GetSystemCount() - 1,
                                   m_options.measuresPerSystem);
        }
        {
            // The notes stand where their times fall: a row's columns that are too narrow for their shortest
            // notes (the first, which also holds the clef, key and time signature) take room from the others.
            CConversionStep step(transaction);
            crowdedcolumns::WidenCrowdedColumns(*part, transaction);
        }
        progress::Step(progress);
    }
    progress::PopStage(progress);
    return result;
}

bool CMidiToScoreSession::ConvertMidiPart(CMidiPart& midiPart, CPart& part, COperationTransaction& transaction,
                                          IProgress* progress)
{
    progress::PushStage(progress, midiPart.GetTrackCount());
    CSystemManager& grid = *part.GetSystemManager();
    for (int s = 0; s < midiPart.GetSystemCount(); ++s) {
        CConversionStep step(transaction);
        CSystem* system = s == 0 ? grid.GetFirstSystem()
                                 : grid.InsertSystemWithUndo(transaction, grid.GetSystemCount(), false);
        if (!system)
            break;
        system->SetParamWithUndo(transaction, CSystem::kLeftIndent, s == 0 ? kFirstLeftIndent : kLeftIndent);
        system->SetParamWithUndo(transaction, CSystem::kNameOffset, kNameOffset);
        system->ResizeWithUndo(transaction, system->GetWidth());
        system->SetParamWithUndo(transaction, CSystem::kLineMargin, kLineMargin);
        const CMidiSystem* pieceMeter = s == 0 ? BarAfterPickup(midiPart) : nullptr;
        ConvertMidiSystem(*midiPart.GetSystem(s), pieceMeter ? *pieceMeter : *midiPart.GetSystem(s), *system,
                          transaction, s == 0);
        // A pickup stands in the piece's meter and plays as written, so that it keeps its own length, as one
        // entered by hand does.
        if (pieceMeter)
            system->SetParamWithUndo(transaction, CSystem::kTimeLock, 0);
    }
    if (CSystem* last = grid.GetLastSystem(); last && last->GetEndBarline()) {
        CConversionStep step(transaction);
        last->GetEndBarline()->SetParamWithUndo(transaction, 0, kFinalBarlineParam);
    }

    CTrackConversionContext context;
    context.transaction = &transaction;
    context.progress = progress;
    context.maxVoice = m_options.maxVoiceIndex;
    context.notes = &m_notes;
    context.tripletGrid = m_midi ? m_options.TripletGridTicks(*m_midi) : 0;
    bool firstStaff = true;
    std::vector<int> instruments;          // per staff made: the instrument of its track
    std::vector<std::string> trackNames;   // and the track's name
    for (int t = 0; t < midiPart.GetTrackCount(); ++t) {
        CMidiTrack* track = midiPart.GetTrack(t);
        if (track->IsMaster()) {
            progress::Step(progress);
            continue;
        }
        CStaff* staff = grid.GetStaff(0);
        if (!firstStaff) {
            CConversionStep step(transaction);
            staff = grid.InsertStaffOp(transaction, CStaff::kMainStaff, grid.GetStaffCount());
        }
        firstStaff = false;
        if (!staff)
            break;
        if (!ConvertMidiTrack(*track, *staff, context)) {
            progress::PopStage(progress);
            return false;
        }
        instruments.push_back(TrackInstrumentKey(*track));
        trackNames.push_back(track->GetName());
        // The part's first track holds what the later tracks and the tempo marks read.
        if (t > 0)
            track->FreeAllEvents();
        progress::Step(progress);
    }
    // Neighbouring staves of one instrument are joined by a brace, their barlines drawn through.
    for (std::size_t first = 0; first < instruments.size();) {
        std::size_t last = first;
        while (last + 1 < instruments.size() && instruments[first] >= 0 && instruments[last + 1] == instruments[first])
            ++last;
        if (last > first)
            BraceStaves(grid, static_cast<int>(first), static_cast<int>(last));
        first = last + 1;
    }
    {
        CConversionStep step(transaction);
        NameConvertedStavesApart(grid, trackNames, transaction);
    }
    AddTempoMarks(part, transaction);
    part.Repaginate();
    grid.RenumberMeasures();
    progress::PopStage(progress);
    return true;
}

void CMidiToScoreSession::ConvertMidiSystem(CMidiSystem& midiSystem, const CMidiSystem& meter, CSystem& system,
                                            COperationTransaction& transaction, bool first)
{
    SetTimeSignature(system, transaction, meter.GetNumerator(), meter.GetDenominator());
    if (!first)
        return;
    // The model's look-up answers the last tempo before a tick: one tick on, it answers the one in force at the
    // system's start, a tempo standing on that start included.
    const auto* tempo = dynamic_cast<const CMidiTempo*>(m_midi->FindTempoEvent(midiSystem.GetStart() + 1));
    CScore* score = system.GetScore();
    if (!tempo || !score)
        return;
    const CTimeSignatureChunk* signature = system.GetTimeSignature();
    const int denominator = signature && signature->GetDenominator() > 0 ? signature->GetDenominator() : 4;
    // The default tempo counts the beats of the time signature (a half note in 2/2) where that says the event's
    // quarter tempo exactly, quarters otherwise. The beat is a duration code, not the denominator: the
    // denominator 2 is a half note, code 3.
    const int quarterBpm = tempo->GetBpm();
    int beat = DenominatorBeatCode(denominator);
    int bpm = QuarterBpmToTempo(quarterBpm, beat, 0);
    if (beat < 0 || TempoToQuarterBpm(beat, 0, bpm) != quarterBpm) {
        beat = kQuarterCode;
        bpm = quarterBpm;
    }
    score->SetDefaultTempoWithUndo(transaction, beat, 0, bpm);
}

void CMidiToScoreSession::AddTempoMarks(CPart& part, COperationTransaction& transaction)
{
    const CMidiTrack* master = m_midi->GetFirstTrack();
    const CStaff* staff = part.GetSystemManager()->GetStaff(0);
    if (!master || !staff)
        return;
    for (int j = 0; j < master->GetMeasureCount(); ++j) {
        const CMidiMeasure* midiMeasure = master->GetMeasureByIndex(j);
        CMeasure* measure = staff->GetMeasure(j);
        if (!measure)
            continue;
        CConversionStep step(transaction);
        // A hidden measure shows no tempo mark: the mark goes to the next visible measure down the column.
        for (CMeasure* below = measure; below; below = below->GetSystem()->GetMeasureBelow(below, false)) {
            if (below->IsVisible()) {
                measure = below;
                break;
            }
        }
        const CMidiSystem* system = midiMeasure->GetSystem();
        const std::int32_t denominator = system ? system->GetDenominator() : 4;
        const double beat = midiMeasure->GetTicksPerBeat();
        const double length = midiMeasure->GetLengthTicks();
        const std::int32_t e = PositionUnitsPerBeat(denominator);
        if (beat <= 0 || length <= 0)
            continue;
        for (const CMidiTrackEvent* event : midiMeasure->GetEvents()) {
            const auto* tempo = dynamic_cast<const CMidiTempo*>(event);
            if (!tempo)
                continue;
            const double q = std::trunc(e * static_cast<double>(event->GetStart()) / beat);
            const auto position = static_cast<std::int32_t>(std::trunc(beat / length * q / e * 32768.0));
            CTempoMarkChunk* mark = CreateTempoMarkWithUndo(transaction, measure, position, transaction.NewObjectId());
            if (!mark)
                continue;
            mark->SetTempo(4, 0, tempo->GetBpm(), true);
            mark->SetPitchWithUndo(transaction, TempoMarkWordAboveMusic(*measure));
            // The mark shows whole beats per minute; its MIDI twin plays the event's own tempo.
            mark->SetExactMicroseconds(tempo->GetMicroseconds());
        }
    }
}
