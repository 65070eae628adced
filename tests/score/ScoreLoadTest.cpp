// Opening and saving score files: the header check, the load steps with their progress, damaged files that leave
// nothing behind, and saves that keep the previous file when they fail.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "notation/BeamChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/DeferredEventColumns.h"
#include "notation/DynamicsChunkData.h"
#include "notation/LongChunk.h"
#include "notation/NoteChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "platform/ScriptedUi.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SpanningPiecesPlaced.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "core/Progress.h"
#include "tests/score/EnfLegacyWriter.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/ScoreGenerator.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace scoretest;
using ByteVector = std::vector<std::uint8_t>;

// One record of a file image: its header fields and its whole bytes (header included).
struct Record {
    std::string tag;
    std::uint32_t id = 0;
    ByteVector bytes;

    void SetId(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[6 + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
    void FixLength()
    {
        bytes[4] = static_cast<std::uint8_t>(bytes.size() >> 8);
        bytes[5] = static_cast<std::uint8_t>(bytes.size() & 0xFF);
    }
    std::uint32_t U32(std::size_t at) const
    {
        return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
               (std::uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
    }
    void SetU32(std::size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
};

// A file image split into its header and records, which tests edit and join again.
struct FileImage {
    ByteVector header;
    std::vector<Record> records;

    explicit FileImage(const CEnfWriter& writer)
    {
        const ByteVector bytes(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
        header.assign(bytes.begin(), bytes.begin() + 6);
        for (std::size_t at = 6; at < bytes.size();) {
            const std::size_t length = (std::size_t(bytes[at + 4]) << 8) | bytes[at + 5];
            Record record;
            record.tag.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
            record.bytes.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
            record.id = record.U32(6);
            records.push_back(record);
            at += length;
        }
    }
    ByteVector Join() const
    {
        ByteVector out = header;
        for (const Record& record : records)
            out.insert(out.end(), record.bytes.begin(), record.bytes.end());
        return out;
    }
    std::vector<std::string> Tags() const
    {
        std::vector<std::string> tags;
        for (const Record& record : records)
            tags.push_back(record.tag);
        return tags;
    }
    int Find(const std::string& tag, int nth = 0) const
    {
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].tag == tag && nth-- == 0)
                return static_cast<int>(i);
        }
        return -1;
    }
};

ByteVector Bytes(const CEnfWriter& writer)
{
    return {writer.GetBuffer(), writer.GetBuffer() + writer.GetLength()};
}

// A progress that records what the load reports.
class RecordingProgress : public IProgress {
public:
    void Step(int n) override { steps.push_back(n); }
    void PushStage(int n) override { stages.push_back(n); }
    int PopStage() override
    {
        ++pops;
        return 0;
    }
    void SetStatusText(const std::string& text) override { status = text; }
    bool IsCancelRequested() const override { return false; }

    std::vector<int> stages;
    std::vector<int> steps;
    int pops = 0;
    std::string status;
};

// Writes `bytes` as a file named `name` in a fresh folder and opens it into a new document the way the
// document does: read the file, then LoadEnf, with every message going to a scripted user interface.
struct Opened {
    Opened(const std::string& name, const ByteVector& bytes)
    {
        const auto folder = testsupport::FreshOutputFolder("ScoreLoad-" + name);
        path = (folder / name).string();
        legacytest::WriteBytes(path, bytes);
        platform::UiOverride uiOverride(ui);
        document.SetScore(std::make_unique<CScore>());
        CEnfReader reader(path, &document);
        ok = reader.ReadFile() && document.GetScore()->LoadEnf(&document, reader, &progress);
    }
    CScore& Score() { return *document.GetScore(); }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& request : ui.Requests())
            texts.push_back(request.message.text);
        return texts;
    }

    platform::ScriptedUi ui;
    RecordingProgress progress;
    CModelDocument document;
    std::string path;
    bool ok = false;
};

// A score of two parts named "A" (two staves, three columns) and "B" (one staff, two columns), B current.
struct TwoParts : ScoreDocument {
    TwoParts() : ScoreDocument(2, 3)
    {
        part->SetName("A");
        b = AddPart(1, 2);
        b->SetName("B");
        Score().SetTitle("Two parts");
        Score().SetCurrentPart(b);
    }
    FileImage Image()
    {
        CEnfWriter writer;
        Score().SaveEnf(writer, false);
        return FileImage(writer);
    }
    CPart* b = nullptr;
};

TEST(ScoreLoad, TheHeaderDecidesWhetherAndHowAFileIsRead)
{
    TwoParts doc;
    const FileImage image = doc.Image();
    struct Case {
        const char* name;
        const char* magic;
        std::uint16_t version;
        bool loads;
        std::string message;
    };
    const Case cases[] = {
        {"current.enf", "ENF ", 530, true, ""},
        {"zova.enf", "ZOVA", 530, true, ""},
        {"newer.enf", "ENF ", 531, false, "Incorrect file version"},
        {"other.enf", "RIFF", 530, false, ""},
    };
    for (const Case& c : cases) {
        FileImage copy = image;
        std::copy(c.magic, c.magic + 4, copy.header.begin());
        copy.header[4] = static_cast<std::uint8_t>(c.version >> 8);
        copy.header[5] = static_cast<std::uint8_t>(c.version & 0xFF);
        Opened opened(c.name, copy.Join());
        EXPECT_EQ(opened.ok, c.loads) << c.name;
        EXPECT_EQ(opened.Score().GetPartCount(), c.loads ? 2 : 0) << c.name;
        if (c.message.empty()) {
            EXPECT_TRUE(opened.Messages().empty()) << c.name;
        } else {
            ASSERT_EQ(opened.Messages().size(), 1u) << c.name;
            EXPECT_EQ(opened.Messages()[0], c.message);
            EXPECT_EQ(opened.ui.Requests()[0].message.icon, platform::Icon::Error);
        }
    }
}

