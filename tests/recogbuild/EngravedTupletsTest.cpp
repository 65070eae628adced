// Tuplets on a page engraved by another program (tests/data/engraved: Busoni's first quartet, its last movement,
// page 1 in the Leipzig font): a 3 printed over three sixteenths of a beam that also joins an eighth before them.
// The three are a triplet, the eighth is not, and their measure fills its time.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/BeamChunkData.h"
#include "notation/DurationChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/support/TestFolders.h"
#include "tools/RecognitionRun.h"

namespace engravedtuplets {

// The stems of one beam that joins four or more, with whether each is in a tuplet, and their measure's fill.
struct TLongBeam {
    std::vector<bool> inTuplet;
    bool measureFills = false;
};

std::vector<TLongBeam> LongBeamsWithTuplets(CScore& score)
{
    std::vector<TLongBeam> found;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        CSystemManager* grid = score.GetPart(p)->GetSystemManager();
        for (int k = 0; grid && k < grid->GetSystemCount(); ++k) {
            CSystem& column = *grid->GetSystem(k);
            const CTimeSignatureChunk* time = column.GetTimeSignature();
            for (int s = 0; s < grid->GetStaffCount(); ++s) {
                CMeasure* measure = column.GetMeasure(s);
                if (!measure)
                    continue;
                std::vector<CVerticalEventChunk*> events;
                measure->CollectVerticalEvents(events);
                std::int64_t end = 0;
                std::vector<const CBeamChunkData*> beams;
                std::vector<TLongBeam> here;
                for (CVerticalEventChunk* event : events) {
                    const CDurationChunk* chunk = event->GetVoiceChunk(0);
                    if (!chunk)
                        continue;
                    end = std::max<std::int64_t>(end, event->GetTimePosition() + chunk->GetDurationTicks(true));
                    const CStemChunk* stem = chunk->AsStem();
                    const CBeamChunkData* beam = stem ? stem->GetBeam() : nullptr;
                    if (!beam || beam->GetStemCount() < 4)
                        continue;
                    std::size_t b = 0;
                    while (b < beams.size() && beams[b] != beam)
                        ++b;
                    if (b == beams.size()) {
                        beams.push_back(beam);
                        here.emplace_back();
                    }
                    here[b].inTuplet.push_back(chunk->GetTupletCount() > 0);
                }
                for (TLongBeam& beam : here) {
                    bool any = false;
                    for (const bool in : beam.inTuplet)
                        any = any || in;
                    if (!any)
                        continue;
                    beam.measureFills = time && end == time->GetMeasureTicks();
                    found.push_back(beam);
                }
            }
        }
    }
    return found;
}

TEST(EngravedTuplets, AThreePrintedOverThreeStemsOfALongerBeamMakesThemATriplet)
{
    recogeval::CFactorySettings settings;
    const std::string page =
        testsupport::TestDataFile("engraved/pages/leipzig/busoni-sq-no-1-op-19-bv-208-mvt4-m0-23/page-1.tif").string();
    const recogeval::TPageRecognition result = recogeval::RecognizeTiffPage(page, 1, recogeval::AcceptanceOptions());
    ASSERT_TRUE(result.score);
    const std::vector<TLongBeam> beams = LongBeamsWithTuplets(*result.score);
    // An eighth and three sixteenths under one beam with a 3 over the sixteenths: twelve such beams are read today.
    int eighthAndTriplet = 0;
    for (const TLongBeam& beam : beams) {
        int members = 0;
        for (const bool in : beam.inTuplet)
            members += in ? 1 : 0;
        EXPECT_EQ(members % 3, 0) << "a tuplet holds three stems of the beam";
        if (beam.inTuplet == std::vector<bool>{false, true, true, true}) {
            ++eighthAndTriplet;
            EXPECT_TRUE(beam.measureFills);
        }
    }
    EXPECT_GE(eighthAndTriplet, 10);
}

}  // namespace engravedtuplets
