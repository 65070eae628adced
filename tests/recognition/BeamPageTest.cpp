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

#include "core/Progress.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolStages.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;
using testsupport::EHeadKind;
using testsupport::TBeamSpec;
using testsupport::TChordSpec;

class CQuietRow : public IProgress {
public:
    void Step(int) override {}
    void PushStage(int) override {}
    int PopStage() override { return 0; }
    void SetStatusText(const std::string&) override {}
    bool IsCancelRequested() const override { return false; }
};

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
            std::sort(found.stems.begin(), found.stems.end());
            this->beams.push_back(found);
        }
    }
    std::vector<TFoundBeam> beams;
};

struct TGroup {
    int stave;
    std::vector<std::pair<double, int>> chords;  // x and step of the head
    int stem;                                    // +1 up, -1 down
    int lines;
    double rise = 0;
};

// A chord of one filled head; the stem made longer for every beam line past the first.
TChordSpec Chord(int stave, double x, int step, int stem, int lines)
{
    TChordSpec chord;
    chord.stave = stave;
    chord.x = x;
    chord.heads = {{step, stem > 0, EHeadKind::kFilled, 0}};
    chord.stem = stem;
    chord.length = 3.5 + 0.75 * (lines - 1);
    return chord;
}

// One chord exported by the recording builder: its stave (the last sought), x, duration code, direction and beam.
struct TChordLine {
    int stave = 0, x = 0, code = 0;
    bool up = false, beamed = false;
};

std::vector<TChordLine> ChordsOf(const std::vector<std::string>& log)
{
    std::vector<TChordLine> chords;
    int stave = -1;  // the stave last sought
    for (const std::string& line : log) {
        if (line.rfind("seek ", 0) == 0)
            stave = std::stoi(line.substr(line.rfind(' ') + 1));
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
    CPageMaker maker(2400, 1000, 300);
    for (int s = 0; s < 2; ++s)
        maker.AddStave({.left = 120, .right = 2280, .top = 300.0 + 273 * s, .interline = 21, .thickness = 3});
    maker.JoinSystem(0, 1, 3);
    for (double x : {1300.0, 2277.0})
        maker.AddBarline(0, 1, x, 3);
    const double thin = 0.5, pitch = TBeamSpec::kProgramPitch;
    const auto beam = [&](int first, int last, int lines, double rise = 0) {
        maker.AddBeam({.firstChord = first, .lastChord = last, .lines = lines, .rise = rise, .thickness = thin,
                       .pitch = pitch});
    };
    // Stave 0: two eighths up; four sixteenths down, falling; three thirty-seconds up.
    int a = maker.AddChord(Chord(0, 250, 5, 1, 1));
    maker.AddChord(Chord(0, 370, 4, 1, 1));
    beam(a, a + 1, 1);
    a = maker.AddChord(Chord(0, 520, 1, -1, 2));
    for (double x : {620.0, 720.0, 820.0})
        maker.AddChord(Chord(0, x, 2, -1, 2));
    beam(a, a + 3, 2, -15);
    a = maker.AddChord(Chord(0, 980, 6, 1, 3));
    maker.AddChord(Chord(0, 1080, 5, 1, 3));
    maker.AddChord(Chord(0, 1180, 7, 1, 3));
    beam(a, a + 2, 3, 10);
    // Stave 0, second measure: an eighth and a sixteenth with a half beam toward it; an eighth and two sixteenths.
    a = maker.AddChord(Chord(0, 1400, 6, 1, 2));
    maker.AddChord(Chord(0, 1540, 6, 1, 2));
    beam(a, a + 1, 1);
    maker.AddBeam({.firstChord = a + 1, .lastChord = a + 1, .level = 1, .hook = -1.1, .thickness = thin,
                   .pitch = pitch});
    a = maker.AddChord(Chord(0, 1700, 7, 1, 2));
    maker.AddChord(Chord(0, 1800, 6, 1, 2));
    maker.AddChord(Chord(0, 1900, 5, 1, 2));
    beam(a, a + 2, 1);
    maker.AddBeam({.firstChord = a + 1, .lastChord = a + 2, .level = 1, .thickness = thin, .pitch = pitch});
    // Stave 1: a beam inside the stave, the stems up from a head under the stave and down from
    // one over it.
    a = maker.AddChord([] {
        TChordSpec c = Chord(1, 430, 10, 1, 1);
        c.length = 3.75;  // the beam in the second space from the top, clear of the lines
        return c;
    }());
    maker.AddChord([] {
        TChordSpec c = Chord(1, 580, -2, -1, 1);
        c.length = 2.25;  // the beam level; the stem then reaches through it to its far edge
        return c;
    }());
    beam(a, a + 1, 1);
    testsupport::TDrawnPage drawn = maker.Draw();

    CRecogPage page;
    CNotingStages stages;
    page.GetLocalizers().SetStages(stages);
    std::vector<std::string> log;
    recogtest::CRecordingPageBuilder builder(log);
    TRecogPageJob job;
    job.image = drawn.image.get();
    CQuietRow row;
    ASSERT_EQ(page.RecognizePage(job, builder, &row), 1);

    // One record per main beam, with its chords' stems and the ends the beam stands at.
    const std::vector<std::vector<int>> groups{{0, 1}, {2, 3, 4, 5}, {6, 7, 8}, {9, 10}, {11, 12, 13}, {14, 15}};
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
        EXPECT_EQ(hit->stave, truth[static_cast<std::size_t>(group[0])].stave);
    }

    // Every drawn chord went out once, linked to a beam, with 4 + the lines at its stem as its duration (a chord's x
    // is its leftmost head's edge, at most the column left of its stem).
    const std::vector<TChordLine> chords = ChordsOf(log);
    ASSERT_EQ(chords.size(), truth.size()) << found;
    for (std::size_t k = 0; k < truth.size(); ++k) {
        const auto hit = std::find_if(chords.begin(), chords.end(), [&](const TChordLine& c) {
            return c.stave == truth[k].stave && c.x <= truth[k].stemLeft && c.x >= truth[k].stemLeft - 40;
        });
        ASSERT_NE(hit, chords.end()) << "chord " << k;
        EXPECT_EQ(hit->code, 4 + std::max(truth[k].beamLinesLeft, truth[k].beamLinesRight)) << "chord " << k;
        EXPECT_EQ(hit->up, truth[k].direction == 0) << "chord " << k;
        EXPECT_TRUE(hit->beamed) << "chord " << k;
    }
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("beam ", 0) == 0; }),
              static_cast<long>(groups.size()));
}

}  // namespace