TEST(ScoreLoad, OldFilesGoToTheOldFileReader)
{
    legacytest::File old;
    old.title = "Old";
    Opened readable("old.enf", legacytest::FileBytes(old).data);
    EXPECT_TRUE(readable.ok);
    EXPECT_TRUE(readable.Messages().empty());
    EXPECT_EQ(readable.Score().GetTitle(), "Old");
    EXPECT_EQ(readable.Score().GetPartCount(), 0);

    ByteVector cut = legacytest::FileBytes(old).data;
    cut.resize(cut.size() - 3);
    Opened damaged("cut.enf", cut);
    EXPECT_FALSE(damaged.ok);
    ASSERT_EQ(damaged.Messages().size(), 1u);
    EXPECT_NE(damaged.Messages()[0].find("\"cut.enf\" is damaged"), std::string::npos) << damaged.Messages()[0];
}

TEST(ScoreLoad, PartsComeInTheOrderOfTheScoreRecordWithTheCurrentPart)
{
    TwoParts doc;
    FileImage image = doc.Image();
    Record& score = image.records[0];
    ASSERT_EQ(score.tag, "scor");
    const std::uint32_t a = score.U32(12);
    const std::uint32_t b = score.U32(16);
    score.SetU32(12, b);
    score.SetU32(16, a);
    ASSERT_LT(image.Find("part", 0), image.Find("part", 1)) << "A's record comes first in the file";

    Opened opened("ba.enf", image.Join());
    ASSERT_TRUE(opened.ok) << testing::PrintToString(opened.Messages());
    ASSERT_EQ(opened.Score().GetPartCount(), 2);
    EXPECT_EQ(opened.Score().GetPart(0)->GetName(), "B");
    EXPECT_EQ(opened.Score().GetPart(1)->GetName(), "A");
    EXPECT_EQ(opened.Score().GetPart(0)->GetIndex(), 0);
    EXPECT_EQ(opened.Score().GetCurrentPart(), opened.Score().GetPart(0));
    EXPECT_EQ(opened.Score().GetTitle(), "Two parts");
    EXPECT_EQ(opened.Score().GetDocument(), &opened.document);
    EXPECT_FALSE(opened.Score().GetPart(0)->GetPages().empty()) << "every part is paginated";
    EXPECT_FALSE(opened.Score().GetPart(1)->GetPages().empty());
}

TEST(ScoreLoad, ACurrentPartIdThatNamesNoPartGivesNoCurrentPart)
{
    TwoParts doc;
    FileImage image = doc.Image();
    Record& score = image.records[0];
    // The current part id stands before the drum set, the port volumes, the drum-track pan and volume and the
    // score flag at the end of the record.
    const std::size_t at = score.bytes.size() - (4 + CDrumSet::kEntries + 32 * 4 + 4 + 4 + 1);
    ASSERT_EQ(score.U32(at), doc.b->GetId());
    score.SetU32(at, 0xDEAD);
    Opened opened("nocurrent.enf", image.Join());
    ASSERT_TRUE(opened.ok);
    EXPECT_EQ(opened.Score().GetPartCount(), 2);
    EXPECT_EQ(opened.Score().GetCurrentPart(), nullptr);
}

TEST(ScoreLoad, APartIdWithoutItsRecordLeavesNoEmptyPlace)
{
    TwoParts doc;
    FileImage image = doc.Image();
    Record& score = image.records[0];
    // A third id in the part list that names no record.
    score.bytes[11] = 3;
    score.bytes.insert(score.bytes.begin() + 20, {0, 0, 0x7F, 0x7F});
    score.FixLength();
    Opened opened("missing.enf", image.Join());
    ASSERT_TRUE(opened.ok) << testing::PrintToString(opened.Messages());
    ASSERT_EQ(opened.Score().GetPartCount(), 2);
    EXPECT_NE(opened.Score().GetPart(1), nullptr);
}

TEST(ScoreLoad, LoadedObjectsGetConsecutiveFreshIdsInFileOrder)
{
    TwoParts doc;
    FileImage image = doc.Image();
    // Ids far from the counter's, to show that none of the file's ids survive.
    for (std::size_t i = 1; i < image.records.size(); ++i) {
        ASSERT_NE(image.records[i].id, 0u);
    }
    Opened opened("ids.enf", image.Join());
    ASSERT_TRUE(opened.ok);
    const std::uint32_t records = static_cast<std::uint32_t>(image.records.size() - 1);
    EXPECT_EQ(opened.Score().GetPart(0)->GetId(), 1u) << "the first record after the score record";
    CScoreObjectList all;
    opened.Score().Collect(all);
    std::set<std::uint32_t> ids;
    for (const CScoreObject* object : all)
        ids.insert(object->GetId());
    EXPECT_EQ(ids.size(), all.size());
    EXPECT_EQ(*ids.begin(), 1u);
    EXPECT_EQ(*ids.rbegin(), records) << "every record got the next value of the counter";
    EXPECT_GE(opened.document.GetObjectIdCounter().load(), records);
}

