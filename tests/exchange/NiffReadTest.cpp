/*
 * Opens NIFF files with CNiffRead and checks what it answers, refuses and walks through. A test
 * has BuildFile turn a FileSpec into bytes, sometimes patches them, and passes them to OpenBytes,
 * which writes them to disk and opens them under a scripted user interface, so that messages can
 * be counted and read. Refusals are judged by the reader's status and message, good files by its
 * tables of pages, systems and staves or through a cursor. A cursor selects a page, a system and a
 * staff, and then steps through that staff's chunks.
 */
#include "exchange/NiffRead.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "exchange/NiffFormat.h"
#include "platform/ScriptedUi.h"
#include "tests/exchange/NiffReadTestFiles.h"

using namespace niffread_test;

namespace {

// Opens `bytes` as a file under a scripted user interface; the messages shown are kept.
struct Opened {
    // 1 when the file opened and 0 when it was refused; the reason for a refusal stays in the
    // reader's GetLastStatus.
    int result = 0;
    // The path really written. Messages quote it, so tests compare with this and not with the name
    // they passed.
    std::string path;
    std::vector<platform::ScriptedUi::Request> messages;
};

// The override lasts for this call only: installed is destroyed before ui, and the requests are
// copied out before either goes. The reader belongs to the caller and can be queried afterwards.
Opened OpenBytes(CNiffRead& reader, const std::string& name, const std::string& bytes)
{
    platform::ScriptedUi ui;
    platform::UiOverride installed(ui);
    Opened opened;
    opened.path = WriteFile(name, bytes).string();
    opened.result = reader.Open(opened.path);
    opened.messages = ui.Requests();
    return opened;
}

TNiffRect Rect(int left, int top, int right, int bottom)
{
    return { left, top, right, bottom };
}

} // namespace

TEST(NiffReadTest, OpensTheWritersFilesInBothForms)
{
    for (const bool longForms : { false, true }) {
        SCOPED_TRACE(longForms);
        FileSpec spec;
        spec.longForms = longForms;
        // The version goes with the form, 6a for short and 6b for long, and comes back as index 0
        // or 1.
        spec.version = longForms ? "6b" : "6a";
        spec.systems = { { StaffSpec(), StaffSpec() }, { StaffSpec() } };
        spec.systems[0][1].y = 500;
        spec.systems[0][1].x = 150;
        spec.systems[0][1].width = 2100;
        spec.systems[1][0].y = 900;
        CNiffRead reader;
        const Opened opened = OpenBytes(reader, "both-forms", BuildFile(spec));
        ASSERT_EQ(opened.result, 1) << reader.GetLastMessage();
        EXPECT_TRUE(opened.messages.empty());
        EXPECT_EQ(reader.IsLongForms(), longForms);
        EXPECT_EQ(reader.GetVersionIndex(), longForms ? 1 : 0);
        EXPECT_EQ(reader.GetAbsoluteUnits(), 300);
        ASSERT_EQ(reader.GetPartCount(), 1);
        std::int32_t nameOffset = -1;
        ASSERT_TRUE(reader.GetStringOffset(reader.GetPart(0).GetContent(), 2, nameOffset));
        EXPECT_EQ(reader.GetString(nameOffset), "Violin");
        EXPECT_FALSE(reader.GetPart(1));
        EXPECT_TRUE(reader.GetInfoList());
        EXPECT_FALSE(reader.IsOlderProduct());

        EXPECT_EQ(reader.GetPageCount(), 1);
        EXPECT_EQ(reader.GetSystemCount(0), 2);
        // An index past the end answers -1 and not 0, so it cannot be mistaken for an empty page.
        EXPECT_EQ(reader.GetSystemCount(1), -1);
        EXPECT_EQ(reader.GetStaffCount(0, 0), 2);
        EXPECT_EQ(reader.GetStaffCount(0, 1), 1);
        EXPECT_EQ(reader.GetStaffCount(0, 2), -1);
        EXPECT_EQ(reader.GetStaffLineCount(0, 0, 1), 5);
        EXPECT_EQ(reader.GetStaffLineCount(0, 0, 2), -1);
        // A staff takes its header's placement; its system spans its staves.
        ASSERT_EQ(reader.GetStaves().size(), 3u);
        EXPECT_EQ(reader.GetStaves()[0].rect, Rect(200, 300, 2199, 399));
        // The edges are inclusive: x 150 and width 2100 give a right edge of 150 + 2100 - 1 =
        // 2249.
        EXPECT_EQ(reader.GetStaves()[1].rect, Rect(150, 500, 2249, 599));
        // The smallest rectangle around both staves: the top comes from the first, the other three
        // edges from the second.
        EXPECT_EQ(reader.GetSystems()[0].rect, Rect(150, 300, 2249, 599));
        EXPECT_EQ(reader.GetSystems()[1].rect, Rect(200, 900, 2199, 999));
        EXPECT_EQ(reader.GetPages()[0].width, 2550);
        EXPECT_EQ(reader.GetPages()[0].height, 3300);
    }
}

