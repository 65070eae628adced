/*
 * Builds small score files in memory with the legacytest writer, saves them to disk or hands them
 * over as a stream, and checks what CEnfLegacyReader makes of them. SampleFile is the common
 * starting point: the tests change a copy of it, turn it into bytes with FileBytes and read it
 * back through CEnfReader. The header has to be read before CEnfLegacyReader::Read, because the
 * layout that follows depends on the version. Expected lengths are written as dots * 9144 / 300 in
 * integer arithmetic, so each one truncates just as the reader's own conversion does.
 */
#include "score/EnfLegacyReader.h"

#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "score/PageImage.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "tests/score/EnfLegacyWriter.h"
#include "tests/support/TestFolders.h"

using namespace legacytest;

namespace {

// The list holds both sides of several layout changes, such as 266 and 267 for stored text styles,
// 275 and 276 for the template index, and 290 and 291 for the crescendo voice. A new version
// threshold in the reader needs its two neighbours here to be covered by the sample test.
const std::vector<unsigned> kVersions = { 265, 266, 267, 271, 272, 273, 275, 276, 279, 280, 282, 283, 285, 286, 287,
    288, 290, 291, 292, 296, 297, 298, 299 };

// Height and width are passed through as given, so a caller can store a positive height or a
// nonzero width and check that reading turns them into a height of at most 0 and a width of 0.
std::string StyleRecord(const std::string& name, int height, int width)
{
    tagETextStyle style;
    style.SetName(name);
    style.font.height = height;
    style.font.width = width;
    style.SetFaceName("Arial");
    style.colour = 0x00112233;
    return style.ToLibraryRecord();
}

// The rectangle and the offset are in dots, not page units. The count keeps the default of Record,
// so a test that needs another count sets it afterwards.
Record MakeRecord(const std::string& tag, std::array<int, 4> rect, Bytes body = {}, int offset = 0)
{
    Record record;
    record.tag = tag;
    record.rect = rect;
    record.offset = offset;
    record.body = std::move(body);
    return record;
}

// A file with one part of two staves, one page and one line, in the layout of `version`.
File SampleFile(unsigned v)
{
    File file;
    file.version = v;
    // The heights have mixed signs on purpose: 12 must come back as -12, while -10 must stay -10.
    // The position matters too, since text entries refer to a style by its index in this list.
    file.styles = { StyleRecord("Body", 12, 5), StyleRecord("Words", -10, 4), StyleRecord("Big", 24, 0) };
    // The two pairs differ in both values, so taking the wrong entry or the wrong half of a pair
    // shows up in the staff height that is read.
    file.staffSizes = { { 0, 40 }, { 7, 48 } };
    file.title = "Sonata";
    file.composer = "M\xFCller"; // Windows-1252

    Part part;
    part.name = "Piano";
    // The template index exists in files from version 276. Below that the second staff expects -1,
    // the value that stands for no template in these checks.
    part.staves
        = { { { 0, 1, 2, 3 }, 0x13, -1, "Right", "R." }, { { 40, 0, 0, 0 }, 7, v >= 276 ? 3 : -1, "Left", "L." } };
    Page page;
    page.imagePath = "C:\\scans\\page1.tif";
    page.pageNumber = 2;

    Line line;
    // Each entry gives the staff index, the staff-size index and the vertical position in dots.
    // The size indices are crossed, so staff 0 gets height 48 and staff 1 gets height 40; mixing
    // up the two indices would fail the test.
    line.entries = { { 0, 1, 150 }, { 1, 0, -300 } };
    RecordList first;
    // The first and third values are the left and right edges in dots: 60 becomes 1828 page units
    // and 2460 becomes 74980.
    first.dimensions = { 60, 0, 2460, 0 };
    // The bodies must have exactly the length that the version prescribes, because the next record
    // starts straight after. For a stem this gives 9 bytes up to version 272, 12 from 273, 15 from
    // 289, 16 from 293 and 20 from 296.
    first.records = { MakeRecord("barl", { 100, 0, 104, 200 }, BarlineBody(131, 0, 0)),
        MakeRecord("clef", { 110, 10, 150, 190 }, Bytes().U8(0x81).Zeros(1), 5),
        MakeRecord("stem", { 300, 20, 310, 180 },
            Bytes().U8(4).Zeros(v >= 296 ? 19
                    : v >= 293           ? 15
                    : v >= 289           ? 14
                    : v >= 273           ? 11
                                         : 8)) };
    if (v >= 266) {
        // Lyrics and a text need the text block of files from version 266.
        const std::size_t lyric
            = AddLyricEntry(first.text, { { 12, "Hal" }, { 0x1E, "le" }, { 15, "" }, { 12, "" }, { 0, "lu" } });
        const std::size_t text = AddTextEntry(first.text, "Allegro ma non tr\xF6ppo", 1);
        // Records address the text block backwards from its end, so an offset can be worked out
        // only after the last entry has been added. Taken earlier, it would miss the bytes
        // appended later and point to the wrong place.
        const auto offset = [&first](std::size_t entry) { return static_cast<unsigned>(first.text.Size() - entry); };
        first.records.push_back(MakeRecord("vrte", { 280, 0, 290, 200 }, EventBody(v, offset(lyric))));
        first.records.push_back(MakeRecord("text", { 400, -60, 600, -20 }, TextBody(offset(text))));
    }
    first.records.push_back(MakeRecord("cres", { 500, 210, 900, 230 }, CresBody(v, 3, 80, 1, 2)));
    first.records.push_back(MakeRecord("barl", { 1200, 0, 1204, 200 }, BarlineBody(133, 0x11, 2)));
    first.records.push_back(MakeRecord("send", { 0, 0, 0, 0 }));
    // This record lies behind "send" and has a tag of no known kind. The reader has to step over
    // it to reach the second list, yet must not keep it.
    first.after = { MakeRecord("zzzz", { 1, 2, 3, 4 }) };
    // A count of 2 makes this one record stand for two in the list's total, so the reader has to
    // add up counts and not records.
    first.after[0].count = 2;
    RecordList second;
    // There is one list for each staff entry of the line, and even a list without music needs its
    // closing "send".
    second.records = { MakeRecord("sbeg", { 0, 0, 0, 0 }), MakeRecord("send", { 0, 0, 0, 0 }) };
    line.lists = { first, second };
    page.lines = { line };
    part.pages = { page };
    file.parts = { part };
    return file;
}

// The name serves for both the folder and the file, so tests that use different names do not
// overwrite each other's output.
std::filesystem::path WriteFile(const std::string& name, const File& file)
{
    const auto path = testsupport::FreshOutputFolder("legacy-" + name) / (name + ".enf");
    WriteBytes(path, FileBytes(file).data);
    return path;
}

// Reads a file written to disk as the loader would: whole file, header, then the old layout.
bool ReadPath(const std::filesystem::path& path, CEnfLegacyFile& file, std::string* error)
{
    // The path given here is where the file name in the damage messages comes from. If reading the
    // bytes or the header fails, the function returns false and leaves the error text as it was.
    CEnfReader reader(path.string(), nullptr);
    if (!reader.ReadFile() || !reader.ReadFileHeader())
        return false;
    return CEnfLegacyReader::Read(reader, file, error);
}

bool ReadFile(const std::string& name, const File& written, CEnfLegacyFile& file, std::string* error = nullptr)
{
    return ReadPath(WriteFile(name, written), file, error);
}

// Runs the same content through each listed version and expects the same result, except for fields
// that a version does not store. Those are compared with their fallback, such as -1 for a template
// index or a voice.
TEST(EnfLegacyReader, SampleFileReadsAlikeInEveryVersion)
{
    for (unsigned v : kVersions) {
        SCOPED_TRACE(v);
        CEnfLegacyFile file;
        std::string error;
        ASSERT_TRUE(ReadFile("sample-" + std::to_string(v), SampleFile(v), file, &error)) << error;
        EXPECT_EQ(file.version, v);
        EXPECT_EQ(file.title, "Sonata");
        // The Windows-1252 byte 0xFC of the file must arrive as UTF-8, which takes two bytes.
        EXPECT_EQ(file.composer, "M\u00FCller");
        EXPECT_EQ(file.hasTextStyles, v >= 267);
        EXPECT_EQ(file.hasDrumPatterns, v >= 292);
        ASSERT_EQ(file.staffSizes.GetCount(), 2);
        ASSERT_EQ(file.parts.size(), 1u);

        const CEnfLegacyPart& part = file.parts[0];
        EXPECT_EQ(part.name, "Piano");
        ASSERT_EQ(part.staves.size(), 2u);
        EXPECT_EQ(part.staves[0].programs, (std::array<std::uint8_t, 4> { 0, 1, 2, 3 }));
        EXPECT_EQ(part.staves[0].connectionFlags, 0x13);
        EXPECT_EQ(part.staves[0].templateIndex, -1);
        EXPECT_EQ(part.staves[0].name, "Right");
        EXPECT_EQ(part.staves[0].abbreviation, "R.");
        EXPECT_EQ(part.staves[1].programs[0], 40);
        EXPECT_EQ(part.staves[1].templateIndex, v >= 276 ? 3 : -1);
        EXPECT_EQ(part.staves[1].name, "Left");

        ASSERT_EQ(part.pages.size(), 1u);
        const CEnfLegacyPage& page = part.pages[0];
        EXPECT_EQ(page.resolution, 300);
        // SampleFile leaves the page size and resolution at the writer's defaults. The expected
        // values are 8.5 and 11 times 9144, or 2550 by 3300 dots at resolution 300.
        EXPECT_EQ(page.format.width, 77724);
        EXPECT_EQ(page.format.height, 100584);
        EXPECT_EQ(page.imagePath, "C:\\scans\\page1.tif");
        EXPECT_EQ(page.pageNumber, 2);
        ASSERT_EQ(page.lines.size(), 1u);

        const CEnfLegacyLine& line = page.lines[0];
        ASSERT_EQ(line.staves.size(), 2u);
        ASSERT_EQ(line.lists.size(), 2u);
        EXPECT_EQ(line.staves[0].staffIndex, 0);
        EXPECT_EQ(line.staves[0].y, 150 * 9144 / 300);
        EXPECT_EQ(line.staves[0].staffHeight, 48) << "the staff height is the second value of the size entry";
        // The conversion comes before the division by four: 48 * 9144 / 300 gives 1463, and a
        // quarter of that is 365 after truncation. Another order of the steps could round
        // differently.
        EXPECT_EQ(line.staves[0].space, 48 * 9144 / 300 / 4);
        EXPECT_EQ(line.staves[1].staffIndex, 1);
        EXPECT_EQ(line.staves[1].y, -9144);
        EXPECT_EQ(line.staves[1].staffHeight, 40);

        const CEnfLegacyRecordList& list = line.lists[0];
        EXPECT_EQ(list.GetLeftEdge(), 60 * 9144 / 300);
        EXPECT_EQ(list.GetRightEdge(), 2460 * 9144 / 300);
        std::vector<std::string> tags;
        for (const CEnfLegacyRecord& record : list.records)
            tags.push_back(TagToString(record.tag));
        const std::vector<std::string> expected = v >= 266
            ? std::vector<std::string> { "barl", "clef", "stem", "vrte", "text", "cres", "barl", "send" }
            : std::vector<std::string> { "barl", "clef", "stem", "cres", "barl", "send" };
        EXPECT_EQ(tags, expected) << "the records past \"send\" are dropped";
        const CEnfLegacyRecord& clef = list.records[1];
        EXPECT_EQ(clef.kind, 0x81);
        EXPECT_EQ(clef.x1, 110 * 9144 / 300);
        // From version 285 the offset is a length and is converted, so 5 dots become 152 units.
        // Older files keep the plain 5.
        EXPECT_EQ(clef.offset, v >= 285 ? 5 * 9144 / 300 : 5);
        EXPECT_EQ(list.records[2].duration, 4);
        // The list is indexed from its end because files below 266 lack the "vrte" and "text"
        // records, which shifts the positions after the stem.
        const CEnfLegacyRecord& closing = list.records[list.records.size() - 2];
        EXPECT_EQ(closing.kind, 133);
        EXPECT_EQ(closing.ending, 0x11);
        EXPECT_EQ(closing.number, 2);
        const CEnfLegacyRecord& cres = list.records[list.records.size() - 3];
        EXPECT_EQ(cres.link, 3);
        EXPECT_EQ(cres.value, 80);
        EXPECT_EQ(cres.voice, v >= 291 ? 2 : -1);
        // Syllables with empty text come back as their separator: kind 15 gives "_" and kind 12
        // gives "-". Kinds 12 and 0x1E both end in a hyphen here, and kind 0 ends the word with a
        // space.
        if (v >= 266) {
            const std::vector<CEnfLegacySyllable> lyrics
                = { { "Hal", '-' }, { "le", '-' }, { "_", '_' }, { "-", '-' }, { "lu", ' ' } };
            EXPECT_EQ(list.records[3].lyrics, lyrics);
            EXPECT_EQ(list.records[4].text, "Allegro ma non tr\u00F6ppo");
            EXPECT_EQ(list.records[4].textStyle, 1);
        }
        EXPECT_EQ(line.lists[1].records.size(), 2u);
    }
}

// Up to version 297 the first two stored styles become "Default" and "Lyric", three built-in
// styles follow, and the remaining stored styles move up by three. From 298 the stored list is
// taken as it is, so the same style index leads to different slots.
TEST(EnfLegacyReader, TextStyleSlotsBeforeAndFrom298)
{
    std::string longName = StyleRecord("", 30, 9);
    longName.replace(0, 64, std::string(64, 'N')); // a name that fills its field without a terminator

    // Replaces the text block together with the records that point into it. Keeping the sample's
    // lyric and text records would leave them with offsets into a block that no longer exists.
    auto textFile = [&longName](unsigned v) {
        File file = SampleFile(v);
        file.styles.push_back(longName);
        RecordList& list = file.parts[0].pages[0].lines[0].lists[0];
        list.text = Bytes();
        const std::size_t entry = AddTextEntry(list.text, "dolce", 2);
        list.records
            = { MakeRecord("text", { 0, 0, 10, 10 }, TextBody(static_cast<unsigned>(list.text.Size() - entry))),
                  MakeRecord("send", { 0, 0, 0, 0 }) };
        list.after.clear();
        return file;
    };

    CEnfLegacyFile v297;
    std::string error;
    ASSERT_TRUE(ReadFile("styles-297", textFile(297), v297, &error)) << error;
    const CETextStyleMgr builtIn;
    // Four stored styles plus the three built-in ones. Stored style 2, "Big", therefore lands in
    // slot 5 and the long name, stored as style 3, in slot 6.
    ASSERT_EQ(v297.textStyles.GetSize(), 4 + 3);
    EXPECT_EQ(v297.textStyles.GetAt(0).GetName(), "Default");
    EXPECT_EQ(v297.textStyles.GetAt(0).GetFaceName(), "Arial");
    EXPECT_EQ(v297.textStyles.GetAt(1).GetName(), "Lyric");
    for (int slot = 2; slot <= 4; ++slot) {
        EXPECT_EQ(v297.textStyles.GetAt(slot).GetName(), builtIn.GetAt(slot).GetName());
        EXPECT_EQ(v297.textStyles.GetAt(slot).GetFaceName(), builtIn.GetAt(slot).GetFaceName());
    }
    EXPECT_EQ(v297.textStyles.GetAt(5).GetName(), "Big");
    EXPECT_EQ(v297.textStyles.GetAt(6).GetName(), std::string(63, 'N')) << "a full name field is cut and terminated";
    // A negative height is a character height, in the manner of Windows font records, and a width
    // of 0 leaves the width to the font. The built-in slots must follow the same rule as the
    // stored ones.
    for (int slot = 0; slot < v297.textStyles.GetSize(); ++slot) {
        EXPECT_LE(v297.textStyles.GetAt(slot).font.height, 0) << slot;
        EXPECT_EQ(v297.textStyles.GetAt(slot).font.width, 0) << slot;
    }
    EXPECT_EQ(v297.textStyles.GetAt(0).font.height, -12);
    EXPECT_EQ(v297.textStyles.GetAt(1).font.height, -10);
    const CEnfLegacyRecord& text297 = v297.parts[0].pages[0].lines[0].lists[0].records[0];
    EXPECT_EQ(text297.text, "dolce");
    EXPECT_EQ(text297.textStyle, 5) << "style 2 of a version-297 file is the first style after the built-in slots";

    CEnfLegacyFile v298;
    ASSERT_TRUE(ReadFile("styles-298", textFile(298), v298, &error)) << error;
    ASSERT_EQ(v298.textStyles.GetSize(), 4);
    EXPECT_EQ(v298.textStyles.GetAt(0).GetName(), "Body");
    EXPECT_EQ(v298.textStyles.GetAt(2).GetName(), "Big");
    EXPECT_EQ(v298.textStyles.GetAt(2).font.height, -24);
    EXPECT_EQ(v298.parts[0].pages[0].lines[0].lists[0].records[0].textStyle, 2);

    // Fewer than two stored styles: two are read all the same (the count only sizes the set).
    File few = SampleFile(290);
    // The count written to the file is overridden separately from the styles that follow it. With
    // a count of 1 and two records present, the set has 1 + 3 = 4 slots, and the second record
    // still fills the "Lyric" slot.
    few.styleCount = 1;
    few.styles.resize(2);
    CEnfLegacyFile read;
    ASSERT_TRUE(ReadFile("styles-few", few, read, &error)) << error;
    EXPECT_EQ(read.textStyles.GetSize(), 4);
    EXPECT_EQ(read.textStyles.GetAt(1).GetName(), "Lyric");
}

// A damaged file fails with a message that names it and leaves the caller's data untouched.
TEST(EnfLegacyReader, DamagedFilesAreRefused)
{
    struct Case {
        // The name also becomes the file name, which the error message has to quote.
        const char* name;
        const char* reason; // a part of the message that says what is damaged
        std::function<void(File&)> damage;
    };
    // The explicit reference return type is needed. Without it the lambda would return a copy, and
    // the damage would never reach the file that is written.
    auto firstList = [](File& f) -> RecordList& { return f.parts[0].pages[0].lines[0].lists[0]; };
    auto secondList = [](File& f) -> RecordList& { return f.parts[0].pages[0].lines[0].lists[1]; };
    // In the sample for version 299, record 3 is the "vrte" event with the lyrics and record 4 is
    // the text. The cases below rely on these positions, so inserting a record before them in
    // SampleFile breaks the cases.
    auto textRecord = [firstList](File& f) -> Record& { return firstList(f).records[4]; };
    // Places in the messages count from 1 and indices from 0, so "staff entry 2: staff index 2"
    // means the second entry asks for a third staff. The numbers follow from the sample: a height
    // of -48 gives a space of -1463 / 4 = -365, and a count of 0xFFFF reads as a signed -1.
    const std::vector<Case> cases = {
        { "no-send", "before its \"send\" record", [&](File& f) { secondList(f).records.pop_back(); } },
        { "zero-count-after-send", "a count of 0",
            [&](File& f) {
                RecordList& list = firstList(f);
                list.after[0].count = 0;
                list.total = static_cast<int>(list.records.size()); // every record counts 1: one more is wanted
            } },
        { "resolution-0", "page 1: the page has a resolution of 0",
            [](File& f) { f.parts[0].pages[0].resolution = 0; } },
        { "staff-height-0", "staff space of 0", [](File& f) { f.staffSizes[1].second = 0; } },
        { "staff-height-negative", "staff space of -365", [](File& f) { f.staffSizes[1].second = -48; } },
        { "staff-index", "staff entry 2: staff index 2 is outside",
            [](File& f) { f.parts[0].pages[0].lines[0].entries[1].staff = 2; } },
        { "staff-size-index", "staff-size index 2 is outside the 2 staff sizes",
            [](File& f) { f.parts[0].pages[0].lines[0].entries[0].size = 2; } },
        { "no-staff-sizes", "outside the 0 staff sizes", [](File& f) { f.staffSizes.clear(); } },
        { "negative-staff-size-count", "staff-size table has a negative count",
            [](File& f) { f.staffSizeCount = 0xFFFF; } },
        { "text-offset-beyond", "text offset 52 is outside",
            [&](File& f) { textRecord(f).body = TextBody(static_cast<unsigned>(firstList(f).text.Size() + 1)); } },
        { "text-offset-too-small", "text offset 3 is outside", [&](File& f) { textRecord(f).body = TextBody(3); } },
        { "text-offset-0", "text offset 0 is outside", [&](File& f) { textRecord(f).body = TextBody(0); } },
        { "text-start-outside", "text offset 6 is outside",
            [&](File& f) {
                // The text entry was added last, and its six-byte head ends the block. The first
                // two bytes of that head hold the size, low byte first, so 0xFF and 0x7F make it
                // 32767, far more than the bytes in front of it.
                Bytes& block = firstList(f).text;
                block.data[block.Size() - 6] = 0xFF; // a size that puts the text before the block
                block.data[block.Size() - 5] = 0x7F;
            } },
        { "text-without-end", "text offset 9 is outside",
            [&](File& f) {
                // The entry's head first, its text after it (a size of 0) running to the end of the block.
                firstList(f).text = Bytes().U16(0).U8(1).U8(0).Zeros(2).Raw("abc");
                // The block is 6 + 3 = 9 bytes long, so offset 9 points to the head at its very
                // start. No zero byte follows "abc", so the text would run on past the block.
                textRecord(f).body = TextBody(9);
                // An event may have offset 0, meaning no lyrics, although a text may not. Clearing
                // it keeps the event's old offset from being reported in place of the text.
                firstList(f).records[3].body = EventBody(f.version, 0);
            } },
        { "text-style", "text style 9 is outside the 3 text styles",
            [&](File& f) {
                RecordList& list = firstList(f);
                list.text = Bytes();
                const std::size_t entry = AddTextEntry(list.text, "x", 9);
                textRecord(f).body = TextBody(static_cast<unsigned>(list.text.Size() - entry));
                firstList(f).records[3].body = EventBody(f.version, 0);
            } },
        { "lyrics-without-end", "lyric offset 9 is outside",
            [&](File& f) {
                // The head first (a size of 0), the first kind byte as its last byte, the syllables to the end.
                firstList(f).text = Bytes().U16(0).U8(1).U8(0).U8(0).U8(12).Raw("abc");
                firstList(f).records[3].body = EventBody(f.version, 9);
                // The text record points to the same unfinished entry, but the event comes first
                // in the list, so the lyric is what gets reported.
                textRecord(f).body = TextBody(9);
            } },
        { "lyric-offset", "lyric offset 4000 is outside",
            [&](File& f) { firstList(f).records[3].body = EventBody(f.version, 4000); } },
        { "part-count", "part 2, page 1, line 1, staff entry 2: the data ends early",
            [](File& f) { f.parts.push_back(f.parts[0]); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new sample, so one kind of damage never carries over into the
        // next.
        File written = SampleFile(299);
        c.damage(written);
        auto bytes = FileBytes(written).data;
        // Adding a part to the model alone gives a valid file with two parts. The bytes must be
        // cut after writing to make the count promise more than the data holds.
        if (std::string(c.name) == "part-count")
            bytes.resize(bytes.size() - 20); // the second part ends early
        const auto path
            = testsupport::FreshOutputFolder(std::string("legacy-") + c.name) / (std::string(c.name) + ".enf");
        WriteBytes(path, bytes);

        CEnfLegacyFile file;
        // A marker for the rule that a failed read changes nothing: the title must survive and no
        // part may have been added.
        file.title = "untouched";
        std::string error;
        EXPECT_FALSE(ReadPath(path, file, &error));
        EXPECT_NE(error.find("\"" + std::string(c.name) + ".enf\""), std::string::npos) << error;
        EXPECT_NE(error.find("damaged"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(file.title, "untouched");
        EXPECT_TRUE(file.parts.empty());
    }
}

// Every cut of a whole file, at any byte, is refused without reading past the data.
TEST(EnfLegacyReader, EveryTruncationIsRefused)
{
    // One version on each side of 285, where the record header grows from two to four bytes after
    // the tag.
    for (unsigned v : { 272u, 299u }) {
        const std::vector<std::uint8_t> whole = FileBytes(SampleFile(v)).data;
        // Starts at 6 because the header must still be readable: the test is about the data behind
        // it. The full size is left out, since the whole file is valid.
        for (std::size_t size = 6; size < whole.size(); ++size) {
            // The cut data goes through memory and not through a file, which keeps thousands of
            // possible cuts cheap. Such a reader has no file name, so only the word "damaged" is
            // checked.
            CEnfWriter writer;
            for (std::size_t i = 0; i < size; ++i)
                writer.WriteU8(whole[i]);
            CEnfReader reader(writer, nullptr);
            ASSERT_TRUE(reader.ReadFileHeader());
            CEnfLegacyFile file;
            std::string error;
            ASSERT_FALSE(CEnfLegacyReader::Read(reader, file, &error)) << v << " cut at " << size;
            ASSERT_NE(error.find("damaged"), std::string::npos) << error;
        }
    }
}

// Separates the two steps: reading the score only carries the image path along as text, and the
// image list decides whether to open it.
TEST(EnfLegacyReader, ImagePathsOpenOnlyRegularFiles)
{
    const auto folder = testsupport::FreshOutputFolder("legacy-image-fifo");
    const auto fifo = folder / "scan.tif";
    // Opening a FIFO for reading normally blocks until a writer appears, so an attempt to load it
    // would hang the test and not merely fail. The folder has to be fresh because mkfifo fails on
    // an existing path.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    File written = SampleFile(299);
    written.parts[0].pages[0].imagePath = fifo.string();
    CEnfLegacyFile file;
    std::string error;
    ASSERT_TRUE(ReadFile("image-fifo", written, file, &error)) << error;
    const std::string& path = file.parts[0].pages[0].imagePath;
    EXPECT_EQ(path, fifo.string());
    CPageImageList images;
    EXPECT_FALSE(images.SetAt(0, path, 0, {})) << "a path that names a FIFO is never opened";
    // A refused image still gets its entry, so the page index stays usable and callers have to ask
    // IsLoaded.
    ASSERT_NE(images.GetAt(0), nullptr);
    EXPECT_FALSE(images.GetAt(0)->IsLoaded());
}

} // namespace