TEST(ScoreLoad, TheLoadReportsEightStepsAndItsStatusText)
{
    TwoParts doc;
    Opened opened("progress.enf", doc.Image().Join());
    ASSERT_TRUE(opened.ok);
    EXPECT_EQ(opened.progress.stages, std::vector<int>({8}));
    int total = 0;
    for (int step : opened.progress.steps)
        total += step;
    EXPECT_EQ(total, 8);
    EXPECT_EQ(opened.progress.pops, 1);
    EXPECT_EQ(opened.progress.status, "Loading file\nprogress.enf\nplease wait...");
}

TEST(ScoreLoad, RecordsThatTheLoaderDoesNotKnowOrThatCarryMoreAreReadPast)
{
    TwoParts doc;
    FileImage image = doc.Image();
    // A record of an unknown kind between two measures.
    Record unknown;
    unknown.tag = "zzzz";
    unknown.bytes = {'z', 'z', 'z', 'z', 0, 0, 0, 0, 0, 99, 1, 2, 3, 4, 5};
    unknown.FixLength();
    image.records.insert(image.records.begin() + image.Find("meas", 0) + 1, unknown);
    // A score record with bytes after its body: the next record still starts where the length says.
    image.records[0].bytes.insert(image.records[0].bytes.end(), {0xAB, 0xCD, 0xEF});
    image.records[0].FixLength();
    Opened opened("extra.enf", image.Join());
    ASSERT_TRUE(opened.ok) << testing::PrintToString(opened.Messages());
    ASSERT_EQ(opened.Score().GetPartCount(), 2);
    EXPECT_EQ(Shoot(*opened.Score().GetPart(0), false), Shoot(*doc.part, false));
    EXPECT_EQ(Shoot(*opened.Score().GetPart(1), false), Shoot(*doc.b, false));
    EXPECT_TRUE(Shoot(*opened.Score().GetPart(0)).whole);
}

