#include "tests/support/ScoreGenerator.h"

#include <string>

#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LyricEntry.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace testsupport {

namespace {

// A note's position: the own-staff flag with the step code of the bottom line; one more per half space upward.
constexpr std::int32_t kBottomLine = 0x80000 | 32768;
constexpr std::int32_t kHalfSpace = 1;

class Generator {
public:
    Generator(CScore& score, const ScoreGeneratorOptions& options) : m_score(score), m_options(options) {}

    void Run()
    {
        CPartSkeletonIds ids;
        const std::uint32_t partId = NewId();
        ids.staffId = NewId();
        ids.systemId = NewId();
        ids.measureId = NewId();
        ids.beginBarlineId = NewId();
        ids.endBarlineId = NewId();
        CPart* part = m_score.InsertNewPart(m_score.GetPartCount(), partId, ids);
        part->SetName("Generated");
        m_score.SetCurrentPart(part);
        CSystemManager& grid = *part->GetSystemManager();
        for (int s = 1; s < m_options.staves; ++s) {
            grid.InsertStaff(0, CStaff::kMainStaff, s);
            CMeasure::Attach(std::make_unique<CMeasure>(grid.NewId()), grid.GetSystem(0), grid.GetStaff(s));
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
            auto* clef = new CClefChunk(NewId(), static_cast<std::uint8_t>(s % 2));
            clef->SetPosition(0);
            first.AddChunk(clef);
            auto* key = new CKeySignatureChunk(NewId());
            key->SetValues(static_cast<std::uint8_t>(s % 3), 0, 0);
            key->AddMeasure(&first);
            for (int k = 0; k < grid.GetSystemCount(); ++k)
                FillMeasure(*grid.GetSystem(k)->GetMeasure(s), k, s);
            staff->UpdateClefChains();
            staff->LinkKeySignatures();
        }
        part->RenumberMeasures();
    }

private:
    std::uint32_t NewId() { return m_score.GetIdCounter().fetch_add(1) + 1; }

    void FillMeasure(CMeasure& measure, int column, int staff)
    {
        const int events = m_options.eventsPerMeasure;
        // A dynamic at the start of every measure and a tempo mark in every measure of the top staff.
        auto* dynamic = new CDynaSymbolChunk(NewId(), (column + staff) % 8);
        dynamic->SetPosition(1000);
        measure.AddChunk(dynamic);
        if (staff == 0) {
            auto* tempo = new CTempoMarkChunk(NewId());
            tempo->SetTempo(4, column % 2, 60 + column % 100, true);
            tempo->SetPosition(1500);
            measure.AddChunk(tempo);
        }
        for (int e = 0; e < events; ++e) {
            auto* event = new CVerticalEventChunk(NewId());
            event->SetPosition(2000 + e * (28000 / (events > 0 ? events : 1)));
            measure.AddChunk(event);
            const int pick = (column * 7 + staff * 3 + e) % 5;
            if (pick == 4) {
                event->AddVoiceChunk(new CRestChunk(NewId(), 4, 0), 0);
            } else {
                auto* stem = new CStemChunk(NewId(), 4 + (e % 2), e == events - 1 ? 1 : 0);
                event->AddVoiceChunk(stem, 0);
                // One note, or a chord of up to three.
                for (int n = 0; n <= pick % 3; ++n)
                    stem->AddNote(NewId(), kBottomLine + (column + e + 2 * n) % 9 * kHalfSpace);
            }
            if (staff == 0)
                event->SetLyric(CLyricEntry("la" + std::to_string(e), e + 1 < events ? '-' : ' ', 0), 0);
        }
        measure.UpdateVerticalEvents();
        for (const auto& extra : m_options.extras)
            extra(GeneratedMeasure{m_score, measure, column, staff});
    }

    CScore& m_score;
    const ScoreGeneratorOptions& m_options;
};

}  // namespace

void GenerateScore(CScore& score, const ScoreGeneratorOptions& options)
{
    Generator(score, options).Run();
}

}  // namespace testsupport
