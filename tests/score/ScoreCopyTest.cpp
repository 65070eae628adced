// In-memory copies of a score (clones for a new document, selection copies, settings copies) and round trips of
// generated scores that hold every kind of notation object there is.

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "notation/DynaSymbolChunk.h"
#include "score/Score.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/EveryKindExtra.h"
#include "tests/support/ScoreGenerator.h"

namespace {

using namespace scoretest;
using ByteVector = std::vector<std::uint8_t>;

ByteVector Saved(CScore& score)
{
    CEnfWriter writer;
    score.SaveEnf(writer, false);
    return {writer.GetBuffer(), writer.GetBuffer() + writer.GetLength()};
}

// The tags of the records of a saved score, in file order.
std::vector<std::string> Tags(const ByteVector& bytes)
{
    std::vector<std::string> tags;
    for (std::size_t at = 6; at + 10 <= bytes.size();) {
        tags.emplace_back(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
        at += (std::size_t(bytes[at + 4]) << 8) | bytes[at + 5];
    }
    return tags;
}

// Loads saved bytes into the score of a new document.
bool Reload(const ByteVector& bytes, CModelDocument& document)
{
    CEnfWriter image;
    for (std::uint8_t byte : bytes)
        image.WriteU8(byte);
    document.SetScore(std::make_unique<CScore>());
    CEnfReader reader(image, &document);
    std::string error;
    const bool ok = reader.ReadFileHeader() && document.GetScore()->ReadRecords(reader, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

std::set<std::uint32_t> Ids(CScore& score)
{
    CScoreObjectList all;
    score.Collect(all);
    std::set<std::uint32_t> ids;
    for (const CScoreObject* object : all)
        ids.insert(object->GetId());
    EXPECT_EQ(ids.size(), all.size()) << "no id twice";
    return ids;
}

// Two parts, the second current, with the score-wide values a clone takes along.
struct Source : ScoreDocument {
    Source() : ScoreDocument(2, 3)
    {
        part->SetName("First");
        second = AddPart(3, 2);
        second->SetName("Second");
        Score().SetCurrentPart(second);
        Score().SetTitle("Title");
        Score().SetComposer("Composer");
        Score().SetDefaultTempo(8, 1, 90);
        Score().SetParam(0, true);
        Score().GetTextStyles().AddRecognitionStyle(17, true);
    }
    CPart* second = nullptr;
};

TEST(ScoreCopy, AWholeCloneKeepsThePartsTheCurrentPartAndTheScoreValues)
{
    Source source;
    CModelDocument target;
    std::unique_ptr<CScore> clone = source.Score().Clone(&target, nullptr);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetPartCount(), 2);
    EXPECT_EQ(clone->GetCurrentPart(), clone->GetPart(1));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Shoot(*clone->GetPart(i), false), Shoot(*source.Score().GetPart(i), false));
        EXPECT_TRUE(Shoot(*clone->GetPart(i)).whole);
        EXPECT_EQ(clone->GetPart(i)->GetScore(), clone.get());
        EXPECT_EQ(clone->GetPart(i)->GetIndex(), i);
    }
    EXPECT_EQ(clone->GetPart(1)->GetName(), "Second");
    EXPECT_FALSE(clone->GetPart(0)->GetPages().empty()) << "every part laid out on its pages";
    EXPECT_EQ(clone->GetAllPages().size(), clone->GetPart(0)->GetPages().size() + clone->GetPart(1)->GetPages().size());
    EXPECT_EQ(clone->GetDocument(), &target);
    EXPECT_EQ(clone->GetTitle(), "Title");
    EXPECT_EQ(clone->GetComposer(), "Composer");
    int beat = 0, dots = 0, rate = 0;
    clone->GetDefaultTempo(beat, dots, rate);
    EXPECT_EQ(std::vector<int>({beat, dots, rate}), std::vector<int>({8, 1, 90}));
    EXPECT_TRUE(clone->GetParam(0));
    EXPECT_EQ(clone->GetTextStyles().FindRecognitionStyle(17, true),
              source.Score().GetTextStyles().FindRecognitionStyle(17, true));
    // One counter numbers the objects of every part of the new document, from 1.
    const std::set<std::uint32_t> ids = Ids(*clone);
    EXPECT_EQ(*ids.begin(), 1u);
    EXPECT_LE(*ids.rbegin(), target.GetObjectIdCounter().load());
    EXPECT_EQ(Tags(Saved(*clone)), Tags(Saved(source.Score())));
}

TEST(ScoreCopy, ASinglePartCloneIsCurrentOnlyWhenItsPartWas)
{
    Source source;
    struct Case {
        int part;
        bool current;
    };
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        CModelDocument target;
        std::unique_ptr<CScore> clone = source.Score().Clone(&target, source.Score().GetPart(c.part));
        ASSERT_NE(clone, nullptr);
        ASSERT_EQ(clone->GetPartCount(), 1);
        EXPECT_EQ(Shoot(*clone->GetPart(0), false), Shoot(*source.Score().GetPart(c.part), false));
        EXPECT_EQ(clone->GetCurrentPart(), c.current ? clone->GetPart(0) : nullptr) << c.part;
        EXPECT_EQ(clone->GetPart(0)->GetId(), 1u) << "the part comes first in type order";
    }
}