TEST(NiffReadTest, StaffHeaderGivesLineCountAndId)
{
    FileSpec spec;
    spec.systems[0][0].lineCount = 4;
    spec.systems[0][0].id = 7;
    CNiffRead reader;
    ASSERT_EQ(OpenBytes(reader, "staff-tags", BuildFile(spec)).result, 1);
    EXPECT_EQ(reader.GetStaffLineCount(0, 0, 0), 4);
    EXPECT_EQ(reader.GetStaffLineCount(0, 0, 1), 5);
    const int cursor = reader.OpenCursor();
    EXPECT_EQ(reader.MoveStaff(cursor, 0), 0);
    EXPECT_EQ(reader.GetStaffId(cursor), 7);
    EXPECT_EQ(reader.MoveStaff(cursor, 1), 1);
    EXPECT_EQ(reader.GetStaffId(cursor), 0xFFFF);
}

// Every refusal: the status, the message with the file's name, the icon, and a reader left empty.
TEST(NiffReadTest, DamagedFilesAreRefusedWithTheirMessage)
{
    struct Case {
        const char* name;
        std::function<std::string()> make;
        int status;
        unsigned message;
        platform::Icon icon;
    };
    const std::string good = BuildFile(FileSpec());
    // Patches a copy of the good file. The returned lambda holds its own copy of the bytes, so the
    // damage of one row cannot reach another.
    const auto mutate = [good](auto change) {
        return [good, change] {
            std::string bytes = good;
            change(bytes);
            return bytes;
        };
    };
    // For damage best described in the spec: the file is laid out from the changed values instead
    // of being patched afterwards.
    const auto spec = [](auto change) {
        return [change] {
            FileSpec s;
            change(s);
            return BuildFile(s);
        };
    };
    using platform::Icon;
    // Each row breaks one thing and fixes its status: -1 for the size, -2 for a wrong signature or
    // a file of twelve bytes, -4 for the setup, -5 for the data, -6 for the version and -7 for
    // units or page size. In tag-past-its-chunk, the stem's 8-byte header is followed by a tag's
    // id and then its length, so 60 there reaches past the chunk. An entry of the length table is
    // an id and then a long, so + 4 hits the fixed length of tmsl.
    const std::vector<Case> cases = {
        { "ffin", mutate([](std::string& b) { b.replace(8, 4, "FFIN"); }), -2, niff::kMsgNotNiff, Icon::None },
        { "riff", mutate([](std::string& b) { b.replace(0, 4, "RIFF"); }), -2, niff::kMsgNotNiff, Icon::None },
        { "twelve-bytes", mutate([](std::string& b) { b.resize(12); }), -2, niff::kMsgNotNiff, Icon::None },
        { "one-beyond", mutate([](std::string& b) { SetLong(b, 4, static_cast<std::uint32_t>(b.size() - 8 + 1)); }), -1,
            niff::kMsgSizeMismatch, Icon::None },
        // Made even and with its header this size wraps to 8 in 32 bits.
        { "wrapping-size", mutate([](std::string& b) { SetLong(b, 4, 0xFFFFFFFFu); }), -1, niff::kMsgSizeMismatch,
            Icon::None },
        { "no-setup", mutate([](std::string& b) { b.replace(20, 4, "setq"); }), -4, niff::kMsgBadSetup, Icon::None },
        { "no-length-table", mutate([](std::string& b) { b.replace(FindId(b, "clt ", true), 4, "cly "); }), -4,
            niff::kMsgBadSetup, Icon::None },
        { "no-part", spec([](FileSpec& s) { s.withPart = false; }), -4, niff::kMsgBadSetup, Icon::None },
        { "setup-member-too-long",
            mutate([](std::string& b) { SetLong(b, b.find("nnfo", FindId(b, "clt ", true) + 8) + 4, 0x10000); }), -4,
            niff::kMsgBadSetup, Icon::None },
        { "version-6c", spec([](FileSpec& s) { s.version = "6c"; }), -6, niff::kMsgBadVersion, Icon::Information },
        { "units-none", spec([](FileSpec& s) { s.standardUnits = 0, s.absoluteUnits = 0; }), -7, niff::kMsgNoGraphics,
            Icon::Information },
        { "units-4", spec([](FileSpec& s) { s.standardUnits = 4; }), -7, niff::kMsgNoGraphics, Icon::Information },
        { "units-negative", spec([](FileSpec& s) { s.absoluteUnits = -3; }), -7, niff::kMsgNoGraphics,
            Icon::Information },
        { "no-data", mutate([](std::string& b) { b.replace(FindId(b, "data"), 4, "date"); }), -5, niff::kMsgBadData,
            Icon::None },
        { "chunk-past-its-list", mutate([](std::string& b) { SetLong(b, FindId(b, "stem") + 4, 0x7FFF0000); }), -5,
            niff::kMsgBadData, Icon::None },
        { "tag-past-its-chunk", mutate([](std::string& b) { b[FindId(b, "stem") + 8 + 1] = char(60); }), -5,
            niff::kMsgBadData, Icon::None },
        { "fixed-part-longer-than-chunk", mutate([](std::string& b) { SetLong(b, FindId(b, "tmsl", true) + 4, 200); }),
            -5, niff::kMsgBadData, Icon::None },
        { "cut-in-half", mutate([](std::string& b) { b.resize(b.size() / 2); }), -1, niff::kMsgSizeMismatch,
            Icon::None },
        { "page-of-zero-width", spec([](FileSpec& s) { s.pageWidth = 0; }), -7, niff::kMsgNoGraphics,
            Icon::Information },
        { "page-without-height", spec([](FileSpec& s) { s.withPageHeight = false; }), -7, niff::kMsgNoGraphics,
            Icon::Information },
        { "staff-without-header", mutate([](std::string& b) { b.replace(FindId(b, "sthd"), 4, "sthx"); }), -5,
            niff::kMsgBadData, Icon::None },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNiffRead reader;
        const Opened opened = OpenBytes(reader, c.name, c.make());
        EXPECT_EQ(opened.result, 0);
        EXPECT_EQ(reader.GetLastStatus(), c.status);
        ASSERT_EQ(opened.messages.size(), 1u);
        const platform::MessageRequest& shown = opened.messages[0].message;
        EXPECT_EQ(shown.text, reader.GetLastMessage());
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_NE(shown.text.find("\"" + opened.path + "\""), std::string::npos) << shown.text;
        EXPECT_EQ(reader.GetPageCount(), 0);
        // A cursor can still be opened on an empty reader, but it finds no chunk to step to.
        EXPECT_EQ(reader.OpenCursor(), 0);
        EXPECT_FALSE(reader.NextObject(0, 1));
    }
}

