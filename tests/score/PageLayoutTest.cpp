/*
 * Checks how a page format describes itself, takes sizes and presets and survives writing and
 * reading, and how a set of templates picks the format for a page number. Record tests read back
 * what a CEnfWriter wrote, or build the record by hand where an older form or an extreme value is
 * wanted. Lengths count 9144 units to the inch, which is 360 to the millimetre, so expected values
 * can be worked out from paper sizes. The last test installs program preferences for its second
 * half and removes them at its end, because other tests here expect none.
 */
#include "score/PageLayout.h"
#include "score/PageTemplates.h"

#include <gtest/gtest.h>

#include "core/EnfStream.h"
#include "core/SettingsOwners.h"

namespace {

// The orientation is stored unchecked, which lets a case pass a value that is neither portrait nor
// landscape. The margins keep the defaults of a new layout.
CPageLayout Custom(std::int32_t width, std::int32_t height, std::int32_t orientation)
{
    CPageLayout layout;
    layout.name = "Mine";
    layout.width = width;
    layout.height = height;
    layout.paperType = CPageLayout::kCustom;
    layout.orientation = orientation;
    return layout;
}

TEST(PageLayout, DescriptionsInInchesAndMillimetres)
{
    struct Case {
        CPageLayout layout;
        bool metric;
        const char* description;
        const char* size;
    };
    CPageLayout fresh;
    CPageLayout a4;
    a4.name = "Score";
    a4.SetPaper(CPageLayout::kA4, CPageLayout::kLandscape);
    // 77724 / 360 is 215.9 mm: the size text keeps the decimal, while the description cuts it to
    // 215 instead of rounding up. Orientation 7 has no word, so both texts leave it out and close
    // without the comma.
    const std::vector<Case> cases = {
        {fresh, false, ")", "8.5 x 11.0 in."},
        {Custom(77724, 100584, 0), false, "Mine (8.5 x 11.0 in., Portrait)", "8.5 x 11.0 in. (Portrait)"},
        {Custom(77724, 100584, 0), true, "Mine (215 x 279 mm, Portrait)", "215.9 x 279.4 mm (Portrait)"},
        {a4, true, "Score (A4, Landscape)", "297.0 x 210.0 mm (A4, Landscape)"},
        {Custom(77724, 100584, 7), false, "Mine (8.5 x 11.0 in.)", "8.5 x 11.0 in."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.layout.GetDescription(c.metric), c.description);
        EXPECT_EQ(c.layout.GetSizeDescription(c.metric), c.size);
    }
}

TEST(PageLayout, SizesMarginsAndPresets)
{
    CPageLayout letter;
    // The width shrinks from 77724 to 75600, by 2124 units, and either margin gives up half of
    // that so that the printable width stays. The expected 3510 fits margins that start at 4572:
    // 4572 - 1062.
    letter.SetWidthCentred(75600);
    EXPECT_EQ(letter.leftMargin, 3510);
    EXPECT_EQ(letter.rightMargin, 3510);
    EXPECT_EQ(letter.width, 75600);

    CPageLayout scanned;
    // 2550 pixels at 300 to the inch are 8.5 inches, and 8.5 * 9144 = 77724; likewise 3300 pixels
    // are 11 inches, or 100584 units.
    scanned.SetSizeFromPixels(2550, 3300, 300);
    EXPECT_EQ(scanned.width, 77724);
    EXPECT_EQ(scanned.height, 100584);
    scanned.SetSizeFromPixels(2550, 3300, 0);
    EXPECT_EQ(scanned.width, 77724) << "no resolution leaves the size";

    struct Preset {
        int n;
        std::int32_t width, height, top, left, right;
        const char* name;
    };
    // The cases fit groups of four in the order header, centred, left and right page: 6 = 4 + 2 is
    // a left page and 23 = 20 + 3 a right page. In 13 and 23, which are landscape, the long side
    // is the width. The wide margin of 13716 is the one for the binding.
    const std::vector<Preset> presets = {
        {0, 75600, 106920, 22860, 6858, 6858, "Default Header Page"},
        {6, 77724, 100584, 6858, 6858, 13716, "Default Left"},
        {7, 77724, 100584, 6858, 13716, 6858, "Default Right"},
        {10, 77724, 128016, 6858, 13716, 6858, "Default Left"},  // Legal binds on the other side
        {23, 128016, 77724, 6858, 6858, 13716, "Default Right"},
        {13, 106920, 75600, 6858, 6858, 6858, "Default Centered"},
    };
    for (const auto& p : presets) {
        CPageLayout layout;
        layout.topAdjustment = 5;
        layout.SetPreset(p.n);
        EXPECT_EQ(layout.width, p.width) << p.n;
        EXPECT_EQ(layout.height, p.height) << p.n;
        EXPECT_EQ(layout.topMargin, p.top) << p.n;
        EXPECT_EQ(layout.leftMargin, p.left) << p.n;
        EXPECT_EQ(layout.rightMargin, p.right) << p.n;
        EXPECT_EQ(layout.name, p.name) << p.n;
        EXPECT_EQ(layout.topAdjustment, 5) << p.n << ": presets keep the adjustments";
    }
}

TEST(PageLayout, RoundTripsInBothFileForms)
{
    CPageLayout layout;
    layout.SetPreset(9);
    layout.topAdjustment = -120;
    layout.bottomAdjustment = 340;
    layout.slot = 2;
    CEnfWriter writer;
    layout.Write(writer);
    CEnfReader reader(writer, nullptr);
    CPageLayout read;
    ASSERT_TRUE(read.Read(reader));
    EXPECT_TRUE(read == layout);
    // The slot is compared by itself, so the test does not depend on operator== taking it into
    // account.
    EXPECT_EQ(read.slot, 2);
    // Read has to take exactly the bytes that Write made. Records stand back to back in the
    // template settings, where one byte too few or too many would shift the records after it.
    EXPECT_TRUE(reader.AtEnd());

    // Version 517: 2-byte margins, no adjustments (they keep their values).
    CEnfWriter old;
    for (std::int32_t value : {77724, 100584})
        old.WriteReversed(value, 4);
    // The left margin is the third of the four, hence the 300 expected below.
    for (std::uint16_t margin : {100, 200, 300, 400})
        old.WriteU16(margin);
    old.WriteU8(0);
    old.WriteU8(1);
    old.WriteStdString("Old");
    old.WriteU8(5);
    CEnfReader oldReader(old, nullptr);
    CPageLayout fromOld;
    fromOld.topAdjustment = 77;
    ASSERT_TRUE(fromOld.Read(oldReader, 517));
    EXPECT_EQ(fromOld.leftMargin, 300);
    EXPECT_EQ(fromOld.topAdjustment, 77);
    EXPECT_EQ(fromOld.name, "Old");
    EXPECT_TRUE(oldReader.AtEnd());

    CEnfWriter cut;
    layout.Write(cut);
    CEnfWriter truncated;
    // Copies everything but the last three bytes, so the record ends early. Adding 3 to the index,
    // instead of taking it from the length, keeps the unsigned arithmetic from wrapping on a short
    // buffer.
    for (std::size_t i = 0; i + 3 < cut.GetLength(); ++i)
        truncated.WriteU8(cut.GetBuffer()[i]);
    CEnfReader truncatedReader(truncated, nullptr);
    EXPECT_FALSE(CPageLayout().Read(truncatedReader));
}

TEST(PageLayout, OldRecordsConvertDotsAndSurviveAZeroResolution)
{
    // Builds an old record of eleven 16-bit words. The second is the orientation, the fourth the
    // dots per inch, the sixth and seventh the page size in dots, and the last four the margins in
    // dots.
    auto oldRecord = [](std::uint16_t dpi) {
        auto writer = std::make_unique<CEnfWriter>();
        // The cast is needed because a braced list in a range-for must hold a single type, and the
        // literals are int. The loop variable then narrows the values back to 16 bits.
        for (std::uint16_t value : {0, 1, 0, int(dpi), 0, 2550, 3300, 150, 150, 300, 300})
            writer->WriteU16(value);
        return writer;
    };
    auto writer = oldRecord(300);
    CEnfReader reader(*writer, nullptr);
    CPageLayout layout;
    std::int32_t dpi = 0;
    ASSERT_TRUE(layout.ReadOld(reader, dpi));
    EXPECT_EQ(dpi, 300);
    EXPECT_EQ(layout.width, 77724);
    // 150 dots at 300 to the inch are half an inch, 4572 units.
    EXPECT_EQ(layout.topMargin, 4572);
    EXPECT_EQ(layout.orientation, 1);

    // Dividing by this resolution is impossible, so the dots are taken at 300 to the inch: 3300
    // dots still give a height of 100584.
    auto zero = oldRecord(0);
    CEnfReader zeroReader(*zero, nullptr);
    ASSERT_TRUE(layout.ReadOld(zeroReader, dpi));
    EXPECT_EQ(dpi, 300) << "the default resolution stands in for 0";
    EXPECT_EQ(layout.height, 100584);
}

// Lengths a file gives a format are held within range when read, so that the printable width and height a page
// computes (its width or height less two margins) and the layout's sums stay within 32 bits; lengths in range are
// read as written. An old record of 1 dot per inch makes lengths of 9144 units a dot: held too.
TEST(PageLayout, LengthsFromAFileAreHeldInRange)
{
    constexpr std::int32_t kMax = CPageLayout::kMaxLength;
    struct TCase {
        const char* what;
        // Two expected values are needed because the limits differ. A side is held between 0 and
        // kMax, while a margin or an adjustment may be negative and is held between -kMax and
        // kMax.
        std::int32_t written, size, margin;  // a length as written; read as a side and as a margin
    } cases[] = {
        {"the largest", INT32_MAX, kMax, kMax},
        {"the smallest", INT32_MIN, 0, -kMax},
        {"just past the limit", kMax + 1, kMax, kMax},
        {"at the limit", kMax, kMax, kMax},
        {"an ordinary length", 77724, 77724, 77724},
        {"a negative length", -4572, 0, -4572},
    };
    for (const TCase& c : cases) {
        CPageLayout written;
        written.width = written.height = c.written;
        written.topMargin = written.bottomMargin = written.leftMargin = written.rightMargin = c.written;
        written.topAdjustment = written.bottomAdjustment = c.written;
        CEnfWriter writer;
        written.Write(writer);
        CEnfReader reader(writer, nullptr);
        CPageLayout read;
        ASSERT_TRUE(read.Read(reader)) << c.what;
        EXPECT_EQ(read.width, c.size) << c.what;
        EXPECT_EQ(read.height, c.size) << c.what;
        for (const std::int32_t margin : {read.topMargin, read.bottomMargin, read.leftMargin, read.rightMargin,
                                          read.topAdjustment, read.bottomAdjustment})
            EXPECT_EQ(margin, c.margin) << c.what;
    }

    CEnfWriter old;
    // The words stand in the same order as in the old record above, with 1 dot per inch in the
    // fourth. Sizes and margins of 65535 dots would be 65535 * 9144 = 599252040 units, which is
    // past the limit.
    for (std::uint16_t value : {0, 0, 0, 1, 0, 65535, 65535, 65535, 65535, 65535, 65535})
        old.WriteU16(value);
    CEnfReader oldReader(old, nullptr);
    CPageLayout layout;
    std::int32_t dpi = 0;
    ASSERT_TRUE(layout.ReadOld(oldReader, dpi));
    EXPECT_EQ(dpi, 1);
    for (const std::int32_t length : {layout.width, layout.height, layout.topMargin, layout.bottomMargin,
                                      layout.leftMargin, layout.rightMargin})
        EXPECT_EQ(length, kMax);
}

TEST(PageTemplates, ModesChooseTheLayoutOfEachPage)
{
    CPageTemplates templates(CPageLayout::kLetter, CPageLayout::kPortrait);
    EXPECT_EQ(templates.GetMode(), CPageTemplates::kLooseLeaf);
    EXPECT_EQ(templates.GetFixedLayout(CPageTemplates::kCentre).name, "Default Centered");
    EXPECT_EQ(templates.GetFixedLayout(CPageTemplates::kFront).name, "Default Header Page");
    EXPECT_EQ(templates.GetFixedLayout(CPageTemplates::kLeft).rightMargin, 13716);

    templates.SetMode(CPageTemplates::kFacing);
    // Page numbers start at 0. Facing pages alternate beginning with the left one; a header page
    // takes number 0 and moves the alternation on by one, so that page 1 is then the left page.
    EXPECT_EQ(templates.GetLayoutForPage(0).name, "Default Left");
    EXPECT_EQ(templates.GetLayoutForPage(1).name, "Default Right");
    templates.SetMode(CPageTemplates::kFacingWithHeader);
    EXPECT_EQ(templates.GetLayoutForPage(0).name, "Default Header Page");
    EXPECT_EQ(templates.GetLayoutForPage(1).name, "Default Left");
    EXPECT_EQ(templates.GetLayoutForPage(2).name, "Default Right");
    templates.SetMode(CPageTemplates::kLooseLeafWithHeader);
    EXPECT_EQ(templates.GetLayoutForPage(0).name, "Default Header Page");
    EXPECT_EQ(templates.GetLayoutForPage(3).name, "Default Centered");

    templates.SetMode(CPageTemplates::kFromRecognition);
    EXPECT_TRUE(templates.GetLayoutForPage(0) == CPageLayout()) << "an empty list answers a new format";
    CPageLayout scanned;
    scanned.SetSizeFromPixels(2480, 3508, 300);
    // The same unnamed layout goes in three times. The names come from the place in the list,
    // counted from 1, and not from the layout passed in.
    templates.AddPage(scanned);
    templates.AddPage(scanned);
    templates.AddPage(scanned);
    EXPECT_EQ(templates.Layouts()[2].name, "Recognized page 3");
    EXPECT_EQ(templates.GetLayoutForPage(7).name, "Recognized page 3") << "the last repeats";
    // NextLayout walks the list with a counter kept in the templates, unlike GetLayoutForPage,
    // which is given its page number. The reset makes the walk start at the first page.
    templates.ResetPageCounter();
    EXPECT_EQ(templates.NextLayout().name, "Recognized page 1");
    EXPECT_EQ(templates.NextLayout().name, "Recognized page 2");

    // This mode joins two sources: the recognized page gives the printable width, the chosen paper
    // the outer size. The scan is about 75590 units wide and A4 is 75600, so the margins together
    // grow by the small difference and are then made equal.
    templates.SetMode(CPageTemplates::kCentreOnPage);
    templates.SetPaper(CPageLayout::kA4, CPageLayout::kPortrait);
    templates.AddTopAdjustment(0, 100);
    const CPageLayout centred = templates.GetLayoutForPage(0);
    EXPECT_EQ(centred.width, 75600);
    EXPECT_EQ(centred.height, 106920);
    EXPECT_EQ(centred.paperType, CPageLayout::kA4);
    EXPECT_EQ(centred.width - centred.leftMargin - centred.rightMargin,
              scanned.width - scanned.leftMargin - scanned.rightMargin)
        << "the printable width stays";
    EXPECT_EQ(centred.leftMargin, centred.rightMargin);
    EXPECT_EQ(centred.topMargin, centred.bottomMargin + 100) << "the adjustment applies after centring";
}

TEST(PageTemplates, AdjustmentsGrowTheListAndTheSetRoundTrips)
{
    CPageTemplates templates(CPageLayout::kA4, CPageLayout::kLandscape);
    templates.AddTopAdjustment(3, 50);
    EXPECT_TRUE(templates.Layouts().empty()) << "nothing while the list is empty";
    CPageLayout page;
    templates.AddPage(page);
    // The list holds one page, and adjusting index 2 extends it to three. Page 1, which is only
    // passed over, must come out with no adjustment.
    templates.AddBottomAdjustment(2, -30);
    ASSERT_EQ(templates.Layouts().size(), 3u);
    EXPECT_EQ(templates.Layouts()[2].bottomAdjustment, -30);
    EXPECT_EQ(templates.Layouts()[1].bottomAdjustment, 0);
    templates.SetAt(CPageTemplates::kRight, page);
    EXPECT_EQ(templates.GetFixedLayout(CPageTemplates::kRight).slot, 3);

    CEnfWriter writer;
    templates.WriteSettings(writer);
    CEnfReader reader(writer, nullptr);
    // Starts with another paper and orientation, so the A4 landscape values found below can only
    // have come from the stream.
    CPageTemplates read(CPageLayout::kLetter, CPageLayout::kPortrait);
    ASSERT_TRUE(read.ReadSettings(reader));
    EXPECT_EQ(read.GetPaperType(), CPageLayout::kA4);
    EXPECT_EQ(read.GetOrientation(), CPageLayout::kLandscape);
    ASSERT_EQ(read.Layouts().size(), 3u);
    EXPECT_TRUE(read.Layouts()[2] == templates.Layouts()[2]);
    EXPECT_TRUE(read.GetFixedLayout(CPageTemplates::kCentre) == templates.GetFixedLayout(CPageTemplates::kCentre));

    // Three 16-bit values and four complete fixed layouts come first, so that reading gets as far
    // as the page count. A reader that made room for 0xFFFFFFF0 pages before judging the count
    // would ask for an enormous amount of memory.
    CEnfWriter hostile;
    hostile.WriteU16(1);
    hostile.WriteU16(0);
    hostile.WriteU16(0);
    for (int i = 0; i < 4; ++i)
        CPageLayout().Write(hostile);
    hostile.WriteU32(0xFFFFFFF0u);
    CEnfReader hostileReader(hostile, nullptr);
    EXPECT_FALSE(read.ReadSettings(hostileReader)) << "a count no score could hold is damage";
}

}  // namespace