TEST(ScoreCopy, TheIdCounterStartsAgainOnlyForANewEmptyDocument)
{
    Source source;
    // The target already holds a score with a part: its ids must stay unique.
    ScoreDocument busy(1, 2);
    const std::uint32_t before = busy.document.GetObjectIdCounter().load();
    ASSERT_GT(before, 0u);
    std::unique_ptr<CScore> clone = source.Score().Clone(&busy.document, source.second);
    ASSERT_NE(clone, nullptr);
    for (std::uint32_t id : Ids(*clone))
        EXPECT_GT(id, before);
    const std::set<std::uint32_t> existing = Ids(busy.Score());
    for (std::uint32_t id : Ids(*clone))
        EXPECT_EQ(existing.count(id), 0u) << id;
    clone->SetDocument(nullptr);
}

TEST(ScoreCopy, ASelectionCopyHoldsTheCopySelectedPartsOnly)
{
    Source source;
    CMeasure& measure = *source.second->GetSystemManager()->GetSystem(1)->GetMeasure(2);
    auto* kept = new CDynaSymbolChunk(source.Score().GetIdCounter().fetch_add(1) + 1, 1);
    kept->SetPosition(100);
    measure.AddChunk(kept);
    auto* left = new CDynaSymbolChunk(source.Score().GetIdCounter().fetch_add(1) + 1, 2);
    left->SetPosition(200);
    measure.AddChunk(left);
    EXPECT_EQ(source.Score().CopySelection()->GetPartCount(), 0) << "nothing selected";

    kept->Select();
    std::unique_ptr<CScore> copy = source.Score().CopySelection();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetPartCount(), 1);
    EXPECT_EQ(copy->GetDocument(), nullptr);
    EXPECT_EQ(Shoot(*copy->GetPart(0), false), Shoot(*source.second, false)) << "the whole grid";
    const CMeasure& copied = *copy->GetPart(0)->GetSystemManager()->GetSystem(1)->GetMeasure(2);
    ASSERT_EQ(copied.GetChunks().size(), 1u) << "only the selected object";
    EXPECT_EQ(copied.GetChunks().front()->GetPosition(), 100);
    EXPECT_EQ(copy->GetCurrentPart(), copy->GetPart(0));
    EXPECT_EQ(source.second->GetScore(), &source.Score()) << "the source is untouched";
}

TEST(ScoreCopy, SettingsCopyThroughTheStream)
{
    CModelDocument from;
    CModelDocument to;
    from.SetOptionInt(8242, 12);
    ASSERT_EQ(to.GetOptionInt(8242), 1);
    EXPECT_TRUE(to.CopySetsFrom(from));
    EXPECT_EQ(to.GetOptionInt(8242), 12);
    EXPECT_EQ(from.GetOptionInt(8242), 12);
}