TEST(ScoreLoad, ADamagedFileIsReportedByNameAndLeavesNothingHalfLoaded)
{
    TwoParts doc;
    const FileImage image = doc.Image();
    FileImage duplicate = image;
    duplicate.records[duplicate.Find("meas", 1)].SetId(duplicate.records[duplicate.Find("meas", 0)].id);
    FileImage orphan = image;
    Record stray = orphan.records[orphan.Find("brln", 0)];
    stray.SetId(0x7FFF0000);
    orphan.records.push_back(stray);
    FileImage hole = image;
    hole.records.erase(hole.records.begin() + hole.Find("meas", 2));
    FileImage shortLength = image;
    shortLength.records[shortLength.Find("syst", 0)].bytes[5] = 4;
    struct Case {
        const char* name;
        ByteVector bytes;
        const char* why;
    };
    const Case cases[] = {
        {"duplicate.enf", duplicate.Join(), "two records carry the object id"},
        {"orphan.enf", orphan.Join(), "belong to no part"},
        {"hole.enf", hole.Join(), "part \"A\""},
        {"length.enf", shortLength.Join(), "syst"},
        {"header.enf", ByteVector{'E', 'N', 'F'}, "too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScriptedUi ui;
        platform::UiOverride uiOverride(ui);
        const auto folder = testsupport::FreshOutputFolder(std::string("ScoreLoad-damaged-") + c.name);
        const std::string path = (folder / c.name).string();
        legacytest::WriteBytes(path, c.bytes);
        CModelDocument document;
        document.SetScore(std::make_unique<CScore>());
        CScore& score = *document.GetScore();
        score.SetTitle("Untitled");
        document.SetOptionInt(8242, 5);
        CEnfReader reader(path, &document);
        ASSERT_TRUE(reader.ReadFile());
        EXPECT_FALSE(score.LoadEnf(&document, reader));
        ASSERT_EQ(ui.Requests().size(), 1u);
        const std::string text = ui.Requests()[0].message.text;
        EXPECT_NE(text.find(std::string("The file \"") + c.name + "\" is damaged"), std::string::npos) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
        EXPECT_EQ(ui.Requests()[0].message.icon, platform::Icon::Error);
        EXPECT_EQ(score.GetPartCount(), 0);
        EXPECT_EQ(score.GetCurrentPart(), nullptr);
        EXPECT_EQ(score.GetTitle(), "Untitled") << "the score record's fields are not kept";
        EXPECT_EQ(document.GetOptionInt(8242), 5) << "nor its document settings";
        EXPECT_EQ(document.GetObjectIdCounter().load(), 0u) << "nor the ids it drew";
    }
}

TEST(ScoreSave, SavingLoadingAndSavingAgainGivesTheSameRecords)
{
    TwoParts doc;
    const auto folder = testsupport::FreshOutputFolder("ScoreSave-again");
    const std::string first = (folder / "first.enf").string();
    ASSERT_TRUE(doc.Score().SaveEnfFile(first));

    auto reopen = [](const std::string& path, CModelDocument& document) {
        document.SetScore(std::make_unique<CScore>());
        CEnfReader reader(path, &document);
        return reader.ReadFile() && document.GetScore()->LoadEnf(&document, reader);
    };
    CModelDocument one;
    ASSERT_TRUE(reopen(first, one));
    const std::string second = (folder / "second.enf").string();
    ASSERT_TRUE(one.GetScore()->SaveEnfFile(second));
    CModelDocument two;
    ASSERT_TRUE(reopen(second, two));
    CEnfWriter third;
    two.GetScore()->SaveEnf(third, false);

    CEnfWriter original;
    doc.Score().SaveEnf(original, false);
    CEnfWriter secondBytes;
    one.GetScore()->SaveEnf(secondBytes, false);
    EXPECT_EQ(FileImage(original).Tags(), FileImage(secondBytes).Tags());
    EXPECT_EQ(original.GetLength(), secondBytes.GetLength());
    // Loaded scores number their objects in file order, so from the first reload on the bytes are the same.
    EXPECT_EQ(Bytes(secondBytes), Bytes(third));
}

// Saves a generated score of `staves` staves and `columns` columns (slurs, hairpins, beams, ties) into `file`.
void SaveGeneratedScore(CEnfWriter& file, int staves = 2, int columns = 8)
{
    CModelDocument made;
    made.SetScore(std::make_unique<CScore>());
    testsupport::ScoreGeneratorOptions options;
    options.staves = staves;
    options.columns = columns;
    testsupport::GenerateScore(*made.GetScore(), options);
    made.GetScore()->SaveEnf(file, false);
}

// What the layout of a part made of its spanning objects and of the rows they lie in: every column's place in its
// row, every spanning piece's span and lengths, every stem's length (beams set the tips), slurs and dynamics.
std::vector<std::int64_t> LayoutFingerprint(const CPart& part)
{
    std::vector<std::int64_t> values;
    for (const auto& page : part.GetPages()) {
        values.push_back(page->GetRowCount());
        for (int r = 0; r < page->GetRowCount(); ++r)
            values.push_back(page->GetSystemTop(page->GetRow(r)));
    }
    const CSystemManager& grid = *part.GetSystemManager();
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        const CSystem& column = *grid.GetSystem(k);
        values.insert(values.end(),
                      {column.GetLaidOutWidth(), column.GetColumnLeftIndent(), column.GetColumnRightIndent()});
    }
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        const CStaff& staff = *grid.GetStaff(s);
        for (int i = 0; i < staff.GetSpanningCount(); ++i) {
            for (const CLongChunk* piece : staff.GetSpanning(i)->GetSegments())
                values.insert(values.end(), {piece->GetBeginX(), piece->GetEndX(), piece->GetLengthBefore(),
                                             piece->GetLengthAfter()});
        }
        for (int m = 0; m < staff.GetMeasureCount(); ++m) {
            for (const CMeasureChunk* chunk : staff.GetMeasure(m)->GetChunks()) {
                const CVerticalEventChunk* event = chunk->AsVerticalEvent();
                for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    const CDurationChunk* voice = event->GetVoiceChunk(slot);
                    const CStemChunk* stem = voice ? voice->AsStem() : nullptr;
                    if (!stem)
                        continue;
                    values.push_back(stem->GetStemLength());
                    for (const CSlurChunkData* slur : stem->GetSlurs())
                        values.push_back(slur->GetId());
                    for (const CDynamicsChunkData* dynamics : stem->GetDynamicsLinks())
                        values.push_back(dynamics->GetId());
                }
            }
        }
    }
    return values;
}

TEST(ScoreLoad, OpeningLaysOutTheSpanningObjectsAsRebuildingThemAtEveryPaginationDoes)
{
    // Eight columns a line: four rows and more, slurs and hairpins that run on across rows.
    CEnfWriter file;
    SaveGeneratedScore(file, 3, 40);

    // The open lays the pieces out for its rows; the reference rebuilds them at each of its two paginations.
    CModelDocument opened;
    opened.SetScore(std::make_unique<CScore>());
    CEnfReader openReader(file, &opened);
    ASSERT_TRUE(opened.GetScore()->LoadEnf(&opened, openReader));
    CModelDocument rebuilt;
    rebuilt.SetScore(std::make_unique<CScore>());
    CEnfReader rebuildReader(file, &rebuilt);
    std::string error;
    ASSERT_TRUE(rebuildReader.ReadFileHeader() && rebuilt.GetScore()->ReadRecords(rebuildReader, &error)) << error;
    rebuilt.GetScore()->Repaginate();
    rebuilt.GetScore()->Repaginate();

    const CPart& part = *opened.GetScore()->GetCurrentPart();
    ASSERT_GT(part.GetPageCount(), 1);
    EXPECT_EQ(LayoutFingerprint(part), LayoutFingerprint(*rebuilt.GetScore()->GetCurrentPart()));
    CEnfWriter openedBytes;
    opened.GetScore()->SaveEnf(openedBytes, false);
    CEnfWriter rebuiltBytes;
    rebuilt.GetScore()->SaveEnf(rebuiltBytes, false);
    EXPECT_EQ(Bytes(openedBytes), Bytes(rebuiltBytes));

    // Paginating the opened score again rebuilds the pieces, and changes nothing.
    const std::vector<std::int64_t> before = LayoutFingerprint(part);
    opened.GetScore()->Repaginate();
    EXPECT_EQ(LayoutFingerprint(part), before);
}

