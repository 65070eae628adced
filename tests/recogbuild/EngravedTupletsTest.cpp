// Tuplets on pages engraved by another program (tests/data/engraved, in the Leipzig font): a 3 printed over three
// sixteenths of a beam that also joins an eighth before them (Busoni's first quartet, its last movement, page 1):
// the three are a triplet, the eighth is not, and their measure fills its time. A 3 printed over the first stem of
// a beamed pair after a rest (Carreno's quartet, page 2): the rest and the pair are the triplet. A dynamic's p
// under a beam is no 3.

#include <algorithm>
#include <cstdint>
#include <map>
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

// A page of a piece in the Leipzig font recognised as File > Recognize... recognises it, with the factory settings.
recogeval::TPageRecognition RecognizeLeipzigPage(const std::string& piece, int page)
{
    recogeval::CFactorySettings settings;
    const std::string path = testsupport::TestDataFile("engraved/pages/leipzig/" + piece + "/page-" +
                                                       std::to_string(page) + ".tif")
                                 .string();
    return recogeval::RecognizeTiffPage(path, 1, recogeval::AcceptanceOptions());
}

// Every staff's measure of the score, column by column.
template <class F>
void ForEachStaffMeasure(CScore& score, F&& visit)
{
    for (int p = 0; p < score.GetPartCount(); ++p) {
        CSystemManager* grid = score.GetPart(p)->GetSystemManager();
        for (int k = 0; grid && k < grid->GetSystemCount(); ++k)
            for (int s = 0; s < grid->GetStaffCount(); ++s)
                if (CMeasure* measure = grid->GetSystem(k)->GetMeasure(s))
                    visit(*grid->GetSystem(k), *measure);
    }
}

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
    const recogeval::TPageRecognition result = RecognizeLeipzigPage("busoni-sq-no-1-op-19-bv-208-mvt4-m0-23", 1);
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

// Every rest of a staff's measure followed by the two stems of one beam that joins two: how many of these
// groups are in a tuplet together, and how many have none of the three in one. `tuplets`: every chunk of the page
// in a tuplet.
struct TRestPairs {
    int triplets = 0;
    int plain = 0;
    int tuplets = 0;
};

TRestPairs RestPairs(CScore& score)
{
    TRestPairs found;
    ForEachStaffMeasure(score, [&](CSystem&, CMeasure& measure) {
        std::vector<CVerticalEventChunk*> events;
        measure.CollectVerticalEvents(events);
        std::vector<const CDurationChunk*> chunks;
        for (CVerticalEventChunk* event : events)
            if (const CDurationChunk* chunk = event->GetVoiceChunk(0)) {
                chunks.push_back(chunk);
                found.tuplets += chunk->GetTupletCount() > 0 ? 1 : 0;
            }
        const auto pairBeam = [](const CDurationChunk* chunk) -> const CBeamChunkData* {
            const CStemChunk* stem = chunk->AsStem();
            const CBeamChunkData* beam = stem ? stem->GetBeam() : nullptr;
            return beam && beam->GetStemCount() == 2 ? beam : nullptr;
        };
        for (std::size_t i = 0; i + 2 < chunks.size(); ++i) {
            const CBeamChunkData* beam = pairBeam(chunks[i + 1]);
            if (chunks[i]->AsStem() || !beam || pairBeam(chunks[i + 2]) != beam)
                continue;
            int in = 0;
            for (std::size_t j = i; j < i + 3; ++j)
                in += chunks[j]->GetTupletCount() > 0 ? 1 : 0;
            found.triplets += in == 3 ? 1 : 0;
            found.plain += in == 0 ? 1 : 0;
        }
    });
    return found;
}

TEST(EngravedTuplets, AThreeOverTheFirstStemOfAPairAfterARestMakesTheRestAndThePairATriplet)
{
    struct TCase {
        const char* piece;
        int page;
        int leastTriplets, mostTriplets;  // rests with a beamed pair in one tuplet
        int leastPlain;                   // rests with a beamed pair outside tuplets
        bool anyTuplet;
    };
    const TCase cases[] = {
        // Rests and pairs under a 3 in the viola, measures 15 to 22: 16 such groups are read today.
        {"carreno-sq-mvt4-m1-24", 2, 14, 1000, 0, true},
        // A rest and a pair under the p of the viola and the cello, measures 2 and 3: no 3 there.
        {"busoni-sq-no-1-op-19-bv-208-mvt4-m0-23", 1, 0, 0, 4, true},
        // No tuplet in the piece: the p under the viola's beam in measure 4 is no 3.
        {"saint-georges-sq-in-e-flat-major-op-1-no-2-mvt1-m1-16", 1, 0, 0, 0, false},
    };
    for (const TCase& c : cases) {
        const recogeval::TPageRecognition result = RecognizeLeipzigPage(c.piece, c.page);
        ASSERT_TRUE(result.score) << c.piece;
        const TRestPairs found = RestPairs(*result.score);
        EXPECT_GE(found.triplets, c.leastTriplets) << c.piece;
        EXPECT_LE(found.triplets, c.mostTriplets) << c.piece;
        EXPECT_GE(found.plain, c.leastPlain) << c.piece;
        EXPECT_EQ(found.tuplets > 0, c.anyTuplet) << c.piece;
    }
}

// The beams of a page that join exactly three stems, with a 3 read over them: how many have all three stems in a
// tuplet, and how many only some.
struct TThreeStemBeams {
    int whole = 0;
    int partly = 0;
};

TThreeStemBeams ThreeStemBeams(CScore& score)
{
    std::map<const CBeamChunkData*, std::pair<int, int>> beams;  // stems seen, stems in a tuplet
    ForEachStaffMeasure(score, [&](CSystem&, CMeasure& measure) {
        std::vector<CVerticalEventChunk*> events;
        measure.CollectVerticalEvents(events);
        for (CVerticalEventChunk* event : events) {
            const CDurationChunk* chunk = event->GetVoiceChunk(0);
            const CStemChunk* stem = chunk ? chunk->AsStem() : nullptr;
            const CBeamChunkData* beam = stem ? stem->GetBeam() : nullptr;
            if (!beam || beam->GetStemCount() != 3)
                continue;
            ++beams[beam].first;
            beams[beam].second += chunk->GetTupletCount() > 0 ? 1 : 0;
        }
    });
    TThreeStemBeams found;
    for (const auto& [beam, counts] : beams) {
        found.whole += counts.first == 3 && counts.second == 3 ? 1 : 0;
        found.partly += counts.second > 0 && counts.second < counts.first ? 1 : 0;
    }
    return found;
}

// Stanford's quartet, page 1: the viola's triplets of eighths under a 3, over stems up and down. Over stems up the
// first note's head lies left of its stem, and the tuplet used to begin right of it, over two stems only; under
// stems down the 3 stands under the middle head, beside the middle stem.
TEST(EngravedTuplets, AThreeOverABeamOfThreeStemsMakesAllThreeATriplet)
{
    const recogeval::TPageRecognition result = RecognizeLeipzigPage("stanford-sq-no-1-op-44-mvt1-m136-155", 1);
    ASSERT_TRUE(result.score);
    const TThreeStemBeams found = ThreeStemBeams(*result.score);
    EXPECT_EQ(found.partly, 0);
    // 7 such beams are read as triplets today, the one of measure 2 whose 3 stands beside its middle stem among
    // them.
    EXPECT_GE(found.whole, 7);
}

}  // namespace engravedtuplets
