#include "tests/support/ScoreGenerator.h"

#include <string>

#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/HairpinChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/LyricEntry.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TieChunkData.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace testsupport {

namespace {

// A note's position word: the own-staff flag with the step code, 32768 for the bottom line and one more per half
// space upward.
constexpr std::int32_t kOwnStaff = 0x80000;
constexpr std::int32_t kBottomLine = 32768;
// Four steps below the bottom line of the own staff, as a symbol's vertical position word (steps × 256).
constexpr std::uint32_t kDynamicWord = static_cast<std::uint32_t>(kOwnStaff | (kBottomLine - 4)) << 8;

class Generator {
public:
    Generator(CScore& score, const ScoreGeneratorOptions& options)
        : m_score(score), m_options(options), m_transaction(score.GetDocument(), nullptr, &score.GetIdCounter())
    {
        // No undo stack: the creation calls change the score directly and record nothing.
        m_transaction.SetExplicitScore(&score);
    }

    void Run()
    {
        CPart* part = &AddEmptyPart(m_score, "Generated");
        CSystemManager& grid = *part->GetSystemManager();
        m_grid = &grid;
        for (int s = 1; s < m_options.staves; ++s) {
            grid.InsertStaff(0, CStaff::kMainStaff, s);
            CMeasure::Attach(std::make_unique<CMeasure>(grid.NewId()), grid.GetSystem(0), grid.GetStaff(s))
                ->SetVisible(true);
        }
        grid.GetSystem(0)->SetWidth(m_options.columnWidth);
        for (int k = 1; k < m_options.columns; ++k)
            grid.CreateSystem(k, m_options.columnWidth, CBarlineChunk::kSingle);
        grid.NewTimeSignature(NewId(), grid.GetSystem(0))->SetValues(4, 4, false);
        if (m_options.columns > 2)
            grid.NewTimeSignature(NewId(), grid.GetSystem(m_options.columns / 2))->SetValues(3, 4, false);
        grid.LinkTimeSignatures();

        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            CStaff* staff = grid.GetStaff(s);
            staff->SetName("Staff " + std::to_string(s + 1));
            CMeasure& first = *grid.GetSystem(0)->GetMeasure(s);
            // Treble and bass clefs by turns; no key, one sharp, two sharps by turns.
            auto* clef = new CClefChunk(NewId(), s % 2 ? CClefChunk::kBass : CClefChunk::kTreble);
            clef->SetPosition(0);
            first.AddChunk(clef);
            auto* key = new CKeySignatureChunk(NewId());
            key->SetValues(static_cast<std::uint8_t>(s % 3), s % 3 ? CKeySignatureChunk::kSharps : 0, 0);
            key->AddMeasure(&first);
            for (int k = 0; k < grid.GetSystemCount(); ++k)
                FillMeasure(*grid.GetSystem(k)->GetMeasure(s), k, s);
            staff->UpdateClefChains();
            staff->LinkKeySignatures();
            // The notes were placed before the key was linked: their pitches take its sharps now.
            for (int k = 0; k < grid.GetSystemCount(); ++k)
                grid.GetSystem(k)->GetMeasure(s)->UpdateAccidentals();
            staff->BuildSpanningSegments();
            // The tempo marks stand above the measures' chords, beams and lines, as the program places a new
            // mark; the lines running on from the measure before have their pieces only now.
            for (int k = 0; k < grid.GetSystemCount(); ++k) {
                CMeasure& measure = *grid.GetSystem(k)->GetMeasure(s);
                for (CMeasureChunk* chunk : measure.GetChunks())
                    if (auto* tempo = dynamic_cast<CTempoMarkChunk*>(chunk))
                        tempo->SetWord(TempoMarkWordAboveMusic(measure));
            }
        }
        part->RenumberMeasures();
    }

private:
    std::uint32_t NewId() { return m_score.GetIdCounter().fetch_add(1) + 1; }

    std::int32_t EventPosition(int e) const
    {
        const int events = m_options.eventsPerMeasure > 0 ? m_options.eventsPerMeasure : 1;
        return 2000 + e * (28000 / events);
    }