TEST(NiffReadTest, MessagesHoldTheStoredTexts)
{
    FileSpec spec;
    spec.version = "6abcdefg";
    CNiffRead reader;
    const Opened opened = OpenBytes(reader, "long-version", BuildFile(spec));
    EXPECT_EQ(opened.result, 0);
    // The version text is cut to seven characters.
    EXPECT_EQ(reader.GetLastMessage(), "File \"" + opened.path + "\" :\nNIFF version 6abcdef is not supported .");

    std::string bytes = BuildFile(FileSpec());
    bytes.replace(8, 4, "FFIN");
    // The same reader is used again after a refusal, and the new message must replace the old one.
    const Opened ffin = OpenBytes(reader, "ffin-text", bytes);
    EXPECT_EQ(reader.GetLastMessage(), "\"" + ffin.path + "\" is not a valid NIFF file !");

    // A "%2" in the file's name stays as it is.
    spec.version = "6c";
    // Both the path and the version go into this message. If the text were filled a second time
    // after the path had gone in, the %2 of the name would turn into 6c.
    const Opened percent = OpenBytes(reader, "name%2", BuildFile(spec));
    EXPECT_EQ(reader.GetLastMessage(), "File \"" + percent.path + "\" :\nNIFF version 6c is not supported .");
}

