// The last steps of a stem: its export to a recording builder as one chord (a table of hand-built stems), the
// dropping of tenutos, and the articulation probes run on drawn chords with their marks.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/RecogOptions.h"
#include "recognition/symbols/NoteMarks.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/recognition/StemPages.h"

namespace {

using testsupport::CPageMaker;
using testsupport::EHeadKind;
using testsupport::TChordSpec;

// A stem up from row 100 to 300 at columns [200, 203), with filled heads left of it at the codes (ten rows a step,
// code 130 on rows [190, 210)).
CLocStem StemUp(const std::vector<int>& codes)
{
    CLocStem stem;
    stem.Init(nullptr);
    stem.stemLine = {200, 100, 203, 300};
    stem.direction = 0;
    for (int code : codes) {
        CLocNoteSlot& slot = stem.GetNoteSlot(stem.headCount++);
        const int y = 200 + (130 - code) * 10;
        slot.Set(code, {180, y - 10, 200, y + 10});
        slot.leftSide = 1;
        slot.filled = 1;
    }
    return stem;
}

std::vector<std::string> Exported(CLocStem& stem, int shift = 0, int end = 0)
{
    std::vector<std::string> log;
    recogtest::CRecordingPageBuilder builder(log);
    EXPECT_EQ(stem.Export(builder, 0, shift, end, nullptr), 1);
    EXPECT_EQ(stem.exported, 1);
    return log;
}

bool Has(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

std::string Lines(const std::vector<std::string>& log)
{
    std::string all;
    for (const std::string& line : log)
        all += line + "\n";
    return all;
}

TEST(StemExport, ChordsOfHandBuiltStems)
{
    struct TCase {
        const char* name;
        std::function<void(CLocStem&)> set;
        std::vector<std::string> lines;  // each must be in the log
        std::vector<std::string> absent;  // prefixes that must not be
    };
    const std::vector<TCase> cases{
        {"a filled head, no flag: a quarter", [](CLocStem&) {}, {"chord 180 4 0 up", "marks 0 0 0 0 0"},
         {"hook", "stem fermata"}},
        {"open heads and a flag: a half, the flag ignored",
         [](CLocStem& s) {
             s.hasFilled = 0;
             s.flagCount = 1;
         },
         {"chord 180 3 0 up"}, {}},
        {"two flags: a sixteenth", [](CLocStem& s) { s.flagCount = 2; }, {"chord 180 6 0 up"}, {}},
        {"two lines left, one right at the top: code 6, hook left",
         [](CLocStem& s) {
             s.endRecords[0].leftCount = 2;
             s.endRecords[0].rightCount = 1;
             s.flagCount = 1;
         },
         {"chord 180 6 0 up", "hook 0"}, {}},
        {"one line right: an eighth, hook right",
         [](CLocStem& s) { s.endRecords[0].rightCount = 1; }, {"chord 180 5 0 up", "hook 1"}, {}},
        {"equal lines: no hook",
         [](CLocStem& s) {
             s.endRecords[0].leftCount = 1;
             s.endRecords[0].rightCount = 1;
         },
         {"chord 180 5 0 up"}, {"hook"}},
        {"lines at the other end are not read", [](CLocStem& s) { s.endRecords[1].leftCount = 3; },
         {"chord 180 4 0 up"}, {"hook"}},
        {"dots and a stem down",
         [](CLocStem& s) {
             s.dots = 2;
             s.direction = 1;
         },
         {"chord 180 4 2 down"}, {}},
        {"both staccato bits: below", [](CLocStem& s) { s.flags = kProbeStaccatoAbove | kProbeStaccatoBelow; },
         {"marks 1 0 0 0 0"}, {}},
        {"accent above, strong accent below, tenuto above",
         [](CLocStem& s) { s.flags = kProbeAccentAbove | kProbeStrongAccentBelow | kProbeTenutoAbove; },
         {"marks 0 -1 1 -1 0"}, {}},
        {"up-bow", [](CLocStem& s) { s.flags = kProbeUpBow; }, {"marks 0 0 0 0 254"}, {}},
        {"both bowings: the down-bow", [](CLocStem& s) { s.flags = kProbeUpBow | kProbeDownBow; },
         {"marks 0 0 0 0 255"}, {}},
        {"two tremolo strokes: a quarter that carries them",
         [](CLocStem& s) { s.tremoloStrokes = 2; }, {"chord 180 4 0 up", "marks 0 0 0 0 0 tremolo 2"}, {}},
    };
    for (const TCase& c : cases) {
        CLocStem stem = StemUp({130});
        c.set(stem);
        const std::vector<std::string> log = Exported(stem);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Has(log, line)) << c.name << ": " << line << "\n" << Lines(log);
        for (const std::string& prefix : c.absent)
            for (const std::string& line : log)
                EXPECT_NE(line.rfind(prefix, 0), 0u) << c.name << ": " << line;
    }
}

TEST(StemExport, FermataAboveThenBelow)
{
    CLocStem stem = StemUp({130});
    stem.flags = kProbeFermataAbove | kProbeFermataBelow | kProbeStaccatoBelow;
    const std::vector<std::string> log = Exported(stem);
    const auto above = std::find(log.begin(), log.end(), "stem fermata -1");
    const auto below = std::find(log.begin(), log.end(), "stem fermata 1");
    ASSERT_NE(above, log.end()) << Lines(log);
    ASSERT_NE(below, log.end()) << Lines(log);
    EXPECT_LT(above, below);
}

// A record built from head candidates (no stroke of its own) is a whole note at one column left of its heads.
TEST(StemExport, StemFromCandidatesIsAWholeNote)
{
    CLocStem stem;
    stem.Init(nullptr);
    stem.AddNote(131, {300, 150, 324, 170});
    const std::vector<std::string> log = Exported(stem);
    EXPECT_TRUE(Has(log, "chord 299 2 0 up")) << Lines(log);
    EXPECT_TRUE(Has(log, "note 131 255 0 300,150,324,170")) << Lines(log);
}

// A chord on a stem up: notes highest first with their accidental codes unchanged (none: 255, which the builder
// stores as none), heads widened to reach the stem, and the stem's length from the highest head's middle to the
// stem's top. A stem down measures from the lowest head's middle to its bottom.
TEST(StemExport, NotesAndStemLength)
{
    CLocStem up = StemUp({128, 132, 135});
    up.GetNoteSlot(0).accidental = kAccidentalSharp;
    up.GetNoteSlot(1).accidental = kAccidentalDoubleFlat;
    up.GetNoteSlot(2).staffShift = -1;
    // A head right of the stem.
    up.GetNoteSlot(1).leftSide = 0;
    up.GetNoteSlot(1).head = {203, 170, 223, 190};
    std::vector<std::string> log = Exported(up);
    const std::vector<std::string> expected{
        "chord 180 4 0 up",
        "marks 0 0 0 0 0",
        "note 135 255 -1 180,140,203,160",
        "note 132 48 0 200,170,223,190",
        "note 128 128 0 180,210,203,230",
        "length up 200,100,203,150",
    };
    EXPECT_EQ(log, expected);

    CLocStem down = StemUp({128, 132});
    down.direction = 1;
    down.stemLine = {200, 170, 203, 400};
    log = Exported(down, 1);
    EXPECT_TRUE(Has(log, "note 132 255 1 180,170,203,190")) << Lines(log);
    EXPECT_TRUE(Has(log, "note 128 255 1 180,210,203,230")) << Lines(log);
    EXPECT_TRUE(Has(log, "length down 200,220,203,400")) << Lines(log);
}

// A chord whose x lies in no measure, and a stroke without heads: nothing is made, 0, and the stem stays to be
// exported.
TEST(StemExport, ChordInNoMeasureOrWithoutHeadsStaysUnexported)
{
    for (bool heads : {true, false}) {
        CLocStem stem = heads ? StemUp({130}) : StemUp({});
        std::vector<std::string> log;
        recogtest::CRecordingPageBuilder builder(log);
        if (heads)
            builder.measuresLeft = 190;
        EXPECT_EQ(stem.Export(builder, 0, 0, 0, nullptr), 0) << heads;
        EXPECT_EQ(stem.exported, 0) << heads;
        EXPECT_TRUE(log.empty()) << Lines(log);
    }
}

// The set's export of the stems: every stave the builder has, in table order, skipping the stems exported already
// and the staves the builder lacks.
TEST(StemExport, ExportStemsSkipsExportedStemsAndMissingStaves)
{
    CLocContext set(nullptr, nullptr, nullptr);
    for (int k = 0; k < 2; ++k) {
        CLocStemTable& table = set.GetStave(k);
        for (int j = 0; j < 2; ++j) {
            CLocStem stem = StemUp({130 + j + 3 * k});
            stem.LinkToSet(&set);
            stem.exported = j == 1 && k == 0 ? 1 : 0;
            table.InsertAt(j, stem);
        }
    }
    std::vector<std::string> log;
    recogtest::CRecordingPageBuilder builder(log, 1);
    set.ExportStems(builder, 0);
    std::vector<std::string> notes;
    for (const std::string& line : log)
        if (line.rfind("note", 0) == 0 || line.rfind("seek", 0) == 0)
            notes.push_back(line.substr(0, line.find(' ', 5)));
    EXPECT_EQ(notes, (std::vector<std::string>{"seek 0", "note 130", "seek 0"})) << Lines(log);
    EXPECT_EQ(set.GetStave(0).GetAt(0).exported, 1);
    EXPECT_EQ(set.GetStave(1).GetAt(0).exported, 0);
}

// A tenuto meeting the rectangle lengthened by a tenth of the stave height is dropped, below first; one farther
// away stays.
TEST(StemExport, ClearAttachmentFlags)
{
    auto page = stemtest::Build(stemtest::OneStave(300));
    const int reach = (page->measures.GetStaveHeight() + 5) / 10;
    CLocStem stem = StemUp({130});
    stem.flags = kProbeTenutoAbove | kProbeTenutoBelow | kProbeStaccatoBelow;
    stem.markRects[8] = {180, 60, 200, 64};
    stem.markRects[9] = {180, 320, 200, 324};
    const TLocRect ledger{170, 324 + reach, 210, 330 + reach};
    EXPECT_FALSE(stem.ClearAttachmentFlags(ledger, page->measures));
    EXPECT_EQ(stem.flags & kProbeTenutoBelow, kProbeTenutoBelow);
    const TLocRect nearer{170, 323 + reach, 210, 330 + reach};
    EXPECT_TRUE(stem.ClearAttachmentFlags(nearer, page->measures));
    EXPECT_EQ(stem.flags, kProbeTenutoAbove | kProbeStaccatoBelow);
    EXPECT_TRUE(stem.ClearAttachmentFlags({0, 0, 1000, 1000}, page->measures));
    EXPECT_EQ(stem.flags, kProbeStaccatoBelow);
    EXPECT_FALSE(stem.ClearAttachmentFlags({0, 0, 1000, 1000}, page->measures));
}

// ---- marks drawn beside chords ----

constexpr char32_t kHead = 0xE0A4;
constexpr char32_t kAccent = 0xE4A0, kStaccatoBelow = 0xE4A3, kTenutoBelow = 0xE4A5, kMarcatoAbove = 0xE4AC,
                   kFermata = 0xE4C0, kDownBow = 0xE610, kUpBow = 0xE612;

struct TMarkedChord {
    const char* name;
    bool up;        // stem up: the head below the stave, the mark below it; else above both
    char32_t mark;  // 0 none
    int flags;      // with bowings on
};

// The chords across one stave, each head off the stave (a stem down's head above, a stem up's below) with its mark
// beyond it; the flags the stem's probes find, with or without the run's bowings.
std::vector<int> FindMarks(const std::vector<TMarkedChord>& chords, bool bowings)
{
    CPageMaker maker = stemtest::OneStave(300);
    const double sp = maker.Stave(0).interline;
    const double width = maker.GlyphBox(0, 0, 0, kHead).right - maker.GlyphBox(0, 0, 0, kHead).left;
    for (std::size_t k = 0; k < chords.size(); ++k) {
        const TMarkedChord& c = chords[k];
        TChordSpec spec;
        spec.x = maker.Stave(0).left + (4 + 5 * static_cast<double>(k)) * sp;
        spec.stem = c.up ? 1 : -1;
        const int step = c.up ? 11 : -3;
        spec.heads.push_back({step, c.up, EHeadKind::kFilled, 0});
        maker.AddChord(spec);
        if (c.mark == 0)
            continue;
        // A left head ends at the stem's right edge, a right head starts at its left edge.
        const double centre = c.up ? spec.x + 0.12 * sp - width / 2 : spec.x + width / 2;
        const double headTop = maker.Stave(0).top + step * sp / 2 - sp / 2;
        if (c.up)
            maker.AddMark(0, centre, headTop + sp + 0.35 * sp, false, c.mark);
        else
            maker.AddMark(0, centre, headTop - 0.4 * sp, true, c.mark);
    }
    TRecogOptions options;
    options.bowings = bowings;
    auto page = stemtest::Build(maker, options);
    std::vector<int> flags;
    for (std::size_t k = 0; k < chords.size(); ++k) {
        CLocStem stem = page->StemOf(static_cast<int>(k));
        stem.FindStemEnds(page->measures);
        stem.AttachTracedEnds();
        EXPECT_EQ(stem.FindNoteHeads(page->measures), 1) << chords[k].name;
        const bool any = stem.FindArticulations(page->measures);
        EXPECT_EQ(any, stem.flags != 0) << chords[k].name;
        for (int bit = 0; bit < CLocStem::kMarkKinds; ++bit)
            EXPECT_EQ(stem.markRects[static_cast<std::size_t>(bit)].IsEmpty(), (stem.flags & (1 << bit)) == 0)
                << chords[k].name << " bit " << bit;
        flags.push_back(stem.flags);
    }
    return flags;
}

TEST(StemArticulations, MarksDrawnBesideChords)
{
    const std::vector<TMarkedChord> chords{
        {"bare, stem up", true, 0, 0},
        {"bare, stem down", false, 0, 0},
        {"staccato below", true, kStaccatoBelow, kProbeStaccatoBelow},
        {"accent above", false, kAccent, kProbeAccentAbove},
        {"tenuto below", true, kTenutoBelow, kProbeTenutoBelow},
        {"strong accent above", false, kMarcatoAbove, kProbeStrongAccentAbove},
        {"fermata above", false, kFermata, kProbeFermataAbove},
        {"down-bow", false, kDownBow, kProbeDownBow},
        {"up-bow", false, kUpBow, kProbeUpBow},
    };
    for (bool bowings : {true, false}) {
        const std::vector<int> flags = FindMarks(chords, bowings);
        ASSERT_EQ(flags.size(), chords.size());
        for (std::size_t k = 0; k < chords.size(); ++k) {
            const int bowing = kProbeUpBow | kProbeDownBow;
            const int expected = bowings ? chords[k].flags : chords[k].flags & ~bowing;
            EXPECT_EQ(flags[k], expected) << chords[k].name << (bowings ? " with bowings" : " without bowings");
        }
    }
}

}  // namespace
