// The NIFF and FFIN export: files and names, the setup section, part ids, and failures.

#include <filesystem>
#include <fstream>

#include "core/instruments/InstrumentTemplateTable.h"
#include "core/textstyles/TextStyles.h"
#include "notation/TextChunk.h"
#include "score/Staff.h"
#include "tests/exchange/NiffExportFixture.h"

using namespace niffexport_test;
namespace fs = std::filesystem;

namespace {

// A small score part of one staff and two measures with a note in each.
void FillSimple(ExportDocument& doc, CPart* part)
{
    CSystemManager& grid = *part->GetSystemManager();
    // Each system gets one event, placed in the measure of the first staff only. In a document
    // with several staves the others stay without notes.
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        auto* event = new CVerticalEventChunk(doc.NewId());
        event->SetPosition(4000);
        grid.GetSystem(k)->GetMeasure(0)->AddChunk(event);
        doc.AddStem(event, 0, 3, 0, { 2 });
    }
    // Numbering and layout come after the events are in. A test that adds more chunks later has to
    // lay the part out again.
    part->RenumberMeasures();
    part->LayoutSystems();
}

std::string Version(const TSeen& info)
{
    // All eight bytes are kept, zero bytes included, so the expected strings must be eight
    // characters long as well. A plain literal would end at its first zero.
    std::string text;
    for (std::size_t i = 0; i < 8; ++i)
        text += static_cast<char>(info.Byte(i));
    return text;
}

} // namespace

TEST(NiffExportFilesTest, PartFileNamesCarryTheNumberBeforeTheExtension)
{
    const struct {
        const char* path;
        int index;
        const char* expected;
    } cases[] = {
        { "song.nif", 0, "song_part1.nif" },
        { "/tmp/a b/score.nif", 2, "/tmp/a b/score_part3.nif" },
        { "x.fin", 9, "x_part10.fin" },
    };
    // The index counts from 0 and the file name from 1, so index 2 gives "_part3" and index 9
    // gives "_part10". Folder and extension stay as they were.
    for (const auto& c : cases)
        EXPECT_EQ(CEMF_FIN::MakePartFileName(c.path, c.index), c.expected) << c.path;
}

TEST(NiffExportFilesTest, OneFilePerScorePart)
{
    for (int parts : { 0, 1, 3 }) {
        ExportDocument doc(1, 2);
        // A new document already holds one score part. It is removed for the empty case, and the
        // loop below starts at 1 to add just the two that are lacking for three.
        if (parts == 0)
            doc.Score().RemovePartAt(0);
        for (int i = 1; i < parts; ++i)
            FillSimple(doc, doc.AddPart(1, 2));
        if (parts > 0)
            FillSimple(doc, doc.part);
        const fs::path path = doc.Path("song.nif");
        // A score without parts is no failure: the export reports success and writes no file.
        EXPECT_EQ(doc.exporter.ExportNiff(doc.Score(), path.string(), {}), CEMF_FIN::kOk) << parts;
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(doc.folder))
            files.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(files.begin(), files.end());
        // The number is added to the name only when there are several parts; a single one keeps
        // the name it was given.
        if (parts == 0)
            EXPECT_TRUE(files.empty());
        else if (parts == 1)
            EXPECT_EQ(files, std::vector<std::string>({ "song.nif" }));
        else
            EXPECT_EQ(files, std::vector<std::string>({ "song_part1.nif", "song_part2.nif", "song_part3.nif" }));
    }
}

