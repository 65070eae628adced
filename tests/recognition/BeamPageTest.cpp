// Beamed groups drawn by the page maker with the score painter's beam geometry, through the whole recognition of
// the page: one record per drawn beam with the stems and ends it joins, and chords exported linked to their beam
// with the durations the beam lines give (eighths to thirty-seconds, up and down, a half beam, secondary lines
// over part of a group, a beam across a stave's middle and one between two staves).
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/GearHandles.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolStages.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;

// A beam as the search left it: its majority stave and, per link, the stem's left edge and end.
struct TFoundBeam {
    int stave = 0;
    std::vector<std::pair<int, int>> stems;  // (left edge, end), left to right
};

// The default stages, with the beams noted right after the search.
class CNotingStages : public CSymbolStages {
public:
    void FindBeams(CLocContext& set) override
    {
        CSymbolStages::FindBeams(set);
        const CLocMgrBeam& beams = set.Beam();
        for (int i = 0; i < beams.GetBeamCount(); ++i) {
            const CLocBeamPage& record = beams.Beams()[static_cast<std::size_t>(i)];
            TFoundBeam found;
            found.stave = beams.GetBeamMajority(i, nullptr);
            for (int l = 0; l < record.linkCount; ++l) {
                const TBeamLink& link = record.links[static_cast<std::size_t>(l)];
                found.stems.emplace_back(set.GetStem(link.stave, link.stem).stemLine.left, link.end);
            }
            // A stem reaching toward the other stave may still stand in both stave tables here (the clean-up
            // keeps one copy and unlinks the other): one entry per stroke.
            std::sort(found.stems.begin(), found.stems.end());
            found.stems.erase(std::unique(found.stems.begin(), found.stems.end()), found.stems.end());
            this->beams.push_back(found);
        }
    }
    std::vector<TFoundBeam> beams;
};

// One chord exported by the recording builder: its stave (the last sought), x, duration code, direction and beam.
struct TChordLine {
    int stave = 0, x = 0, code = 0;
    int shift = 0;  // of its first note: the stave its head stands on is stave + shift
    bool up = false, beamed = false, noted = false;
};

std::vector<TChordLine> ChordsOf(const std::vector<std::string>& log)
{
    std::vector<TChordLine> chords;
    int stave = -1;  // the stave last sought
    for (const std::string& line : log) {
        if (line.rfind("seek ", 0) == 0)
            stave = std::stoi(line.substr(line.rfind(' ') + 1));
        if (line.rfind("note ", 0) == 0 && !chords.empty() && !chords.back().noted) {
            std::istringstream words(line);
            std::string word, code, accidental;
            words >> word >> code >> accidental >> chords.back().shift;
            chords.back().noted = true;
        }
        if (line.rfind("chord ", 0) != 0)
            continue;
        std::istringstream words(line);
        std::string word, direction, beamed;
        TChordLine c;
        c.stave = stave;
        int dots = 0;
        words >> word >> c.x >> c.code >> dots >> direction >> beamed;
        c.up = direction == "up";
        c.beamed = beamed == "beamed";
        chords.push_back(c);
    }
    std::sort(chords.begin(), chords.end(), [](const TChordLine& a, const TChordLine& b) { return a.x < b.x; });
    return chords;
}