    void FillMeasure(CMeasure& measure, int column, int staff)
    {
        const int events = m_options.eventsPerMeasure;
        m_transaction.Begin(0);
        // A dynamic at the start of every measure and a tempo mark in every measure of the top staff.
        auto* dynamic = new CDynaSymbolChunk(NewId(), (column + staff) % 8);
        dynamic->SetPosition(1000);
        // Just below the staff, where dynamics are written, clear of the tempo marks above it and of the tempo
        // marks of the next row.
        dynamic->SetWord(kDynamicWord);
        measure.AddChunk(dynamic);
        if (staff == 0) {
            if (CTempoMarkChunk* tempo = CreateTempoMarkWithUndo(m_transaction, &measure, 1500, NewId()))
                tempo->SetTempo(4, column % 2, 60 + column % 100, true);
        }
        // Events 1 and 2 are eighths under one beam and always chords; event 1 repeats the lowest pitch of
        // event 0, to which it is tied.
        std::vector<CStemChunk*> stems(static_cast<std::size_t>(events > 0 ? events : 0), nullptr);
        for (int e = 0; e < events; ++e) {
            auto* event = new CVerticalEventChunk(NewId());
            event->SetPosition(EventPosition(e));
            measure.AddChunk(event);
            const bool beamed = e == 1 || e == 2;
            const int pick = (column * 7 + staff * 3 + e) % 5;
            if (pick == 4 && !beamed) {
                event->AddVoiceChunk(new CRestChunk(NewId(), 4, 0), 0);
            } else {
                auto* stem = new CStemChunk(NewId(), beamed ? 5 : 4, e == events - 1 ? 1 : 0);
                event->AddVoiceChunk(stem, 0);
                stems[static_cast<std::size_t>(e)] = stem;
                // One note, or a chord of up to three.
                const int base = column + (e == 1 ? 0 : e);
                for (int n = 0; n <= pick % 3; ++n)
                    stem->AddNote(NewId(), kOwnStaff | (kBottomLine + (base + 2 * n) % 9));
            }
            if (staff == 0)
                event->SetLyric(CLyricEntry("la" + std::to_string(e), e + 1 < events ? '-' : ' ', 0), 0);
        }
        measure.UpdateVerticalEvents();
        if (events >= 4)
            AddLines(measure, column, staff, stems);
        m_transaction.End();
        for (const auto& extra : m_options.extras)
            extra(GeneratedMeasure{m_score, measure, column, staff});
    }

    // The beam, tie, slurs and hairpin of a measure of at least four events.
    void AddLines(CMeasure& measure, int column, int staffIndex, const std::vector<CStemChunk*>& stems)
    {
        CStaff* staff = measure.GetStaff();
        // The join commands of the chords: the first makes the beam, the second joins it.
        stems[1]->JoinBeamWithNext(m_transaction);
        stems[2]->JoinBeamWithPrevious(m_transaction);
        // A tie joins two heads of one pitch: the head of event 0 on the line or space of event 1's first head
        // (a chord that wraps round the staff does not start with it).
        CNoteChunk* tied = stems[0] ? stems[0]->FindNoteAtPosition(stems[1]->GetNote(0)->GetPosition()) : nullptr;
        if (tied) {
            // The tie kind's own records, without the editor's rebuild of every piece of the staff after it.
            if (CLongChunkData* tie = CreateLongChunkDataWithUndo(m_transaction, staff, MakeTag("tie-"), 0)) {
                tie->AssociateWithUndo(m_transaction, tied);
                tie->AssociateWithUndo(m_transaction, stems[1]->GetNote(0));
                tie->SetPropertyWithUndo(m_transaction, CTieChunkData::kDirectionProperty, column % 2);
            }
        }
        const int last = static_cast<int>(stems.size()) - 1;
        CreateSlurData(m_transaction, &measure, EventPosition(1), &measure, EventPosition(last));
        // Every fourth measure a slur runs on into the next one, and every odd one a hairpin does; that hairpin
        // ends before the next measure's first event, and the next measure's own hairpin starts at its second
        // event, clear of it.
        CMeasure* next =
            column + 1 < m_grid->GetSystemCount() ? m_grid->GetSystem(column + 1)->GetMeasure(staffIndex) : nullptr;
        if (next && column % 4 == 0)
            CreateSlurData(m_transaction, &measure, EventPosition(last), next, EventPosition(0));
        const bool runsOn = next && column % 2 == 1;
        const bool ranInto = column % 2 == 0 && column > 0;
        CreateHairpinData(m_transaction, &measure, EventPosition(ranInto ? 1 : 0), runsOn ? next : &measure,
                          runsOn ? EventPosition(0) / 2 : EventPosition(last), 1 + column % 2);
    }

    CScore& m_score;
    const ScoreGeneratorOptions& m_options;
    COperationTransaction m_transaction;
    CSystemManager* m_grid = nullptr;
};

}  // namespace

CPart& AddEmptyPart(CScore& score, const std::string& name)
{
    const auto newId = [&score] { return score.GetIdCounter().fetch_add(1) + 1; };
    CPartSkeletonIds ids;
    const std::uint32_t partId = newId();
    ids.staffId = newId();
    ids.systemId = newId();
    ids.measureId = newId();
    ids.beginBarlineId = newId();
    ids.endBarlineId = newId();
    CPart* part = score.InsertNewPart(score.GetPartCount(), partId, ids);
    part->SetName(name);
    score.SetCurrentPart(part);
    return *part;
}

void GenerateScore(CScore& score, const ScoreGeneratorOptions& options)
{
    Generator(score, options).Run();
}

}  // namespace testsupport