TEST(NiffExportFilesTest, WrittenFileIsTheTreeAndItsRootCountsTheFile)
{
    ExportDocument doc(1, 2);
    FillSimple(doc, doc.part);
    ASSERT_EQ(doc.Export(), CEMF_FIN::kOk) << doc.exporter.GetLastMessage();
    // Opened as binary so that no line-end conversion changes the bytes being compared.
    std::ifstream in(doc.Path("out.nif"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, doc.exporter.GetRoot()->GetFileBytes());
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFX");
    EXPECT_EQ(bytes.substr(8, 4), "NIFF");
    // A RIFF size leaves out the four-byte id and the size field itself, so a file of 1000 bytes
    // would state 992.
    EXPECT_EQ(static_cast<std::size_t>(doc.exporter.GetRoot()->GetSize()), bytes.size() - 8);
}

TEST(NiffExportFilesTest, FfinHoldsEveryScorePartInOneFile)
{
    for (int parts : { 1, 2 }) {
        ExportDocument doc(1, 2);
        doc.part->SetName("First");
        FillSimple(doc, doc.part);
        if (parts == 2) {
            CPart* second = doc.AddPart(1, 2);
            // The empty name makes the second part the nameless case, which must give -1 and not
            // the offset of an empty text.
            second->SetName("");
            FillSimple(doc, second);
        }
        ASSERT_EQ(doc.ExportFfin(), CEMF_FIN::kOk) << doc.exporter.GetLastMessage();
        const std::vector<TSeen> all = doc.Chunks();
        EXPECT_EQ(fs::exists(doc.Path("out.fin")), true);
        EXPECT_EQ(FourCCText(doc.exporter.GetRoot()->GetId()), "RIFX");
        EXPECT_EQ(FourCCText(doc.exporter.GetRoot()->GetListType()), "FFIN");
        const TSeen info = OfKind(all, "nnfo").at(0);
        EXPECT_EQ(Version(info), std::string("1.0\0\0\0\0\0", 8));
        if (parts == 1) {
            // With one score part, neither the part count nor the part tag on the page is written;
            // both appear only once there is something to tell apart.
            EXPECT_FALSE(info.Has(160));
            EXPECT_FALSE(OfKind(all, "pghd").at(0).Has(161));
        } else {
            EXPECT_EQ(info.TagShort(160), 2);
            // The first page of each score part names it: part 0 "First", part 1 without a name.
            std::vector<TSeen> named;
            // Only pages that carry the part tag are gathered. Exactly two must remain, one for
            // each score part, in the order of the parts.
            for (const TSeen& page : OfKind(all, "pghd"))
                if (page.Has(161))
                    named.push_back(page);
            ASSERT_EQ(named.size(), 2u);
            EXPECT_EQ(named[0].TagShort(161, 0), 0);
            EXPECT_NE(named[0].TagShort(161, 2), -1);
            EXPECT_EQ(named[1].TagShort(161, 0), 1);
            EXPECT_EQ(named[1].TagShort(161, 2), -1);
        }
        // FFIN part descriptions carry no names and no lyric offsets.
        for (const TSeen& part : OfKind(all, "part")) {
            EXPECT_FALSE(part.Has(23));
        }
    }
}

TEST(NiffExportSetupTest, VersionAndChunkFormsFollowTheOption)
{
    for (bool longForms : { false, true }) {
        ExportDocument doc(1, 1);
        FillSimple(doc, doc.part);
        CEMF_FIN::TOptions options;
        options.longForms = longForms;
        ASSERT_EQ(doc.Export(options), CEMF_FIN::kOk);
        const std::vector<TSeen> all = doc.Chunks();
        // The letter tells the two forms apart, "6a" for short and "6b" for long, and zero bytes
        // fill the field up to eight.
        EXPECT_EQ(Version(OfKind(all, "nnfo").at(0)), std::string(longForms ? "6b" : "6a") + std::string(6, '\0'));
        const auto* table = dynamic_cast<const chk_LengthTableBase*>(OfKind(all, "clt ").at(0).object);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->IsLongForms(), longForms);
        // "part" chunks of the chosen form with the four lyric offsets of a NIFF file.
        const TSeen part = OfKind(all, "part").at(0);
        EXPECT_EQ(part.Fixed()->GetBytes().size(), longForms ? 14u : 10u);
        EXPECT_EQ(part.TagShort(23, 1), 0);
        int offsets = 0;
        // The tag may occur more than once in a chunk, so the whole tag list is walked and each
        // match adds 1.
        for (const auto& t : part.Fixed()->GetTags())
            offsets += t->GetId() == 23;
        EXPECT_EQ(offsets, 4);
        // The setup list in its order.
        std::string setup;
        // Two list names with "setp" as the second mean a chunk lying directly in the setup list.
        // Deeper chunks and the headers of nested lists are left out, so only the list's own order
        // is compared.
        for (const TSeen& each : all)
            if (each.lists.size() == 2 && each.lists[1] == "setp" && each.id != "LIST")
                setup += each.id + ",";
        EXPECT_EQ(setup, "clt ,nnfo,stbl,");
    }
}

TEST(NiffExportSetupTest, InfoTextsAndFontStyles)
{
    ExportDocument doc(1, 1);
    FillSimple(doc, doc.part);
    // An empty title must leave out its chunk entirely, whereas the composer set next must produce
    // one.
    doc.Score().SetTitle("");
    doc.Score().SetComposer("Someone");
    CETextStyleMgr& styles = doc.Score().GetTextStyles();
    ASSERT_GE(styles.GetSize(), 2);
    // The styles are edited as copies, so the changes reach the score only through SetAt below.
    tagETextStyle bold = styles.GetAt(0);
    bold.font.weight = 700;
    bold.font.italic = 1;
    bold.font.height = -12;
    tagETextStyle almost = styles.GetAt(1);
    almost.font.weight = 600;
    almost.font.underline = 1;
    styles.SetAt(0, bold);
    styles.SetAt(1, almost);
    ASSERT_EQ(doc.Export(), CEMF_FIN::kOk);
    const std::vector<TSeen> all = doc.Chunks();
    EXPECT_EQ(OfKind(all, "IART").size(), 1u);
    EXPECT_TRUE(OfKind(all, "INAM").empty());
    const std::vector<TSeen> fonts = OfKind(all, "fntd");
    ASSERT_EQ(static_cast<int>(fonts.size()), styles.GetSize());
    // The height of -12 is written without its sign and times 20, giving 240. In the style byte
    // bold is 1, italic 2 and underline 4; weight 600 does not count as bold, so the second font
    // has only 4.
    EXPECT_EQ(fonts[0].Short(2), 240);
    EXPECT_EQ(fonts[0].Byte(8), 1 | 2);
    EXPECT_EQ(fonts[1].Byte(8), 4);
}