TEST(ScoreLoad, PaginationsOfAnOpenLayThePiecesOutAgainWhenAColumnChanges)
{
    CEnfWriter file;
    SaveGeneratedScore(file, 2, 24);
    CModelDocument opened;
    opened.SetScore(std::make_unique<CScore>());
    CEnfReader reader(file, &opened);
    std::string error;
    ASSERT_TRUE(reader.ReadFileHeader() && opened.GetScore()->ReadRecords(reader, &error)) << error;
    CScore& score = *opened.GetScore();
    const CPart& part = *score.GetCurrentPart();
    const CSystemManager& grid = *part.GetSystemManager();
    // The pieces laid out afresh for the columns as they stand now.
    const auto laidOutAfresh = [&] {
        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            for (int i = 0; i < grid.GetStaff(s)->GetSpanningCount(); ++i)
                grid.GetStaff(s)->GetSpanning(i)->RelayoutSegments();
        }
        return LayoutFingerprint(part);
    };

    const CSpanningPiecesPlaced placed(score);
    score.Repaginate();
    score.Repaginate();
    EXPECT_EQ(LayoutFingerprint(part), laidOutAfresh());
    // Wider columns move every marker and stem after them: the next pagination under the same scope follows.
    for (int k = 1; k < grid.GetSystemCount(); k += 3)
        grid.GetSystem(k)->SetWidth(grid.GetSystem(k)->GetWidth() * 3 / 2);
    score.Repaginate();
    const std::vector<std::int64_t> paginated = LayoutFingerprint(part);
    EXPECT_EQ(paginated, laidOutAfresh());
}

// Every event's columns as they stand: each voice's offset and each note's side and accidental offset.
std::vector<std::int64_t> ColumnFingerprint(const CPart& part)
{
    std::vector<std::int64_t> values;
    const CSystemManager& grid = *part.GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        const CStaff& staff = *grid.GetStaff(s);
        for (int m = 0; m < staff.GetMeasureCount(); ++m) {
            for (const CMeasureChunk* chunk : staff.GetMeasure(m)->GetChunks()) {
                const CVerticalEventChunk* event = chunk->AsVerticalEvent();
                for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    const CDurationChunk* voice = event->GetVoiceChunk(slot);
                    if (!voice)
                        continue;
                    values.push_back(voice->GetXOffset());
                    const CStemChunk* stem = voice->AsStem();
                    for (int n = 0; stem && n < stem->GetNoteCount(); ++n)
                        values.insert(values.end(), {stem->GetNote(n)->IsLeftColumn() ? 1 : 0,
                                                     stem->GetNote(n)->GetAccidentalOffset()});
                }
            }
        }
    }
    return values;
}

// Every chord of the part's staves, measure by measure; answers how many.
template <class TVisit>
int ForEachChord(const CPart& part, TVisit&& visit)
{
    int stems = 0;
    const CSystemManager& grid = *part.GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        for (int m = 0; m < grid.GetStaff(s)->GetMeasureCount(); ++m) {
            for (CMeasureChunk* chunk : grid.GetStaff(s)->GetMeasure(m)->GetChunks()) {
                CVerticalEventChunk* event = chunk->AsVerticalEvent();
                for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    if (CStemChunk* stem = event->GetVoiceChunk(slot) ? event->GetVoiceChunk(slot)->AsStem() : nullptr) {
                        visit(*stem);
                        ++stems;
                    }
                }
            }
        }
    }
    return stems;
}

TEST(ScoreLoad, OpeningLeavesEveryEventsColumnsAsLayingThemOutAfreshDoes)
{
    // Chords with seconds and accidentals, beams that set the stems' tips, voices side by side.
    CEnfWriter file;
    SaveGeneratedScore(file, 3, 24);
    CModelDocument opened;
    opened.SetScore(std::make_unique<CScore>());
    CEnfReader reader(file, &opened);
    ASSERT_TRUE(opened.GetScore()->LoadEnf(&opened, reader));
    CPart& part = *opened.GetScore()->GetCurrentPart();
    const std::vector<std::int64_t> opening = ColumnFingerprint(part);

    // Every chord places its heads again and lays out its event's columns.
    ASSERT_GT(ForEachChord(part, [](CStemChunk& stem) { stem.ResortNotes(); }), 100);
    EXPECT_EQ(ColumnFingerprint(part), opening);
}

// Swaps two ids that follow each other in the body of `record`; false when they are not found there.
bool SwapAdjacentIds(Record& record, std::uint32_t first, std::uint32_t second)
{
    for (std::size_t at = 10; at + 8 <= record.bytes.size(); ++at) {
        if (record.U32(at) == first && record.U32(at + 4) == second) {
            record.SetU32(at, second);
            record.SetU32(at + 4, first);
            return true;
        }
    }
    return false;
}