// A generated score small enough for the sanitizers, with every kind the generator knows.
// The tag and the length of every record of a saved score, in file order: what a save after a load must give
// again, whatever ids the objects carry.
std::vector<std::pair<std::string, std::size_t>> Layout(const ByteVector& bytes)
{
    std::vector<std::pair<std::string, std::size_t>> records;
    for (std::size_t at = 6; at + 10 <= bytes.size();) {
        const std::size_t length = (std::size_t(bytes[at + 4]) << 8) | bytes[at + 5];
        records.emplace_back(std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4),
                             length);
        at += length;
    }
    return records;
}

// Where two record layouts part: the index and both records, or "" when they are the same.
std::string FirstDifference(const std::vector<std::pair<std::string, std::size_t>>& a,
                            const std::vector<std::pair<std::string, std::size_t>>& b)
{
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        auto show = [i](const auto& list) {
            return i < list.size() ? list[i].first + "/" + std::to_string(list[i].second) : std::string("end");
        };
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            return "record " + std::to_string(i) + ": " + show(a) + " against " + show(b);
    }
    return "";
}

// The first record whose bytes differ, or "" when the files are the same.
std::string FirstDifferentRecord(const ByteVector& a, const ByteVector& b)
{
    if (a == b)
        return "";
    std::size_t at = 6;
    for (int i = 0; at + 10 <= a.size() && at + 10 <= b.size(); ++i) {
        const std::size_t la = (std::size_t(a[at + 4]) << 8) | a[at + 5];
        const std::size_t lb = (std::size_t(b[at + 4]) << 8) | b[at + 5];
        if (la != lb || !std::equal(a.begin() + long(at), a.begin() + long(at + la), b.begin() + long(at)))
            return "record " + std::to_string(i) + " \"" + std::string(a.begin() + long(at), a.begin() + long(at) + 4) +
                   "\" at byte " + std::to_string(at);
        at += la;
    }
    return "the lengths differ";
}

// A generated score with every kind of notation object, every table of the score record changed from its
// defaults and document preferences of each kind changed.
struct GoldenDocument : ScoreDocument {
    GoldenDocument()
    {
        // The preferences first: the measure numbers follow the starting number.
        document.SetOptionInt(8242, 9);
        document.SetOptionBool(8241, false);
        document.SetOptionString(8256, "Liberation Sans");
        document.SetOptionInt(8260, 140);
        Score().RemovePartAt(0);
        testsupport::ScoreGeneratorOptions options;
        options.columns = 2 * testsupport::kEveryKindColumns;
        options.extras.push_back(testsupport::EveryKindExtra());
        testsupport::GenerateScore(Score(), options);
        CScore& score = Score();
        score.SetTitle("Golden");
        score.SetComposer("Generator");
        score.SetDefaultTempo(8, 1, 72);
        score.SetParam(0, true);
        score.SetPortVolumes(1, 90, 30);
        score.GetInstrumentTemplates().Add();
        score.GetTextStyles().AddRecognitionStyle(17, true);
        score.GetDrumPatterns().AddFrom("", 0);
        CDrumSet drums = score.GetDrumSet();
        drums.SetEntry(3, 40);
        score.SetDrumSet(drums);
    }
};

// Every record kind that a score file holds: the tree, every notation object, the data objects of the spanning
// kinds with their begin and end markers (pedal lines have steps instead), the steps of pedal lines.
const char* const kEveryRecordKind[] = {
    "scor", "part", "staf", "syst", "meas", "brln", "tmsg", "kysg", "clef", "vert", "stem", "rest", "note",
    "bea-", "tie-", "slu-", "slu[", "slu]", "dyn-", "dyn[", "dyn]", "cre-", "cre[", "cre]", "acc-", "acc[",
    "acc]", "al8-", "al8[", "al8]", "tri-", "tri[", "tri]", "tup-", "tup[", "tup]", "ped-", "ped^", "oss-",
    "oss[", "oss]", "gli-", "tre-", "temp", "dyns", "pedl", "brth", "fing", "expr", "temk", "guch", "repe",
    "arpg", "text", "chpr", "kepr", "ctrl", "bend", "pchg", "meta", "sysx"};

