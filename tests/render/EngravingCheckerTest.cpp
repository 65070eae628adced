// The engraving checker finds what a musician sees at once: a table of hand-made collisions, each planted into a
// small clean score, is found with the kinds of both objects, while the clean score (with a chord of seconds
// carrying accidentals, stem up and stem down) shows none; and the generated scores of the test support, saved
// and read back, draw without a collision, as do the acceptance scores of recognition (no beam on a head).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <sstream>
#include <tuple>

#include "notation/ClefChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/HairpinChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/LyricEntry.h"
#include "notation/SlurChunkData.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TextChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/EnfStream.h"
#include "shell/Parlivento4Doc.h"
#include "tests/notation/MarkFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/EngravingChecker.h"
#include "tests/support/ScoreDrawing.h"
#include "tests/support/ScoreGenerator.h"

namespace {

using testsupport::CEngravingChecker;
using testsupport::EInk;
using testsupport::TCollision;

constexpr std::int32_t kBottomLine = 32768;
constexpr std::uint8_t kSharp = 128;
constexpr std::uint8_t kFlat = 32;
constexpr std::uint8_t kNatural = 8;
// Where a staff's first line of syllables stands: this many steps under its bottom line.
constexpr std::int32_t kLyricStepsBelow = 8;

std::string Listed(const std::vector<TCollision>& collisions)
{
    std::ostringstream out;
    for (const TCollision& collision : collisions)
        out << "\n  " << collision.Describe();
    return out.str();
}

bool Has(const std::vector<TCollision>& collisions, EInk a, EInk b)
{
    for (const TCollision& collision : collisions) {
        if ((collision.first.kind == a && collision.second.kind == b) ||
            (collision.first.kind == b && collision.second.kind == a))
            return true;
    }
    return false;
}

// A staff of three measures in 4/4 under a treble clef and a key of two sharps: in the first measure a chord of
// seconds with a sharp, a flat and a natural, stem up; in the second the same chord stem down and a quarter rest;
// in the third a chord of a third and a fifth with a flat.
class EngravingScore : public rendertest::PainterTest {
public:
    void SetUp() override
    {
        PainterTest::SetUp();
        MakeScore();
    }

    // The score, made afresh.
    void MakeScore()
    {
        doc = std::make_unique<notationtest::MarkDocument>(3);
        for (int k = 0; k < 3; ++k)
            doc->Grid().GetSystem(k)->SetWidth(9000);
        doc->Grid().NewTimeSignature(doc->NewId(), doc->Grid().GetSystem(0))->SetValues(4, 4, false);
        doc->Grid().LinkTimeSignatures();
        doc->AddClef(0, 0, CClefChunk::kTreble);
        doc->AddKey(0, 2, 0);
        up = doc->AddQuarterChord(0, 2000, {kBottomLine + 2, kBottomLine + 3, kBottomLine + 4});
        up->GetNote(0)->SetAccidental(kSharp);
        up->GetNote(1)->SetAccidental(kFlat);
        up->GetNote(2)->SetAccidental(kNatural);
        down = doc->AddQuarterChord(1, 2000, {kBottomLine + 6, kBottomLine + 7, kBottomLine + 8});
        down->SetStoredLength(-1792);
        down->GetNote(0)->SetAccidental(kFlat);
        down->GetNote(2)->SetAccidental(kSharp);
        rest = doc->AddQuarterRest(1, 5000);
        third = doc->AddQuarterChord(2, 2000, {kBottomLine + 1, kBottomLine + 3, kBottomLine + 5});
        third->GetNote(1)->SetAccidental(kFlat);
        doc->part->RenumberMeasures();
        painter.SetTextStyleTable(&doc->Score().GetTextStyles());
    }

    std::vector<TCollision> Check()
    {
        CEngravingChecker checker(painter);
        return checker.Check(*doc->part);
    }