TEST(NiffExportSetupTest, StaffPartsGiveEachStaffOfAnInstrumentItsOwnId)
{
    ExportDocument doc(3, 1);
    FillSimple(doc, doc.part);
    CInstrumentTemplateTable table = CInstrumentTemplateTable::Empty();
    ASSERT_EQ(table.Add(), 0);
    ASSERT_EQ(table.Add(), 1);
    table.SetName(0, "Piano");
    table.SetName(1, "Violin");
    doc.Score().SetInstrumentTemplates(table);
    // Staves 0 and 1 share the piano template and staff 2 has the violin, so there are three
    // staves but only two instruments.
    doc.Grid().GetStaff(0)->SetTemplateIndex(0);
    doc.Grid().GetStaff(1)->SetTemplateIndex(0);
    doc.Grid().GetStaff(2)->SetTemplateIndex(1);
    platform::ScriptedUi ui;
    // The override has to stay in place through both exports, since each is expected to raise one
    // request. The request count adds up, 1 after the first and 2 after the second.
    platform::UiOverride installed(ui);
    CEMF_FIN::TOptions options;
    options.staffParts = true;
    ASSERT_EQ(doc.Export(options), CEMF_FIN::kOk) << doc.exporter.GetLastMessage();
    const std::vector<TSeen> all = doc.Chunks();
    std::vector<int> ids;
    for (const TSeen& header : OfKind(all, "sthd"))
        ids.push_back(header.TagShort(32));
    // Every staff gets an id of its own, even the two that belong to the same piano.
    EXPECT_EQ(ids, std::vector<int>({ 0, 1, 2 }));
    // One description per instrument: the piano with two staves.
    const std::vector<TSeen> parts = OfKind(all, "part");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].Byte(6), 2);
    EXPECT_EQ(parts[1].Byte(6), 1);
    ASSERT_EQ(ui.Requests().size(), 1u);

    // With all staves the piano is described by two parts of one staff.
    options.allStaves = true;
    ASSERT_EQ(doc.Export(options), CEMF_FIN::kOk);
    const std::vector<TSeen> split = OfKind(doc.Chunks(), "part");
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(split[0].Short(0), 0);
    EXPECT_EQ(split[1].Short(0), 1);
    EXPECT_EQ(split[2].Short(0), 2);
    EXPECT_EQ(ui.Requests().size(), 2u);
}

TEST(NiffExportFailureTest, WriteFailureNamesTheFileAndLeavesNothing)
{
    ExportDocument doc(1, 1);
    FillSimple(doc, doc.part);
    // A folder that cannot be made: a file stands in its place.
    std::ofstream(doc.Path("blocker")) << "x";
    // The path leads through a plain file as if it were a folder, so the tree can be built but the
    // file cannot be opened for writing.
    const fs::path path = doc.Path("blocker") / "out.nif";
    EXPECT_EQ(doc.exporter.ExportNiff(doc.Score(), path.string(), {}), CEMF_FIN::kWriteFailed);
    EXPECT_NE(doc.exporter.GetLastMessage().find(path.string()), std::string::npos) << doc.exporter.GetLastMessage();
    EXPECT_FALSE(fs::exists(path));
}

TEST(NiffExportFailureTest, StringTableBeyondShortFormsFailsWithAMessage)
{
    ExportDocument doc(1, 1);
    FillSimple(doc, doc.part);
    auto* text = new CTextChunk(doc.NewId());
    CTextLines lines;
    // The third text would start beyond 32767.
    lines.lines = { std::string(20000, 'a'), std::string(20000, 'b'), std::string(10, 'c') };
    // The first two texts take up 40000 characters, so the third starts past the largest offset a
    // 16-bit signed field can hold.
    text->SetLines(lines);
    text->SetPosition(1000);
    doc.At(0).AddChunk(text);
    // FillSimple laid the part out before the text was added, so the layout is repeated here.
    doc.part->LayoutSystems();
    const fs::path path = doc.Path("big.nif");
    EXPECT_EQ(doc.exporter.ExportNiff(doc.Score(), path.string(), {}), CEMF_FIN::kBuildFailed);
    EXPECT_NE(doc.exporter.GetLastMessage().find("32767"), std::string::npos) << doc.exporter.GetLastMessage();
    EXPECT_NE(doc.exporter.GetLastMessage().find(path.string()), std::string::npos);
    // The limit is met while the tree is being built, so nothing has been written at the path. The
    // same exporter then succeeds there with long forms, which shows that the failure leaves it
    // usable.
    EXPECT_FALSE(fs::exists(path));
    // The long forms address it.
    CEMF_FIN::TOptions options;
    options.longForms = true;
    EXPECT_EQ(doc.exporter.ExportNiff(doc.Score(), path.string(), options), CEMF_FIN::kOk);
    EXPECT_TRUE(fs::exists(path));
}