// No save lists a chord's notes or a beam's stems out of order, but a file may: such a file opens with the notes
// from low to high, their heads placed as placing them afresh places them, and each beam's stems from left to
// right, as a score edited into the same state holds them.
TEST(ScoreLoad, ChordsAndBeamsListingTheirMembersOutOfOrderOpenInOrder)
{
    CEnfWriter file;
    SaveGeneratedScore(file, 2, 8);
    FileImage image(file);
    int chords = 0;
    for (std::size_t i = 0; i + 2 < image.records.size(); ++i) {
        // A chord's notes follow its record, in the order it lists them.
        if (image.records[i].tag != "stem" || image.records[i + 1].tag != "note" || image.records[i + 2].tag != "note")
            continue;
        ASSERT_TRUE(SwapAdjacentIds(image.records[i], image.records[i + 1].id, image.records[i + 2].id));
        ++chords;
    }
    int beams = 0;
    for (Record& record : image.records) {
        // A beam's record: its staff, markers and hidden flag, then the count of its stems and their ids.
        constexpr std::size_t kStemCount = 23;
        if (record.tag != "bea-" || ((record.bytes[kStemCount] << 8) | record.bytes[kStemCount + 1]) < 2)
            continue;
        ASSERT_TRUE(SwapAdjacentIds(record, record.U32(kStemCount + 2), record.U32(kStemCount + 6)));
        ++beams;
    }
    ASSERT_GT(chords, 10);
    ASSERT_GT(beams, 10);

    Opened opened("members-out-of-order.enf", image.Join());
    ASSERT_TRUE(opened.ok) << (opened.Messages().empty() ? "" : opened.Messages().front());
    CPart& part = *opened.Score().GetCurrentPart();
    const std::vector<std::int64_t> opening = ColumnFingerprint(part);
    ForEachChord(part, [](CStemChunk& stem) {
        for (int n = 1; n < stem.GetNoteCount(); ++n)
            EXPECT_LE(stem.GetNote(n - 1)->GetPosition(), stem.GetNote(n)->GetPosition());
        stem.ResortNotes();
    });
    EXPECT_EQ(ColumnFingerprint(part), opening);

    int sorted = 0;
    const CSystemManager& grid = *part.GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        for (int i = 0; i < grid.GetStaff(s)->GetSpanningCount(); ++i) {
            const auto* beam = dynamic_cast<const CBeamChunkData*>(grid.GetStaff(s)->GetSpanning(i));
            if (!beam || beam->GetStemCount() < 2)
                continue;
            const auto place = [](const CStemChunk* stem) {
                return std::pair(stem->GetMeasure()->GetSystem()->GetIndex(), stem->GetEventPosition());
            };
            const auto& stems = beam->GetStems();
            EXPECT_TRUE(std::is_sorted(stems.begin(), stems.end(),
                                       [&](const CStemChunk* a, const CStemChunk* b) { return place(a) < place(b); }));
            ++sorted;
        }
    }
    EXPECT_EQ(sorted, beams);
}

// A clef as the events see it: its type and where it stands (column and position); -1 for none.
void AddClef(std::vector<std::int64_t>& values, const CClefChunk* clef)
{
    if (!clef) {
        values.push_back(-1);
        return;
    }
    const CMeasure* measure = clef->GetMeasure();
    values.insert(values.end(), {clef->GetType(), measure ? measure->GetIndexInStaff() : -2, clef->GetPosition()});
}

// The clefs and accidentals in force as a part holds them: every measure's start and end clef, every event's
// governing clef and the alterations before and after it, every note's step and pitch.
std::vector<std::int64_t> ClefFingerprint(const CPart& part)
{
    std::vector<std::int64_t> values;
    const CSystemManager& grid = *part.GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        const CStaff& staff = *grid.GetStaff(s);
        for (int m = 0; m < staff.GetMeasureCount(); ++m) {
            const CMeasure& measure = *staff.GetMeasure(m);
            AddClef(values, measure.GetStartClef());
            AddClef(values, measure.GetEndClef());
            for (CMeasureChunk* chunk : measure.GetChunks()) {
                CVeBaseChunk* event = chunk->AsVeBase();
                if (!event)
                    continue;
                AddClef(values, event->GetGoverningClef());
                values.insert(values.end(), event->GetAccidentalsBefore().begin(), event->GetAccidentalsBefore().end());
                values.insert(values.end(), event->GetAccidentalsAfter().begin(), event->GetAccidentalsAfter().end());
                const CVerticalEventChunk* vertical = chunk->AsVerticalEvent();
                for (int slot = 0; vertical && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    const CDurationChunk* voice = vertical->GetVoiceChunk(slot);
                    const CStemChunk* stem = voice ? voice->AsStem() : nullptr;
                    for (int n = 0; stem && n < stem->GetNoteCount(); ++n)
                        values.insert(values.end(), {stem->GetNote(n)->GetStepIndex(), stem->GetNote(n)->GetPitch()});
                }
            }
        }
    }
    return values;
}