TEST(GoldenScore, EveryKindSurvivesSaveLoadSave)
{
    GoldenDocument doc;
    ASSERT_EQ(doc.Score().GetPartCount(), 1);
    const ByteVector original = Saved(doc.Score());
    const std::vector<std::string> tags = Tags(original);
    const std::set<std::string> kinds(tags.begin(), tags.end());
    for (const char* kind : kEveryRecordKind)
        EXPECT_EQ(kinds.count(kind), 1u) << "the golden score holds no \"" << kind << "\" record";

    CModelDocument first;
    ASSERT_TRUE(Reload(original, first));
    const ByteVector again = Saved(*first.GetScore());
    EXPECT_EQ(FirstDifference(Layout(again), Layout(original)), "") << "the same records with the same lengths";
    EXPECT_EQ(Shoot(*first.GetScore()->GetPart(0), false), Shoot(*doc.Score().GetPart(0), false));
    CModelDocument second;
    ASSERT_TRUE(Reload(again, second));
    EXPECT_EQ(FirstDifferentRecord(Saved(*second.GetScore()), again), "")
        << "loaded scores number in file order: the same bytes";

    // The record's tables and the document preferences came along.
    CScore& loaded = *second.GetScore();
    EXPECT_EQ(loaded.GetTitle(), "Golden");
    EXPECT_EQ(loaded.GetDrumSet(), doc.Score().GetDrumSet());
    EXPECT_EQ(loaded.GetInstrumentTemplates().GetCount(), doc.Score().GetInstrumentTemplates().GetCount());
    EXPECT_EQ(loaded.GetTextStyles().FindRecognitionStyle(17, true),
              doc.Score().GetTextStyles().FindRecognitionStyle(17, true));
    EXPECT_EQ(second.GetOptionInt(8242), 9);
    EXPECT_FALSE(second.GetOptionBool(8241));
    EXPECT_EQ(second.GetOptionString(8256), "Liberation Sans");
    EXPECT_EQ(second.GetOptionInt(8260), 140);

    // A clone carries the same records.
    CModelDocument target;
    std::unique_ptr<CScore> clone = doc.Score().Clone(&target, nullptr);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(FirstDifference(Layout(Saved(*clone)), Layout(original)), "");
}

TEST(GoldenScore, TheGeneratedScoreHoldsItsKindsInEveryMeasure)
{
    ScoreDocument doc(1, 1);
    doc.Score().RemovePartAt(0);
    testsupport::ScoreGeneratorOptions options;
    options.columns = 6;
    options.staves = 3;
    testsupport::GenerateScore(doc.Score(), options);
    const ByteVector saved = Saved(doc.Score());
    std::map<std::string, int> counts;
    for (const std::string& tag : Tags(saved))
        ++counts[tag];
    const int measures = options.columns * options.staves;
    EXPECT_EQ(counts["meas"], measures);
    EXPECT_EQ(counts["vert"], measures * options.eventsPerMeasure);
    // One beam, one slur and one hairpin in every measure; slurs run on from every fourth column and
    // hairpins end in the next measure from every odd one, with the same records.
    EXPECT_EQ(counts["bea-"], measures);
    EXPECT_EQ(counts["slu-"], measures + options.staves * 2);
    EXPECT_EQ(counts["dyn-"], measures);
    EXPECT_EQ(counts["dyns"], measures);
    EXPECT_EQ(counts["temk"], options.columns);
    EXPECT_GT(counts["tie-"], 0);
    EXPECT_GT(counts["rest"], 0);
    // Chords: more notes than stems.
    EXPECT_GT(counts["note"], counts["stem"]);

    CModelDocument loaded;
    ASSERT_TRUE(Reload(saved, loaded));
    EXPECT_EQ(FirstDifference(Layout(Saved(*loaded.GetScore())), Layout(saved)), "");
}

}  // namespace