    std::unique_ptr<notationtest::MarkDocument> doc;
    CStemChunk* up = nullptr;
    CStemChunk* down = nullptr;
    CRestChunk* rest = nullptr;
    CStemChunk* third = nullptr;
};

TEST_F(EngravingScore, AChordOfSecondsWithAccidentalsIsClean)
{
    // The heads of the seconds alternate sides of the stem, from the stem's base.
    EXPECT_TRUE(up->GetNote(0)->IsLeftColumn());
    EXPECT_FALSE(up->GetNote(1)->IsLeftColumn());
    EXPECT_TRUE(up->GetNote(2)->IsLeftColumn());
    EXPECT_FALSE(down->GetNote(2)->IsLeftColumn());
    EXPECT_TRUE(down->GetNote(1)->IsLeftColumn());
    EXPECT_FALSE(down->GetNote(0)->IsLeftColumn());
    const auto collisions = Check();
    EXPECT_TRUE(collisions.empty()) << Listed(collisions);
}

// A slur placed over (or under) its chords arches clear of the stems between its ends, however high (or low) the
// chord between them stands.
TEST_F(EngravingScore, ASlurPlacedOverItsChordsClearsTheStemsBetween)
{
    struct TCase {
        std::int32_t middle;  // the step of the chord between the slur's ends
        bool below;
    };
    for (const TCase c : {TCase{4, false}, TCase{10, false}, TCase{14, false}, TCase{-6, true}}) {
        SCOPED_TRACE(testing::Message() << "middle chord at step " << c.middle << (c.below ? ", below" : ", above"));
        MakeScore();
        doc->AddQuarterChord(1, 7000, {kBottomLine + c.middle});
        // As the slur tool makes it over a band of chords.
        doc->Transaction().Begin(44000);
        CSlurChunkData* slur = CreateSlurData(doc->Transaction(), &doc->At(0), 1900, &doc->At(2), 2100);
        ASSERT_NE(slur, nullptr);
        EXPECT_EQ(slur->SetDirection(doc->Transaction(), c.below), 1);
        doc->Transaction().End();
        CEngravingChecker checker(painter);
        const auto ink = checker.CollectInk(*doc->part);
        ASSERT_TRUE(std::any_of(ink.begin(), ink.end(), [](const auto& p) { return p.kind == EInk::kSlur; }));
        const auto collisions = CEngravingChecker::FindCollisions(ink);
        EXPECT_TRUE(collisions.empty()) << Listed(collisions);
    }
}

// A hyphen stands in the gap between the syllables it joins as they are drawn: between long syllables set close
// there is no room and it is left out; between syllables far apart it is drawn clear of both.
TEST_F(EngravingScore, AHyphenKeepsOutOfTheSyllablesItJoins)
{
    struct TCase {
        const char* name;
        const char* first;
        const char* second;
        std::int32_t next;  // position of the second syllable's event in the first measure
        bool drawn;
    };
    const TCase cases[] = {
        {"syllables set close", "Wonder", "ful", 9000, false},
        {"syllables far apart", "la", "long", 20000, true},
    };
    for (const TCase& c : cases) {
        MakeScore();
        up->GetOwnerEvent()->SetLyric(CLyricEntry(c.first, '-', 0), 0);
        const CStemChunk* second = doc->AddQuarterChord(0, c.next, {kBottomLine + 2});
        second->GetOwnerEvent()->SetLyric(CLyricEntry(c.second, ' ', 0), 0);
        CEngravingChecker checker(painter);
        const auto ink = checker.CollectInk(*doc->part);
        QRect left;
        QRect right;
        std::vector<QRect> hyphens;
        for (const auto& piece : ink) {
            if (piece.kind == EInk::kLyric)
                (piece.owner == up->GetOwnerEvent() ? left : right) = piece.box;
            else if (piece.kind == EInk::kLyricLine)
                hyphens.push_back(piece.box);
        }
        ASSERT_FALSE(left.isEmpty()) << c.name;
        ASSERT_FALSE(right.isEmpty()) << c.name;
        EXPECT_EQ(hyphens.size(), c.drawn ? 1u : 0u) << c.name;
        for (const QRect& hyphen : hyphens) {
            EXPECT_GT(hyphen.left(), left.right()) << c.name;
            EXPECT_LT(hyphen.right(), right.left()) << c.name;
        }
        const auto collisions = CEngravingChecker::FindCollisions(ink);
        EXPECT_TRUE(collisions.empty()) << c.name << ':' << Listed(collisions);
    }
}

TEST_F(EngravingScore, EveryObjectIsInkedAndPlaced)
{
    CEngravingChecker checker(painter);
    const auto ink = checker.CollectInk(*doc->part);
    int heads = 0;
    int accidentals = 0;
    int stems = 0;
    bool clef = false;
    bool time = false;
    bool restInk = false;
    for (const auto& piece : ink) {
        heads += piece.kind == EInk::kHead ? 1 : 0;
        accidentals += piece.kind == EInk::kAccidental ? 1 : 0;
        stems += piece.kind == EInk::kStem ? 1 : 0;
        clef = clef || piece.kind == EInk::kClef;
        time = time || piece.kind == EInk::kTimeSignature;
        restInk = restInk || piece.kind == EInk::kRest;
        EXPECT_EQ(piece.page, 0);
        EXPECT_EQ(piece.staff, 0);
        EXPECT_GT(piece.spacing, 10) << "a staff space at 600 dots per inch is more than 10 dots";
        if (piece.kind == EInk::kRest) {
            EXPECT_EQ(piece.measure, 1);
        }
        if (piece.kind == EInk::kHead && piece.chord == third) {
            EXPECT_EQ(piece.measure, 2);
        }
    }
    EXPECT_EQ(heads, 9);
    EXPECT_EQ(accidentals, 6);
    EXPECT_EQ(stems, 3);
    EXPECT_TRUE(clef);
    EXPECT_TRUE(time);
    EXPECT_TRUE(restInk);
}

// One planted collision: what is changed after the score was laid out, and the kinds of the two objects the
// checker must name.
struct TPlanted {
    const char* name;
    std::function<void(EngravingScore&)> plant;
    EInk first;
    EInk second;
};

class PlantedCollision : public EngravingScore, public ::testing::WithParamInterface<TPlanted> {};

TEST_P(PlantedCollision, IsFoundWithBothObjects)
{
    ASSERT_TRUE(Check().empty()) << "the clean score";
    GetParam().plant(*this);
    const auto collisions = Check();
    EXPECT_TRUE(Has(collisions, GetParam().first, GetParam().second))
        << GetParam().name << ": " << testsupport::InkName(GetParam().first) << " with "
        << testsupport::InkName(GetParam().second) << " not found among:" << Listed(collisions);
}

const TPlanted kPlanted[] = {
    {"an accidental on its own head",
     [](EngravingScore& s) { s.third->GetNote(1)->SetAccidentalOffset(s.third->GetNote(1)->GetColumnOffset() + 2); },
     EInk::kAccidental, EInk::kHead},
    {"an accidental right of its note",
     [](EngravingScore& s) { s.third->GetNote(1)->SetAccidentalOffset(s.third->GetNote(1)->GetColumnOffset() + 5); },
     EInk::kAccidental, EInk::kHead},
    {"an accidental on the stem of another chord",
     [](EngravingScore& s) {
         // A second voice two heads to the right whose sharp reaches back over the first voice's stem.
         auto* other = new CStemChunk(s.doc->NewId(), 4, 0);
         s.third->GetOwnerEvent()->AddVoiceChunk(other, 1);
         other->AddNote(s.doc->NewId(), kStaffPartOwn | (kBottomLine + 11));
         other->GetNote(0)->SetAccidental(kSharp);
         s.third->SetXOffset(0);
         other->SetXOffset(8);
         other->GetNote(0)->SetAccidentalOffset(6);
     },
     EInk::kAccidental, EInk::kStem},
    {"an accidental on a rest",
     [](EngravingScore& s) {
         auto* other = new CStemChunk(s.doc->NewId(), 4, 0);
         s.rest->GetOwnerEvent()->AddVoiceChunk(other, 1);
         other->AddNote(s.doc->NewId(), kStaffPartOwn | (kBottomLine + 4));
         other->GetNote(0)->SetAccidental(kSharp);
         s.rest->SetXOffset(0);
         other->SetXOffset(8);
         other->GetNote(0)->SetAccidentalOffset(4);
     },
     EInk::kAccidental, EInk::kRest},
    {"an accidental on the barline",
     [](EngravingScore& s) {
         // The chord at the end of its measure (on the barline) with its flat reaching right over the barline.
         s.down->GetOwnerEvent()->SetPosition(CMeasureChunk::kMeasureWidth);
         s.down->GetNote(0)->SetAccidentalOffset(1);
     },
     EInk::kAccidental, EInk::kBarline},
    {"two heads of a second on one side",
     [](EngravingScore& s) { s.up->GetNote(1)->SetLeftColumn(true); },
     EInk::kHead, EInk::kHead},
    {"a clef change on a note",
     [](EngravingScore& s) { s.doc->AddClef(2, 2000, CClefChunk::kBass); },
     EInk::kClef, EInk::kHead},
    {"a time signature on the first note after it",
     [](EngravingScore& s) {
         s.doc->Grid().NewTimeSignature(s.doc->NewId(), s.doc->Grid().GetSystem(2))->SetValues(3, 4, false);
         s.doc->Grid().LinkTimeSignatures();
         s.third->SetXOffset(-16);
     },
     EInk::kTimeSignature, EInk::kHead},
    {"a rest on the barline",
     [](EngravingScore& s) { s.rest->GetOwnerEvent()->SetPosition(CMeasureChunk::kMeasureWidth); },
     EInk::kRest, EInk::kBarline},
    {"a text on a text",
     [](EngravingScore& s) {
         for (int n = 0; n < 2; ++n) {
             auto* text = new CTextChunk(s.doc->NewId());
             text->SetPosition(4000);
             text->SetWord(CTextChunk::kDefaultWord);
             text->SetLines(CTextLines("Allegro", 0));
             s.doc->At(1).AddChunk(text);
         }
     },
     EInk::kText, EInk::kText},
    {"a text on the time signature",
     [](EngravingScore& s) {
         // A position before the measure's content start reaches back into the begin area.
         auto* text = new CTextChunk(s.doc->NewId());
         text->SetPosition(-6000);
         text->SetWord(static_cast<std::uint32_t>(kStaffPartOwn | (kBottomLine + 6)) << 8);
         text->SetLines(CTextLines("Violin", 0));
         s.doc->At(0).AddChunk(text);
     },
     EInk::kText, EInk::kTimeSignature},
    {"a syllable on the syllable next to it",
     [](EngravingScore& s) {
         s.up->GetOwnerEvent()->SetLyric(CLyricEntry("Wonderfullylongsyllable", ' ', 0), 0);
         s.doc->AddQuarterChord(0, 4000, {kBottomLine + 2})
             ->GetOwnerEvent()
             ->SetLyric(CLyricEntry("Anotherlongsyllable", ' ', 0), 0);
     },
     EInk::kLyric, EInk::kLyric},
    // The hyphen between two syllables keeps out of them (or is left out), so a run of hyphens written as a
    // syllable of its own stands in for one drawn over its neighbour.
    {"hyphens on the syllable before them",
     [](EngravingScore& s) {
         s.up->GetOwnerEvent()->SetLyric(CLyricEntry("Wonderfullylong", ' ', 0), 0);
         s.doc->AddQuarterChord(0, 4000, {kBottomLine + 2})
             ->GetOwnerEvent()
             ->SetLyric(CLyricEntry("----------", ' ', 0), 0);
     },
     EInk::kLyricLine, EInk::kLyric},
    {"a hairpin through the heads",
     [](EngravingScore& s) {
         auto* wedge = s.doc->AddMark(std::make_unique<CHairpinChunkData>(s.doc->NewId(), CDynamicsChunkData::kCrescendo),
                                      0, 1000, 0, 9000);
         wedge->SetBasePitch(static_cast<std::int32_t>(kStaffPartOwn | (kBottomLine + 3)) << 8);
     },
     EInk::kHairpin, EInk::kHead},
    {"a trill through the heads",
     [](EngravingScore& s) {
         auto* trill = s.doc->AddMark(std::make_unique<CTrillChunkData>(s.doc->NewId()), 0, 1000, 0, 9000);
         trill->SetBasePitch(static_cast<std::int32_t>(kStaffPartOwn | (kBottomLine + 3)) << 8);
     },
     EInk::kTrill, EInk::kHead},
    {"a tempo mark on the heads",
     [](EngravingScore& s) {
         auto* mark = new CTempoMarkChunk(s.doc->NewId());
         mark->SetPosition(1500);
         mark->SetTempo(4, 0, 96, true);
         mark->SetWord(static_cast<std::uint32_t>(kStaffPartOwn | (kBottomLine + 2)) << 8);
         s.doc->At(0).AddChunk(mark);
     },
     EInk::kTempo, EInk::kHead},
    {"a slur through the stem of a chord added under it",
     [](EngravingScore& s) {
         // Placed over its first and last chords, then a high chord comes between them whose stem reaches through.
         auto* slur = s.doc->AddMark(std::make_unique<CSlurChunkData>(s.doc->NewId()), 0, 1900, 2, 2100);
         slur->SetDirection(s.doc->Transaction(), false);
         s.doc->AddQuarterChord(1, 7000, {kBottomLine + 10});
         slur->BuildSegments(&s.doc->Score().GetIdCounter());
     },
     EInk::kSlur, EInk::kStem},
    {"a dynamic on a syllable",
     [](EngravingScore& s) {
         s.up->GetOwnerEvent()->SetLyric(CLyricEntry("Gloria", ' ', 0), 0);
         auto* dynamic = new CDynaSymbolChunk(s.doc->NewId(), 7);
         dynamic->SetPosition(2000);
         dynamic->SetWord(static_cast<std::uint32_t>(kStaffPartOwn | (kBottomLine - kLyricStepsBelow)) << 8);
         s.doc->At(0).AddChunk(dynamic);
     },
     EInk::kDynamic, EInk::kLyric},
};

INSTANTIATE_TEST_SUITE_P(Table, PlantedCollision, ::testing::ValuesIn(kPlanted),
                         [](const ::testing::TestParamInfo<TPlanted>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// The generated scores of the test support, saved and read back, draw without a collision.
class GeneratedEngraving : public rendertest::PainterTest {};

TEST_F(GeneratedEngraving, GeneratedScoresHaveNoCollision)
{
    for (int staves : {1, 3}) {
        CParlivento4Doc made;
        made.SetScore(std::make_unique<CScore>());
        testsupport::ScoreGeneratorOptions options;
        options.staves = staves;
        options.columns = 24;
        // Columns store their widths; the first column of a row also holds the row's clefs and signatures, so
        // the columns are made wide enough for four events after them.
        options.columnWidth = 11000;
        testsupport::GenerateScore(*made.GetScore(), options);
        CEnfWriter writer;
        made.GetScore()->SaveEnf(writer, false);
        CParlivento4Doc loaded;
        loaded.SetScore(std::make_unique<CScore>());
        CEnfReader reader(writer, &loaded);
        ASSERT_TRUE(loaded.GetScore()->LoadEnf(&loaded, reader));
        for (CParlivento4Doc* document : {&made, &loaded}) {
            painter.SetTextStyleTable(&document->GetScore()->GetTextStyles());
            painter.SetTextStyles(document->GetScore()->GetDocumentSettings());
            CEngravingChecker checker(painter);
            auto collisions = checker.Check(*document->GetScore()->GetPart(0));
            EXPECT_TRUE(collisions.empty()) << staves << " staves, " << (document == &made ? "made" : "read back")
                                            << ':' << Listed(collisions);
        }
    }
}

// The acceptance pages' scores of recognition: no beam, full or partial, stands on a head of the chords it joins.
TEST_F(GeneratedEngraving, RecognitionScoresKeepBeamsOffTheHeads)
{
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        CScore score;
        testsupport::GenerateRecognitionScore(score, {.seed = seed});
        painter.SetTextStyleTable(&score.GetTextStyles());
        painter.SetTextStyles(score.GetDocumentSettings());
        CEngravingChecker checker(painter);
        std::vector<TCollision> beams;
        for (const TCollision& collision : checker.Check(*score.GetPart(0)))
            if (collision.first.kind == EInk::kBeam || collision.second.kind == EInk::kBeam)
                beams.push_back(collision);
        EXPECT_TRUE(beams.empty()) << "seed " << seed << ':' << Listed(beams);
    }
}

}  // namespace

namespace {

// Two staves of two measures: two lines of lyrics under the upper staff and a crescendo high over the lower one.
// Laid out by their stored spaces alone the hairpin would stand in the syllables; the rows take the room their
// content needs, and the stored spaces (and so the saved file) stay as they were.
class TwoStaffRoom : public rendertest::PainterTest {};

TEST_F(TwoStaffRoom, LyricsAboveAndAHairpinBelowDoNotMeet)
{
    notationtest::NotationDocument doc(2, 2);
    for (int k = 0; k < 2; ++k)
        doc.Grid().GetSystem(k)->SetWidth(9000);
    doc.AddClef(0, 0, CClefChunk::kTreble, 0);
    doc.AddClef(0, 0, CClefChunk::kTreble, 1);
    for (int column = 0; column < 2; ++column) {
        for (std::int32_t position : {2000, 12000, 22000}) {
            CStemChunk* chord = doc.AddQuarterChord(column, position, {kBottomLine + 4});
            chord->GetOwnerEvent()->SetLyric(CLyricEntry("la", ' ', 0), 0);
            chord->GetOwnerEvent()->SetLyric(CLyricEntry("lo", ' ', 0), 1);
        }
    }
    auto* wedge = new CHairpinChunkData(doc.NewId(), CDynamicsChunkData::kCrescendo);
    wedge->SetStaff(doc.Grid().GetStaff(1));
    // Four spaces over the top line of the lower staff.
    wedge->SetBasePitch(static_cast<std::int32_t>(kStaffPartOwn | (kBottomLine + 16)) << 8);
    for (auto [tag, column, position] : {std::tuple{wedge->GetBeginTag(), 0, 1000}, {wedge->GetEndTag(), 1, 30000}}) {
        auto* marker = new CLongChunkEnd(tag, doc.NewId());
        marker->SetPosition(position);
        doc.At(column, 1).AddChunk(marker);
        ASSERT_TRUE(wedge->AttachEnd(marker));
    }
    wedge->BuildSegments(&doc.Score().GetIdCounter());
    doc.part->RenumberMeasures();

    auto saved = [&doc] {
        CEnfWriter writer;
        doc.Score().SaveEnf(writer, false);
        return std::vector<std::uint8_t>(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
    };
    const auto before = saved();
    painter.SetTextStyleTable(&doc.Score().GetTextStyles());
    CEngravingChecker checker(painter);
    const auto collisions = checker.Check(*doc.part);
    EXPECT_TRUE(collisions.empty()) << Listed(collisions);

    // The rows grew beyond the stored spaces, which the measures keep.
    const CPageSystem& row = *doc.part->GetPage(0)->GetRow(0);
    ASSERT_EQ(row.GetStaffCount(), 2);
    EXPECT_GT(row.GetStaff(0)->GetSpaceBelow(), doc.At(0, 0).GetParam(CMeasure::kSpaceBelow));
    EXPECT_GT(row.GetStaff(1)->GetSpaceAbove(), doc.At(0, 1).GetParam(CMeasure::kSpaceAbove));
    EXPECT_EQ(row.GetStaff(0)->GetSpaceAbove(), doc.At(0, 0).GetParam(CMeasure::kSpaceAbove));
    EXPECT_EQ(saved(), before);
}

}  // namespace