TEST(ScoreLoad, OpeningAndCopyingHandEveryMeasureTheClefsAndAccidentalsInForce)
{
    // Three staves under different clefs and keys; every third measure changes clef before its third event, and
    // every other measure's first head carries a sharp or a flat that holds for the heads after it.
    testsupport::ScoreGeneratorOptions options;
    options.staves = 3;
    options.columns = 12;
    options.extras.push_back([](const testsupport::GeneratedMeasure& at) {
        if (at.column % 3 == 1 && at.staff != 0) {
            auto* clef = new CClefChunk(at.score.GetIdCounter().fetch_add(1) + 1,
                                        at.staff % 2 ? CClefChunk::kTreble : CClefChunk::kBass);
            clef->SetPosition(15000);
            at.measure.AddChunk(clef);
        }
        if (at.column % 2 != 0)
            return;
        for (CMeasureChunk* chunk : at.measure.GetChunks()) {
            CVerticalEventChunk* event = chunk->AsVerticalEvent();
            CDurationChunk* voice = event ? event->GetVoiceChunk(0) : nullptr;
            if (CStemChunk* stem = voice ? voice->AsStem() : nullptr) {
                stem->GetNote(0)->SetAccidental(at.column % 4 ? CNoteChunk::kFlat : CNoteChunk::kSharp);
                break;
            }
        }
    });
    CModelDocument made;
    made.SetScore(std::make_unique<CScore>());
    testsupport::GenerateScore(*made.GetScore(), options);
    const CPart& original = *made.GetScore()->GetCurrentPart();
    const std::vector<std::int64_t> expected = ClefFingerprint(original);
    // The score shows what the comparison is about: clefs changed inside measures and altered steps.
    int governed = 0;
    int altered = 0;
    for (int s = 0; s < 3; ++s) {
        for (int m = 0; m < 12; ++m) {
            for (CMeasureChunk* chunk : original.GetSystemManager()->GetStaff(s)->GetMeasure(m)->GetChunks()) {
                const CVeBaseChunk* event = chunk->AsVeBase();
                governed += event && event->GetGoverningClef() ? 1 : 0;
                altered += event && event->GetAccidentalsAfter() != event->GetAccidentalsBefore() ? 1 : 0;
            }
        }
    }
    ASSERT_GT(governed, 10);
    ASSERT_GT(altered, 10);

    CEnfWriter file;
    made.GetScore()->SaveEnf(file, false);
    CModelDocument opened;
    opened.SetScore(std::make_unique<CScore>());
    CEnfReader reader(file, &opened);
    ASSERT_TRUE(opened.GetScore()->LoadEnf(&opened, reader));
    EXPECT_EQ(ClefFingerprint(*opened.GetScore()->GetCurrentPart()), expected);

    // A copy of the part is made through its records and refreshed the same way.
    CModelDocument target;
    target.SetScore(std::make_unique<CScore>());
    const std::unique_ptr<CPart> copy = original.Clone(*target.GetScore());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ClefFingerprint(*copy), expected);
}

// Once open, the objects keep none of the ids their records named (the load's room for them is gone: reading it
// would be caught by the address sanitizer).
TEST(ScoreLoad, OpenedObjectsKeepNoLinkTables)
{
    CEnfWriter file;
    SaveGeneratedScore(file);
    CModelDocument opened;
    opened.SetScore(std::make_unique<CScore>());
    CEnfReader reader(file, &opened);
    ASSERT_TRUE(opened.GetScore()->LoadEnf(&opened, reader));
    CScoreObjectList objects;
    opened.GetScore()->GetCurrentPart()->Collect(objects);
    ASSERT_GT(objects.size(), 100u);
    for (const CScoreObject* object : objects)
        EXPECT_TRUE(object->GetPendingLinks().empty()) << TagToString(object->GetTag());
}

// A generated score refused after its parts took their objects (a stray record that no part names): the chords
// had asked for their events' layouts, put off to the load's end; the events go with the refused load and none is
// laid out after it (the address sanitizer would report it). The same bytes without the stray record open.
TEST(ScoreLoad, ARefusedLoadFreesTheEventsWaitingForTheirLayout)
{
    CEnfWriter file;
    SaveGeneratedScore(file);
    FileImage image(file);
    const int noteAt = image.Find("note", 0);
    ASSERT_GE(noteAt, 0);
    Record stray = image.records[static_cast<std::size_t>(noteAt)];
    stray.SetId(0x7FFF0000);
    image.records.push_back(stray);

    Opened refused("stray.enf", image.Join());
    EXPECT_FALSE(refused.ok);
    ASSERT_EQ(refused.Messages().size(), 1u);
    EXPECT_NE(refused.Messages()[0].find("belong to no part"), std::string::npos) << refused.Messages()[0];
    EXPECT_EQ(refused.Score().GetPartCount(), 0);
    EXPECT_FALSE(CDeferredEventColumns::Active()) << "the load's scope ended with it";

    Opened sound("sound.enf", Bytes(file));
    EXPECT_TRUE(sound.ok) << ::testing::PrintToString(sound.Messages());
}