// Calls Open directly, since OpenBytes would create the file. As with damaged files, the message
// holds the quoted path and is shown once.
TEST(NiffReadTest, MissingFileIsReportedNotThrown)
{
    platform::ScriptedUi ui;
    platform::UiOverride installed(ui);
    CNiffRead reader;
    EXPECT_EQ(reader.Open("/nonexistent/folder/missing.nif"), 0);
    EXPECT_EQ(reader.GetLastStatus(), -8);
    EXPECT_NE(reader.GetLastMessage().find("\"/nonexistent/folder/missing.nif\""), std::string::npos);
    EXPECT_EQ(ui.Requests().size(), 1u);
}

TEST(NiffReadTest, AcceptedVariants)
{
    {
        std::string bytes = BuildFile(FileSpec());
        // Bytes after the end given by the header are ignored, while a header that counts one byte
        // too many is refused, as the one-beyond row above shows.
        bytes += std::string(7, 'x');
        CNiffRead reader;
        EXPECT_EQ(OpenBytes(reader, "trailing", bytes).result, 1) << reader.GetLastMessage();
    }
    {
        FileSpec spec;
        spec.version = "6B";
        CNiffRead reader;
        EXPECT_EQ(OpenBytes(reader, "capital-6b", BuildFile(spec)).result, 1) << reader.GetLastMessage();
        EXPECT_EQ(reader.GetVersionIndex(), 1);
    }
    // With absoluteUnits 0 the standard unit alone gives the resolution; with both 0 the file is
    // refused, as in the units-none row.
    for (const auto& [standard, expected] : { std::pair { 1, 300 }, { 2, 118 }, { 3, 1 } }) {
        FileSpec spec;
        spec.standardUnits = static_cast<std::int8_t>(standard);
        spec.absoluteUnits = 0;
        CNiffRead reader;
        EXPECT_EQ(OpenBytes(reader, "units", BuildFile(spec)).result, 1) << reader.GetLastMessage();
        EXPECT_EQ(reader.GetAbsoluteUnits(), expected);
    }
}

TEST(NiffReadTest, OneStaffWithoutHeightSendsEveryStaffToTheFallbackLayout)
{
    FileSpec spec;
    // The width left over is halved for the margin, (2000 - 500) / 2 = 750, and the same margin is
    // kept at the top and bottom, hence the 1500 taken from 3000.
    spec.pageWidth = 2000;
    spec.pageHeight = 3000;
    spec.systems[0][0].height = 0;
    spec.systems[0][0].place = false;
    // The second staff has a placement of its own, which the fallback replaces. Its second measure belongs to
    // ending 2 only: the widest ending makes the width.
    spec.systems[0][1].slices = { { 100, 40 }, { 400, 40, 2 } };
    spec.systems[0][0].slices = { { 100, 40 }, { 300, 40 } };
    CNiffRead reader;
    ASSERT_EQ(OpenBytes(reader, "fallback", BuildFile(spec)).result, 1) << reader.GetLastMessage();
    // Widest staff 500, so the margin is 750; height 40 each; one gap (2 staves + 1 system - 2) of 3000 - 1500 -
    // 80 = 1420. Staves are set flush right.
    EXPECT_EQ(reader.GetStaves()[0].rect, Rect(850, 750, 1250, 790));
    // The second top is 750 + 40 + 1420 = 2210. In this layout right is left plus the full width,
    // without the 1 taken off for placed staves: 750 + 500 = 1250. The first staff is 100 + 300 =
    // 400 wide and so starts at 1250 - 400 = 850.
    EXPECT_EQ(reader.GetStaves()[1].rect, Rect(750, 2210, 1250, 2250));
    EXPECT_EQ(reader.GetSystems()[0].rect, Rect(750, 750, 1250, 2250));
}