TEST(BeamPage, DrawnGroupsGiveARecordPerBeamAndChordsLinkedWithTheirDurations)
{
    // Beams 0.5 spaces thick: the score painter's own band (0.37 spaces) is thinner than the two fifths of a
    // space that the stem-end trace takes for a beam line.
    testsupport::TDrawnPage drawn = CPageMaker::BeamedGrandStaff().Draw();

    CRecogPage page;
    CNotingStages stages;
    page.GetLocalizers().SetStages(stages);
    std::vector<std::string> log;
    recogtest::CRecordingPageBuilder builder(log);
    TRecogPageJob job;
    job.image = drawn.image.get();
    recogtest::CQuietRow row;
    ASSERT_EQ(page.RecognizePage(job, builder, &row), 1);

    // One record per main beam, with its chords' stems and the ends the beam stands at.
    const std::vector<std::vector<int>> groups{{0, 1}, {2, 3, 4, 5}, {6, 7, 8}, {9, 10}, {11, 12, 13}, {14, 15}, {16, 17}};
    const auto& truth = drawn.truth.chords;
    std::string found;
    for (const TFoundBeam& b : stages.beams) {
        found += "[" + std::to_string(b.stave) + ":";
        for (const auto& [left, end] : b.stems)
            found += " " + std::to_string(left) + "/" + std::to_string(end);
        found += "]";
    }
    ASSERT_EQ(stages.beams.size(), groups.size()) << found;
    for (const std::vector<int>& group : groups) {
        const auto hit = std::find_if(stages.beams.begin(), stages.beams.end(), [&](const TFoundBeam& b) {
            if (b.stems.size() != group.size())
                return false;
            for (std::size_t i = 0; i < group.size(); ++i)
                if (std::abs(b.stems[i].first - truth[static_cast<std::size_t>(group[i])].stemLeft) > 3)
                    return false;
            return true;
        });
        ASSERT_NE(hit, stages.beams.end()) << "group from chord " << group[0] << ": " << found;
        for (std::size_t i = 0; i < group.size(); ++i) {
            const auto& chord = truth[static_cast<std::size_t>(group[i])];
            EXPECT_EQ(hit->stems[i].second, chord.direction == 0 ? 0 : 1) << "chord " << group[i];
        }
        if (group[0] < 16) {  // the beam across the gap has as many links on either stave
            EXPECT_EQ(hit->stave, truth[static_cast<std::size_t>(group[0])].stave);
        }
    }

    // Every drawn chord went out once, linked to a beam, with 4 + the lines at its stem as its duration (a chord's x
    // is its leftmost head's edge, at most the column left of its stem).
    const std::vector<TChordLine> chords = ChordsOf(log);
    ASSERT_EQ(chords.size(), truth.size()) << found;
    for (std::size_t k = 0; k < truth.size(); ++k) {
        const auto hit = std::find_if(chords.begin(), chords.end(), [&](const TChordLine& c) {
            return c.stave + c.shift == truth[k].stave && c.x <= truth[k].stemLeft && c.x >= truth[k].stemLeft - 40;
        });
        ASSERT_NE(hit, chords.end()) << "chord " << k;
        EXPECT_EQ(hit->code, 4 + std::max(truth[k].beamLinesLeft, truth[k].beamLinesRight)) << "chord " << k;
        EXPECT_EQ(hit->up, truth[k].direction == 0) << "chord " << k;
        EXPECT_TRUE(hit->beamed) << "chord " << k;
    }
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("beam ", 0) == 0; }),
              static_cast<long>(groups.size()));
}

// The same groups on pages turned either way by up to a degree and turned back as the batch does by the turn it
// measured: every chord still goes out linked to its beam with the lines at its stem as its duration, the first
// chord of each group too.
TEST(BeamPage, GroupsOnATurnedBackPageKeepEveryChordsBeamLines)
{
    for (const double tilt : {-0.9, -0.5, 0.5, 0.9}) {
        SCOPED_TRACE("tilt " + std::to_string(tilt));
        CPageMaker maker = CPageMaker::BeamedGrandStaff();
        maker.SetTilt(tilt);
        testsupport::TDrawnPage drawn = maker.Draw();
        ImgBitmap* image = drawn.image.get();
        ASSERT_EQ(GearRotate(&image, -tilt, true), 0);

        CRecogPage page;
        std::vector<std::string> log;
        recogtest::CRecordingPageBuilder builder(log);
        TRecogPageJob job;
        job.image = drawn.image.get();
        job.retryAllowed = 0;
        recogtest::CQuietRow row;
        ASSERT_EQ(page.RecognizePage(job, builder, &row), 1);

        // The turn moves the chords: found and drawn are paired in order along each stave.
        std::vector<TChordLine> chords = ChordsOf(log);
        std::stable_sort(chords.begin(), chords.end(),
                         [](const TChordLine& a, const TChordLine& b) { return a.stave + a.shift < b.stave + b.shift; });
        std::vector<testsupport::TChordTruth> truth = drawn.truth.chords;
        std::stable_sort(truth.begin(), truth.end(), [](const auto& a, const auto& b) {
            return a.stave < b.stave || (a.stave == b.stave && a.stemLeft < b.stemLeft);
        });
        ASSERT_EQ(chords.size(), truth.size());
        for (std::size_t k = 0; k < truth.size(); ++k) {
            SCOPED_TRACE("chord at " + std::to_string(truth[k].stemLeft) + " of stave " + std::to_string(truth[k].stave));
            EXPECT_EQ(chords[k].stave + chords[k].shift, truth[k].stave);
            EXPECT_EQ(chords[k].code, 4 + std::max(truth[k].beamLinesLeft, truth[k].beamLinesRight));
            EXPECT_EQ(chords[k].up, truth[k].direction == 0);
            EXPECT_TRUE(chords[k].beamed);
        }
    }
}

}  // namespace