// A damaged staff record that names one of its spanning objects twice lists it once: the open gives the score the
// sound record gives.
TEST(ScoreLoad, AStaffNamingASpanningObjectTwiceListsItOnce)
{
    CEnfWriter file;
    SaveGeneratedScore(file);
    FileImage image(file);
    const int staffAt = image.Find("staf", 0);
    ASSERT_GE(staffAt, 0);
    Record& staff = image.records[static_cast<std::size_t>(staffAt)];
    // The record ends with the count of its spanning objects and their ids; the records of those objects follow it.
    std::size_t spanning = 0;
    for (std::size_t n = 1; n * 4 + 2 <= staff.bytes.size() - 10; ++n) {
        const std::size_t countAt = staff.bytes.size() - 4 * n - 2;
        if (((std::size_t(staff.bytes[countAt]) << 8) | staff.bytes[countAt + 1]) == n &&
            staff.U32(countAt + 2) == image.records[static_cast<std::size_t>(staffAt) + 1].id) {
            spanning = n;
            break;
        }
    }
    ASSERT_GT(spanning, 1u);
    const std::size_t countAt = staff.bytes.size() - 4 * spanning - 2;
    const std::uint32_t twice = staff.U32(countAt + 2 + 4);
    staff.bytes[countAt] = static_cast<std::uint8_t>((spanning + 1) >> 8);
    staff.bytes[countAt + 1] = static_cast<std::uint8_t>((spanning + 1) & 0xFF);
    staff.bytes.insert(staff.bytes.end(), 4, 0);
    staff.SetU32(staff.bytes.size() - 4, twice);
    staff.FixLength();

    Opened damaged("twice.enf", image.Join());
    Opened sound("sound.enf", Bytes(file));
    ASSERT_TRUE(damaged.ok) << ::testing::PrintToString(damaged.Messages());
    ASSERT_TRUE(sound.ok);
    const CStaff& staffOpened = *damaged.Score().GetCurrentPart()->GetSystemManager()->GetStaff(0);
    EXPECT_EQ(staffOpened.GetSpanningCount(), static_cast<int>(spanning));
    CEnfWriter damagedBytes;
    damaged.Score().SaveEnf(damagedBytes, false);
    CEnfWriter soundBytes;
    sound.Score().SaveEnf(soundBytes, false);
    EXPECT_EQ(Bytes(damagedBytes), Bytes(soundBytes));
}

TEST(ScoreSave, AFailedSaveNamesTheFileAndKeepsTheOldOne)
{
    const auto folder = testsupport::FreshOutputFolder("ScoreSave-failed");
    const std::string path = (folder / "kept.enf").string();
    {
        std::ofstream old(path, std::ios::binary);
        old << "previous contents";
    }
    TwoParts doc;
    // A title longer than a 2-byte length can state cannot be written.
    doc.Score().SetTitle(std::string(70000, 'x'));
    platform::ScriptedUi ui;
    platform::UiOverride uiOverride(ui);
    EXPECT_FALSE(doc.Score().SaveEnfFile(path));
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_NE(ui.Requests()[0].message.text.find("The file \"kept.enf\" could not be saved"), std::string::npos)
        << ui.Requests()[0].message.text;
    std::ifstream back(path, std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "previous contents");

    const std::string nowhere = (folder / "no such folder" / "x.enf").string();
    EXPECT_FALSE(TwoParts().Score().SaveEnfFile(nowhere));
    ASSERT_EQ(ui.Requests().size(), 2u);
    EXPECT_NE(ui.Requests()[1].message.text.find("\"x.enf\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream back(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
}

// A staff record lists the ids of the staff's measures and spanning objects, and a record's length has 16 bits: a
// generated score whose staff passes 65,535 bytes is refused with the staff named, what fills its record and the
// limit; the score saved there before keeps its bytes, and where no file was, none is made.
TEST(ScoreSave, AStaffTooLongForItsRecordIsNamedAndTheFileOnDiskKept)
{
    const auto folder = testsupport::FreshOutputFolder("ScoreSave-long-staff");
    const std::string path = (folder / "long.enf").string();
    ASSERT_TRUE(TwoParts().Score().SaveEnfFile(path));
    const std::string saved = ReadWhole(path);

    CModelDocument made;
    made.SetScore(std::make_unique<CScore>());
    testsupport::ScoreGeneratorOptions options;
    options.staves = 1;
    options.columns = 4000;
    testsupport::GenerateScore(*made.GetScore(), options);
    CPart& part = *made.GetScore()->GetPart(0);
    part.SetName("Strings");
    part.GetSystemManager()->GetStaff(0)->SetName("Violin");

    platform::ScriptedUi ui;
    platform::UiOverride uiOverride(ui);
    EXPECT_FALSE(made.GetScore()->SaveEnfFile(path));
    ASSERT_EQ(ui.Requests().size(), 1u);
    const std::string text = ui.Requests()[0].message.text;
    EXPECT_NE(text.find("The file \"long.enf\" could not be saved: staff 1 (\"Violin\") of part \"Strings\" lists "
                        "4,000 measures and "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("a record of the file holds at most 65,535 bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("the file already on disk was left as it was"), std::string::npos) << text;
    EXPECT_EQ(ui.Requests()[0].message.icon, platform::Icon::Error);
    EXPECT_EQ(ReadWhole(path), saved) << "the score saved before keeps its bytes";

    const std::string fresh = (folder / "fresh.enf").string();
    EXPECT_FALSE(made.GetScore()->SaveEnfFile(fresh));
    ASSERT_EQ(ui.Requests().size(), 2u);
    EXPECT_NE(ui.Requests()[1].message.text.find("; no file was written."), std::string::npos)
        << ui.Requests()[1].message.text;
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

}  // namespace