namespace {

// The program preferences a page format reads: metric units, A4 paper, landscape.
class CMetricA4Landscape : public IPropertiesOwner {
public:
    // Installs itself as the program's properties as its last step, when its values are already in
    // place. From then on a layout or template set asked for its defaults finds these.
    CMetricA4Landscape()
    {
        CreateOptionSet();
        AddInt(48, false, 1);
        AddInt(50, false, CPageLayout::kA4);
        AddInt(51, false, CPageLayout::kLandscape);
        SetAppProperties(this);
    }
    // Uninstalls the owner, so that no pointer to a destroyed object remains and later tests again
    // run without preferences.
    ~CMetricA4Landscape() override { SetAppProperties(nullptr); }
};

TEST(PageLayout, FollowsTheProgramPreferences)
{
    CPageLayout layout;
    layout.name = "Mine";
    layout.paperType = CPageLayout::kCustom;
    layout.orientation = CPageLayout::kPortrait;
    EXPECT_EQ(layout.GetDescription(), "Mine (8.5 x 11.0 in., Portrait)") << "no preferences: inches";
    EXPECT_EQ(CPageTemplates().GetFixedLayout(CPageTemplates::kCentre).paperType, CPageLayout::kLetter)
        << "no preferences read as 0: Letter, portrait";

    // Created halfway, so the same layout is described once without preferences and once with
    // them. The units are looked up at the time of the call and are not stored in the layout.
    CMetricA4Landscape preferences;
    EXPECT_EQ(layout.GetDescription(), "Mine (215 x 279 mm, Portrait)");
    EXPECT_EQ(layout.GetSizeDescription(), "215.9 x 279.4 mm (Portrait)");
    const CPageTemplates templates;
    EXPECT_EQ(templates.GetPaperType(), CPageLayout::kA4);
    // In landscape the long side of A4 is the width: 297 mm * 360 = 106920.
    EXPECT_EQ(templates.GetFixedLayout(CPageTemplates::kCentre).width, 106920);
    EXPECT_EQ(templates.GetFixedLayout(CPageTemplates::kFront).topMargin, 22860);
}

}  // namespace