TEST(NiffReadTest, FallbackLayoutRefusals)
{
    struct Case {
        const char* name;
        void (*change)(FileSpec&);
        int status;
    };
    // One staff in one system leaves 1 + 1 - 2 = 0 gaps to share the free height, so the layout is
    // refused. The status is -7 where a stem lacks its placement and -5 in the other rows.
    const std::vector<Case> cases = {
        { "one-staff", [](FileSpec& s) { s.systems = { { s.systems[0][0] } }; }, -5 },
        { "page-too-narrow", [](FileSpec& s) { s.pageWidth = 500; }, -5 },
        { "page-too-short", [](FileSpec& s) { s.pageHeight = 150; }, -5 },
        { "stem-without-logplace", [](FileSpec& s) { s.systems[0][1].stemLogPlace = false; }, -7 },
        { "no-measure-start", [](FileSpec& s) { s.systems[0][1].slices.clear(); }, -5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileSpec spec;
        // Sends the file to the fallback layout. This must come before the row's change, since
        // one-staff copies this staff and needs it without its placement.
        spec.systems[0][0].place = false;
        c.change(spec);
        CNiffRead reader;
        EXPECT_EQ(OpenBytes(reader, c.name, BuildFile(spec)).result, 0);
        EXPECT_EQ(reader.GetLastStatus(), c.status);
    }
    // A time slice without AbsPlace: its tag's id is changed.
    FileSpec spec;
    spec.systems[0][0].place = false;
    std::string bytes = BuildFile(spec);
    // Skips the 8-byte header and the 5 bytes of the fixed part to reach the tag's id. The tag's
    // length is untouched, so the chunk can still be walked, and the refusal is -7 for the missing
    // placement and not -5 for damaged data.
    bytes[FindId(bytes, "tmsl") + 8 + 5] = char(99);
    CNiffRead reader;
    EXPECT_EQ(OpenBytes(reader, "slice-without-place", bytes).result, 0);
    EXPECT_EQ(reader.GetLastStatus(), -7);
}

TEST(NiffReadTest, OlderProductStavesReachTheSystemsRightEdge)
{
    for (const bool older : { false, true }) {
        FileSpec spec;
        // The second text stops one letter short of the name, so a near match must not count as
        // the older product.
        spec.software = older ? "KORANEL's VELLARUM 3.1" : "KORANEL's VELLARU";
        spec.systems[0][1].width = 1000;
        CNiffRead reader;
        ASSERT_EQ(OpenBytes(reader, "older", BuildFile(spec)).result, 1) << reader.GetLastMessage();
        EXPECT_EQ(reader.IsOlderProduct(), older);
        // The width gives 200 + 1000 - 1 = 1199. For the older product the system's right edge
        // replaces it, 2199, which the first staff sets.
        EXPECT_EQ(reader.GetStaves()[1].rect.right, older ? 2199 : 1199);
        EXPECT_EQ(reader.GetStaves()[0].rect.right, 2199);
    }
}

TEST(NiffReadTest, PagesAreFittedAroundTheirSystems)
{
    FileSpec spec;
    spec.pageWidth = 3300;
    spec.pageHeight = 2550;
    spec.systems[0][1].y = 2600; // below a landscape page: the page was portrait
    CNiffRead reader;
    ASSERT_EQ(OpenBytes(reader, "turned", BuildFile(spec)).result, 1);
    EXPECT_EQ(reader.GetPages()[0].width, 2550);
    EXPECT_EQ(reader.GetPages()[0].height, 3300);

    // Turning a square page changes nothing, so the height grows instead. The lowest staff runs
    // from 2600 to 2699, and the page gets its bottom edge plus twice that 99 plus 1, which is
    // 2898.
    spec.pageWidth = spec.pageHeight = 2550;
    ASSERT_EQ(OpenBytes(reader, "square", BuildFile(spec)).result, 1);
    EXPECT_EQ(reader.GetPages()[0].width, 2550);
    EXPECT_EQ(reader.GetPages()[0].height, 2699 + 2 * 99 + 1);
}

TEST(NiffReadTest, CursorsMoveAndStepThroughTheStaffsChunks)
{
    FileSpec spec;
    spec.systems = { { StaffSpec() }, { StaffSpec(), StaffSpec() } };
    spec.systems[1][0].y = 800;
    spec.systems[1][1].y = 1000;
    CNiffRead reader;
    ASSERT_EQ(OpenBytes(reader, "cursors", BuildFile(spec)).result, 1) << reader.GetLastMessage();

    // Cursors are numbered from 0 in the order of opening. With none free, OpenCursor and
    // CloneCursor both answer kNoCursorFree.
    for (int i = 0; i < CNiffRead::kMaxCursors; ++i)
        EXPECT_EQ(reader.OpenCursor(), i);
    EXPECT_EQ(reader.OpenCursor(), CNiffRead::kNoCursorFree);
    EXPECT_EQ(reader.CloneCursor(0), CNiffRead::kNoCursorFree);
    for (int i = 1; i < CNiffRead::kMaxCursors; ++i)
        EXPECT_EQ(reader.CloseCursor(i), 0);
    // A closed cursor is as bad as a number out of range, and closing it a second time is
    // reported.
    EXPECT_EQ(reader.CloseCursor(3), CNiffRead::kBadCursor);
    EXPECT_EQ(reader.MovePage(3, 0), CNiffRead::kBadCursor);
    EXPECT_EQ(reader.MovePage(-1, 0), CNiffRead::kBadCursor);

    const int c = 0;
    EXPECT_EQ(reader.MovePage(c, CNiffRead::kNext), 0);
    EXPECT_EQ(reader.MovePage(c, CNiffRead::kNext), CNiffRead::kNone); // past the last page
    EXPECT_EQ(reader.MovePage(c, 0), 0);
    // A refused index leaves the selection alone: the size asked for next is still that of page 0.
    EXPECT_EQ(reader.MovePage(c, 1), CNiffRead::kOutOfRange);
    std::int32_t width = 0;
    std::int32_t height = 0;
    EXPECT_TRUE(reader.GetPageSize(c, width, height));
    EXPECT_EQ(width, 2550);

    EXPECT_EQ(reader.MoveSystem(c, CNiffRead::kLast), 1);
    EXPECT_EQ(reader.MoveSystem(c, CNiffRead::kPrevious), 0);
    // Here kNone does not clear the selection. System 0 stays current, which is why the kNext that
    // follows gives 1 and not 0.
    EXPECT_EQ(reader.MoveSystem(c, CNiffRead::kPrevious), CNiffRead::kNone);
    EXPECT_EQ(reader.MoveSystem(c, CNiffRead::kNext), 1);
    EXPECT_EQ(reader.MoveStaff(c, CNiffRead::kPrevious), 1); // none selected: the last
    EXPECT_EQ(reader.GetStaffIndex(c), 1);
    EXPECT_EQ(reader.GetStaffRect(c), Rect(200, 1000, 2199, 1099));
    EXPECT_EQ(reader.GetSystemRect(c), Rect(200, 800, 2199, 1099));
    EXPECT_EQ(reader.MoveStaff(c, CNiffRead::kReset), CNiffRead::kNone);
    EXPECT_EQ(reader.GetStaffIndex(c), -1);
    EXPECT_EQ(reader.GetStaffRect(c), TNiffRect());

    // Stepping: the staff header, then every chunk in order, then none.
    EXPECT_EQ(reader.MoveStaff(c, 0), 0);
    CNiffChunk chunk = reader.NextObject(c, 1);
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk.GetId(), niff::FourCC("sthd"));
    std::vector<std::uint32_t> ids;
    while ((chunk = reader.NextObject(c, 1)))
        ids.push_back(chunk.GetId());
    const std::vector<std::uint32_t> oneMeasure
        = { niff::FourCC("tmsl"), niff::FourCC("tmsl"), niff::FourCC("stem"), niff::FourCC("note") };
    ASSERT_EQ(ids.size(), 8u);
    EXPECT_TRUE(std::equal(oneMeasure.begin(), oneMeasure.end(), ids.begin()));
    // Running off the end leaves the cursor without a current chunk, though its staff stays
    // selected for the next step.
    EXPECT_FALSE(reader.GetObject(c));
    // Mode 0 answers the chunk after the header, whatever the current chunk.
    chunk = reader.NextObject(c, 0);
    EXPECT_EQ(chunk.GetId(), niff::FourCC("tmsl"));
    std::uint8_t kind = 0;
    EXPECT_TRUE(chunk.GetContent().GetByte(0, kind));
    EXPECT_EQ(kind, 1);
    // 5 bytes of fixed part, 1 for the tag's id, 1 for its length and 4 of data make 11, so byte
    // 10 is the last that can be read.
    EXPECT_EQ(chunk.GetContent().GetSize(), 11u); // fixed part and one AbsPlace tag
    EXPECT_FALSE(chunk.GetContent().GetByte(11, kind));
    std::int32_t x = -1;
    std::int32_t y = -1;
    EXPECT_TRUE(reader.GetPlacement(c, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 100);

    // The clone takes number 1, freed above, and starts at the current chunk. From then on the two
    // are independent: c steps on while the clone stays.
    const int clone = reader.CloneCursor(c);
    EXPECT_EQ(clone, 1);
    EXPECT_EQ(reader.GetObject(clone), chunk);
    EXPECT_EQ(reader.NextObject(c, 1).GetId(), niff::FourCC("tmsl"));
    EXPECT_EQ(reader.GetObject(clone), chunk);
    EXPECT_FALSE(reader.NextObject(c, CNiffRead::kReset));
    EXPECT_FALSE(reader.GetObject(c));
    EXPECT_FALSE(reader.GetPlacement(c, x, y));
    EXPECT_EQ(x, 0);

    // A new cursor selects the first page, system and staff on its first step.
    const int fresh = reader.OpenCursor();
    EXPECT_EQ(reader.NextObject(fresh, 1).GetId(), niff::FourCC("sthd"));
    EXPECT_EQ(reader.GetStaffIndex(fresh), 0);
    EXPECT_EQ(reader.GetSystemRect(fresh), Rect(200, 300, 2199, 399));
}

TEST(NiffReadTest, TagsAndChunkWalks)
{
    CNiffRead reader;
    ASSERT_EQ(OpenBytes(reader, "tags", BuildFile(FileSpec())).result, 1);
    const int c = reader.OpenCursor();
    // On a new cursor this selects the first staff and lands on the slice after its header, a
    // chunk with exactly one tag.
    reader.NextObject(c, 0);
    const CNiffChunk slice = reader.GetObject(c);
    const CNiffTag place = reader.FindTag(slice, 1);
    ASSERT_TRUE(place);
    EXPECT_EQ(place.GetData().GetSize(), 4u);
    EXPECT_FALSE(reader.NextTag(slice, place));
    EXPECT_FALSE(reader.FindTag(slice, 2));
    EXPECT_EQ(reader.FindObjectTag(c, 1).GetOffset(), place.GetOffset());
    // A list has no tags.
    const CNiffChunk staffList = reader.GetStaves()[0].list;
    EXPECT_FALSE(reader.FindTag(staffList, 1));
    // Walks stop at the end of their list and of the image.
    CNiffChunk last;
    int count = 0;
    // An empty chunk as the previous member asks for the first one, and an empty answer ends the
    // walk.
    for (CNiffChunk m = reader.NextChild(staffList, {}); m; m = reader.NextChild(staffList, m)) {
        last = m;
        ++count;
    }
    // The staff header and four chunks for each of the two measures.
    EXPECT_EQ(count, 9);
    EXPECT_FALSE(reader.NextChild(staffList, staffList)); // before the first member
    EXPECT_FALSE(reader.NextChild(slice, {})); // not a list
    // A sibling is whatever chunk comes next in the image, not only in the same list: after the
    // last member of the first staff comes the second staff's list.
    EXPECT_EQ(reader.NextSibling(last), reader.GetStaves()[1].list);
    EXPECT_FALSE(reader.NextSibling(reader.GetStaves()[1].list)); // the end of the image

    EXPECT_EQ(CNiffRead::GetChunkKind(niff::FourCC("pghd")), 1);
    EXPECT_EQ(CNiffRead::GetChunkKind(niff::FourCC("tmsl")), 10);
    EXPECT_EQ(CNiffRead::GetChunkKind(niff::FourCC("user")), 40);
    EXPECT_EQ(CNiffRead::GetChunkKind(niff::FourCC("ISFT")), 0);
    EXPECT_EQ(CNiffRead::GetChunkKind(niff::FourCC("zzzz")), 0);
    std::int32_t length = 0;
    // The pointer receives the length of the fixed part, the same 5 bytes after which a slice's
    // tags begin. An id that is not in the table answers -1.
    EXPECT_EQ(reader.GetChunkLength(niff::FourCC("tmsl"), &length), 39);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(reader.GetChunkLength(niff::FourCC("zzzz"), &length), -1);
}

TEST(NiffReadTest, StringsStayInsideTheTable)
{
    std::string bytes = BuildFile(FileSpec());
    // The last text loses its zero byte: it ends with the table.
    const std::size_t lengths = FindId(bytes, "clt ", true);
    // Searches from the end of the length table, at lengths + 8 + its size, because an entry
    // inside that table could match the id too.
    const std::size_t table = bytes.find("stbl", lengths + 8 + GetLong(bytes, lengths + 4));
    const std::uint32_t size = GetLong(bytes, table + 4);
    // This byte is the zero that closes the last text. With a letter in its place, a search for
    // the zero alone would run on past the table.
    bytes[table + 8 + size - 1] = 'Z';
    CNiffRead reader;
    ASSERT_EQ(OpenBytes(reader, "strings", bytes).result, 1) << reader.GetLastMessage();
    EXPECT_EQ(reader.GetString(0), "Violin");
    // "Violin" and its zero take offsets 0 to 6, so the next text starts at 7.
    EXPECT_EQ(reader.GetString(7), "Vl.Z");
    EXPECT_EQ(reader.GetString(-1), "");
    // The table's size is the first offset outside it.
    EXPECT_EQ(reader.GetString(static_cast<std::int32_t>(size)), "");
    EXPECT_EQ(reader.GetString(0x7FFFFFFF), "");
}

// Random damage to a good file: every opening ends, reads nothing outside the file (the sanitizers watch), and
// either succeeds or fails with exactly one message.
TEST(NiffReadTest, RandomDamageNeverReadsOutsideTheFile)
{
    // Short forms with the fallback layout, which walks every chunk; long forms with the staves' own placement.
    FileSpec fallback;
    fallback.systems[0][0].place = false;
    FileSpec placed;
    placed.longForms = true;
    placed.version = "6b";
    const std::string files[] = { BuildFile(fallback), BuildFile(placed) };
    // The fixed seed makes std::mt19937 give the same sequence on every run, so a failing round
    // can be repeated.
    std::mt19937 random(1234);
    int opened = 0;
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        const std::string& good = files[round % 2];
        std::string bytes = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            const std::size_t pos = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[pos] = static_cast<char>(random());
                break;
            case 1:
                bytes[pos] = static_cast<char>(0xFF);
                break;
            case 2:
                // Keeps at least one byte, because the next change takes a remainder by the size
                // and a size of 0 would be undefined there. The size is read anew for each change,
                // so a later one falls inside the cut file.
                bytes.resize(std::max<std::size_t>(pos, 1));
                break;
            default:
                bytes[pos] = static_cast<char>(bytes[pos] ^ (1 << (random() % 8)));
                break;
            }
        }
        CNiffRead reader;
        const Opened result = OpenBytes(reader, "random", bytes);
        if (result.result == 1) {
            ++opened;
            EXPECT_TRUE(result.messages.empty());
            const int c = reader.OpenCursor();
            // A move answers the index it was given when it succeeds and something else past the
            // end, so the comparison ends each of the three loops without asking for counts.
            for (int page = 0; reader.MovePage(c, page) == page; ++page) {
                for (int system = 0; reader.MoveSystem(c, system) == system; ++system) {
                    for (int staff = 0; reader.MoveStaff(c, staff) == staff; ++staff) {
                        for (CNiffChunk chunk = reader.NextObject(c, 1); chunk; chunk = reader.NextObject(c, 1)) {
                            // The tag's size serves as an offset into the string table. Which text
                            // it finds does not matter, only that the lookup stays inside.
                            for (CNiffTag t = reader.NextTag(chunk, {}); t; t = reader.NextTag(chunk, t))
                                reader.GetString(t.GetData().GetSize());
                        }
                    }
                }
            }
        } else {
            ++refused;
            EXPECT_EQ(result.messages.size(), 1u) << round;
        }
    }
    // The damage reaches both ends: files that still open and files that are refused.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}
