/*
 * Pins down the items, defaults, dialog pages and controls of the program preferences, internal
 * settings and document preferences. Hand-written tables list what each set must hold; one helper
 * compares a set with its table, another checks int defaults against control limits. Registering
 * on an application owner fills the program and internal sets and consults the stored profile, so
 * profile values must be in place beforehand. A document owner has its sets once constructed and
 * takes values from streams or other documents. A changed definition needs its table row changed
 * too.
 */
#include "core/PreferenceDefinitions.h"

#include <Qt>

#include <gtest/gtest.h>

#include "core/SettingsOwners.h"
#include "tests/shell/SettingsTestSupport.h"

namespace {

using settingstest::FreshProfileTest;

// One expected item: id, kind, and its default (a number, or a text for strings).
struct Expected {
    // Items are looked up by this id, so row order is free, but a repeated id would make the table
    // longer than the set and fail the size check.
    int id;
    // Compared with the item's type code and also used to pick the getter: b bool, i int, d
    // double, 2 colour, s string, c command.
    char kind;
    // A double holds every 32-bit integer exactly, so ints and colours survive the cast back.
    double number;
    // Read for 's' rows only; each of them sets it, with "" for an empty default.
    const char* text = nullptr;
};

std::vector<Expected> ProgramPreferenceTable()
{
    // Unlike the other two tables, this one is complete as a literal, with no generated rows.
    std::vector<Expected> table = {
        {64, 'b', 1}, {65, 'b', 1}, {66, 'b', 0}, {67, 'b', 1}, {8249, 'b', 1}, {8250, 'b', 1}, {530, 'b', 1},
        {50, 'i', 0}, {51, 'i', 0}, {48, 'i', 0}, {49, 'd', 4.3},
        {1552, '2', ColorRef(0, 0, 0)}, {1553, '2', ColorRef(255, 170, 255)}, {1554, '2', ColorRef(0, 0, 0)},
        {1555, '2', ColorRef(204, 0, 0)}, {1556, '2', ColorRef(0, 204, 0)}, {1557, '2', ColorRef(0, 0, 204)},
        {1558, '2', ColorRef(153, 153, 153)}, {1569, '2', ColorRef(128, 128, 128)},
        {1559, '2', ColorRef(153, 153, 153)}, {1560, '2', ColorRef(255, 153, 153)},
        {1562, '2', ColorRef(153, 255, 153)}, {1563, '2', ColorRef(153, 153, 255)},
        {1564, '2', ColorRef(128, 128, 64)}, {1568, '2', ColorRef(215, 237, 249)},
        {1565, '2', ColorRef(255, 255, 0)}, {1567, '2', ColorRef(57, 214, 255)},
        {1566, '2', ColorRef(255, 255, 255)}, {1561, '2', ColorRef(255, 255, 192)},
        {1284, '2', ColorRef(0, 0, 0)}, {1285, '2', ColorRef(255, 0, 0)}, {1286, '2', ColorRef(0, 255, 0)},
        {1287, '2', ColorRef(0, 0, 255)}, {1288, '2', ColorRef(0, 255, 255)}, {1289, '2', ColorRef(255, 0, 255)},
        {1290, '2', ColorRef(255, 255, 0)}, {1291, '2', ColorRef(255, 128, 0)},
        {1292, '2', ColorRef(128, 128, 128)}, {1293, '2', ColorRef(128, 0, 0)}, {1294, '2', ColorRef(0, 128, 0)},
        {1295, '2', ColorRef(0, 0, 128)}, {1296, '2', ColorRef(0, 128, 128)}, {1297, '2', ColorRef(128, 0, 128)},
        {1298, '2', ColorRef(128, 128, 0)}, {1299, '2', ColorRef(192, 192, 192)},
        {112, 'i', 2}, {116, 'i', 10}, {118, 'i', 30},
        {769, 'i', 0}, {770, 'b', 1}, {80, 'b', 1}, {1061, 'b', 1}, {1063, 'b', 1}, {1442, 'i', 1}, {1443, 'b', 1},
        {81, 'b', 1}, {1792, 'b', 0}, {1793, 'b', 0}, {1794, 'b', 1}, {1795, 'b', 0},
    };
    return table;
}

std::vector<Expected> InternalSettingTable()
{
    // Leaves out ids 1031 to 1046, 1053 to 1060 and 1301 to 1428, which form regular runs and are
    // appended by the loops below.
    std::vector<Expected> table = {
        {144, 'i', 0}, {145, 'i', 0}, {146, 'i', 0}, {147, 's', 0, ""}, {160, '2', 0}, {176, '2', 4194560},
        {177, 'i', 0}, {178, '2', 0}, {96, 'b', 1},
        {224, 'i', 0}, {225, 'i', 2}, {226, 'i', 3}, {230, 'i', 4}, {227, 'i', 317}, {228, 'i', 400}, {229, 'i', 50},
        {193, 'i', 0}, {194, 'i', 1}, {195, 'i', 1}, {197, '2', 0}, {196, '2', 13369376},
        {208, '2', 406}, {209, 'i', 350}, {210, 'i', -15}, {213, 'i', 0}, {214, 'i', 1024},
        {513, 'i', 0}, {514, 'b', 0}, {525, 'i', 1}, {515, 'b', 0}, {516, 'b', 0}, {517, 'b', 1}, {522, 'b', 1},
        {519, 'b', 0}, {520, 'b', 0}, {521, 'b', 0}, {523, 'b', 0}, {524, 'i', 0}, {518, 'b', 0}, {527, 'i', 0},
        {528, 'b', 0}, {529, 'b', 0},
        {1025, 'i', 50}, {1026, 'i', 105}, {1027, 'i', 25}, {1028, 'i', 50}, {1029, 'i', 105}, {1047, 'i', 100},
        {1048, 'i', 150}, {1049, 'i', 100}, {1050, 'i', 35}, {1030, 'i', 5},
        {1051, 'i', 100}, {1052, 'i', 35}, {1067, 'i', 0}, {1062, 'i', 32}, {1068, 'i', 50}, {1064, 'i', 30},
        {1065, 'i', 25}, {1066, 'i', 50},
        {1280, 'i', 100}, {1281, 'i', 100}, {1282, 'i', 0}, {1283, 'i', 1},
        {1429, 'b', 1}, {1430, 'b', 0}, {1431, 'b', 1}, {1432, 'b', 1}, {1433, 'b', 1}, {1434, 'i', 42},
        {1435, 'i', 42}, {1436, 'i', 120}, {1437, 'i', 90}, {1438, 'i', 0}, {1439, 'i', 9}, {1440, 'b', 0},
        {1441, 'i', 2}, {1444, 'b', 0},
        {784, 'i', 4}, {785, 'i', 1}, {786, 'i', 2}, {787, 'i', 0}, {788, 'i', 0}, {789, 'i', 0},
        {1536, 'i', 0}, {1537, 'i', 0}, {264, 'i', 0}, {265, 's', 0, ""}, {266, 's', 0, ""}, {267, 's', 0, ""},
        {268, 's', 0, ""}, {269, 's', 0, ""}, {1538, 's', 0, ""},
    };
    // Indexed by the offset from id 1031: entry 7 makes id 1038 default to 85, and entry 13 makes
    // id 1044 default to 35.
    const int velocities[16] = {0, 0, 0, 45, 55, 65, 75, 85, 95, 105, 115, 110, 110, 35, 125, 80};
    for (int kind = 0; kind < 16; ++kind)
        table.push_back({1031 + kind, 'i', static_cast<double>(velocities[kind])});
    // The third pass gives id 1055 the value 90, the eighth id 1060 the value 240.
    for (int word = 1; word <= 8; ++word)
        table.push_back({1052 + word, 'i', 30.0 * word});
    // Pairs a note number with the Qt key code that is its default.
    const std::pair<int, Qt::Key> keys[] = {
        {35, Qt::Key_Z}, {36, Qt::Key_X}, {38, Qt::Key_C}, {40, Qt::Key_V}, {41, Qt::Key_A}, {42, Qt::Key_N},
        {44, Qt::Key_M}, {45, Qt::Key_S}, {46, Qt::Key_Comma}, {48, Qt::Key_D}, {49, Qt::Key_J}, {51, Qt::Key_H},
        {54, Qt::Key_B}, {63, Qt::Key_G}, {64, Qt::Key_F}, {81, Qt::Key_K}};
    // Each of the 128 note numbers gets an item, with or without a key, so the ids run without
    // gaps. Note 36 finds Key_X and yields id 1337; note 60 finds nothing and stays 0.
    for (int note = 0; note < 128; ++note) {
        double key = 0;
        for (const auto& [drum, code] : keys)
            key = drum == note ? static_cast<double>(code) : key;
        // Key codes sit in items of the colour kind, so they are read back with the colour getter.
        table.push_back({1301 + note, '2', key});
    }
    return table;
}

std::vector<Expected> DocumentPreferenceTable()
{
    std::vector<Expected> table = {
        {8292, 'c', 0},
        {8240, 'i', 1}, {8241, 'b', 1}, {8242, 'i', 1}, {8243, 'i', 2}, {8247, 'i', 0}, {8248, 'i', 0},
        {8251, 'b', 1}, {8252, 'b', 1},
        {8208, 'i', 0}, {8224, 'i', 0}, {8225, 'b', 1},
        {8244, 'i', 2}, {8245, 'i', 2}, {8246, 'i', 1},
        {8320, 'i', 1}, {8321, 'i', 0},
    };
    // Each pair is the first id of a font row and its default size. A row takes five consecutive
    // ids and the rows start six apart, so the first covers 8256 to 8260 and 8261 has no item.
    const std::pair<int, int> rows[] = {{8256, 175}, {8262, 100}, {8268, 125}, {8274, 100}, {8280, 100}, {8286, 100}};
    for (const auto& [first, size] : rows) {
        table.push_back({first, 's', 0, "Times New Roman"});
        // This flag starts off in the last row only.
        table.push_back({first + 1, 'b', first == 8286 ? 0.0 : 1.0});
        table.push_back({first + 2, 'b', 1});
        table.push_back({first + 3, 'b', 0});
        table.push_back({first + 4, 'i', static_cast<double>(size)});
    }
    return table;
}

// Checks that the set holds exactly the table's items, each of its kind with its default as working value.
void ExpectSetMatches(const CPropertySet& set, const std::vector<Expected>& table)
{
    // Together with the lookup of each id below, equal sizes rule out extra items in the set.
    EXPECT_EQ(set.GetItems().size(), table.size());
    for (const Expected& e : table) {
        const CPropertyItem* item = set.FindItem(e.id);
        // A failed ASSERT leaves this helper at once, so later rows go unchecked, but the calling
        // test carries on. The null check has to come before the item is used.
        ASSERT_NE(item, nullptr) << "missing id " << e.id;
        ASSERT_EQ(item->GetTypeCode(), e.kind) << "id " << e.id;
        switch (e.kind) {
        case 'b': EXPECT_EQ(set.GetBool(e.id), e.number != 0) << e.id; break;
        case 'i': EXPECT_EQ(set.GetInt(e.id), static_cast<int>(e.number)) << e.id; break;
        case 'd': EXPECT_DOUBLE_EQ(set.GetDouble(e.id), e.number) << e.id; break;
        case '2': EXPECT_EQ(set.GetColor(e.id), static_cast<std::uint32_t>(e.number)) << e.id; break;
        case 's': EXPECT_EQ(set.GetString(e.id), e.text) << e.id; break;
        // Rows of kind 'c' end up here with only their presence and type code checked; the command
        // id is tested with the dialog pages.
        default: break;
        }
    }
}

// Every int item's default lies within what its bound controls can show.
void ExpectDefaultsWithinControlLimits(const CPropertySet& set)
{
    for (const auto& [id, item] : set.GetItems()) {
        // The kind must be settled before the static_cast below, which does no check of its own.
        if (item->GetTypeCode() != CPropertyItem::kTypeInt)
            continue;
        const auto& number = static_cast<const CPropertyItem_int&>(*item);
        // The default is tested and not the working value, so a value loaded from a profile cannot
        // hide a default outside the limits.
        EXPECT_TRUE(number.Accepts(number.GetDefault())) << id;
    }
}

using ProgramPreferences = FreshProfileTest;

TEST_F(ProgramPreferences, DefineEveryItemWithItsDefaultOnAnEmptyProfile)
{
    CAppSettingsOwner app;
    RegisterProgramPreferences(app);
    EXPECT_TRUE(app.GetBuilder().GetRefusedIds().empty());
    ExpectSetMatches(*app.GetOptionSet(), ProgramPreferenceTable());
    ExpectDefaultsWithinControlLimits(*app.GetOptionSet());
    EXPECT_EQ(app.GetOptionSet()->GetTitle(), "Program Preferences");
    EXPECT_EQ(app.GetOptionInt(112), 2);
    EXPECT_EQ(app.GetOptionInt(116), 10);
    EXPECT_DOUBLE_EQ(app.GetOptionDouble(49), 4.3);
    EXPECT_EQ(app.GetOptionColor(1284 + 9), ColorRef(128, 0, 0));
    EXPECT_EQ(app.GetOptionInt(64), -1);  // a bool read as an int
}

TEST_F(ProgramPreferences, CategoriesAndControlsAreThoseOfTheDialog)
{
    CAppSettingsOwner app;
    RegisterProgramPreferences(app);
    const CPropertySet& set = *app.GetOptionSet();
    // Collected in the set's iteration order, so the comparison fixes the order of the pages as
    // well as their captions.
    std::vector<int> captions;
    for (const auto& [index, category] : set.GetCategories())
        captions.push_back(category->GetCaptionId());
    EXPECT_EQ(captions, (std::vector<int>{50002, 50028, 50000, 50001, 50005, 50020, 50004, 50030}));

    // One item spans four radio buttons with control ids 112 to 115; the count and the two ends
    // pin the group down.
    const auto& radios = set.FindItem(112)->GetControls();
    ASSERT_EQ(radios.size(), 4u);
    EXPECT_EQ(radios.front().controlId, 112);
    EXPECT_EQ(radios.back().controlId, 115);
    EXPECT_EQ(radios.back().captions.front(), "Never");
    const auto& minutes = set.FindItem(116)->GetControls().front();
    EXPECT_EQ(minutes.controlId + 1, 117);  // the up-down control's id
    EXPECT_TRUE(minutes.spin);
    EXPECT_EQ(minutes.spinLow, 1);
    EXPECT_EQ(minutes.spinHigh, 100);

    const auto& channel1 = set.FindItem(1284)->GetControls();
    // Two spaces before a single digit make this caption as long as "Channel 10", which belongs to
    // id 1284 + 9 = 1293.
    EXPECT_EQ(channel1.front().captions.front(), "Channel  1");
    EXPECT_EQ(set.FindItem(1293)->GetControls().front().captions.front(), "Channel 10");
    // The third control's id is the item id plus 16384, here 17668, which keeps it apart from the
    // item's own id.
    EXPECT_EQ(channel1[2].controlId, 1284 + 16384);
    // The rows are 28 units apart: top 28 is the second row, and the tops 224 and 252 below are 8
    // and 9 times 28.
    EXPECT_EQ(set.FindItem(1285)->GetControls().front().rect, (TPropertyRect{0, 28, 200, 48}));
    EXPECT_EQ(set.FindItem(1566)->GetControls().front().rect, (TPropertyRect{242, 224, 380, 244}));
    EXPECT_EQ(set.FindItem(1561)->GetControls()[1].rect, (TPropertyRect{378, 252, 448, 272}));
    const auto& pageType = set.FindItem(50)->GetControls().front();
    EXPECT_EQ(pageType.captions, (std::vector<std::string>{"Letter (8.5 x 11 in.)", "A4 (210 x 297 mm)",
                                                           "Legal (8.5 x 14 in.)"}));
    const auto& bar = set.FindItem(49)->GetControls().front();
    EXPECT_EQ(bar.colorFlag, 1);
    EXPECT_EQ(bar.controlId, 49 + 16384);
}

TEST_F(ProgramPreferences, StartFromTheProfileWhereItHoldsUsableValues)
{
    // Value names are the item ids in hexadecimal without a prefix: 112 is 70, 116 is 74 and 1552
    // is 610. They are stored before the owner exists because its items take their starting values
    // while being defined.
    StoreRaw("Settings", "70", 3);      // 112: rule "Never"
    StoreRaw("Settings", "74", 500);    // 116: beyond its spin range
    StoreRaw("Settings", "40", 0);      // 64
    // Hundredths are stored as a whole number, so 1092 reads back as 10.92.
    StoreRaw("Settings", "31", 1092);   // 49: 10.92 cm
    StoreRaw("Settings", "30", 5);      // 48: a unit the combo box does not have
    StoreRaw("Settings", "610", "red"); // 1552: not a number
    CAppSettingsOwner app;
    RegisterProgramPreferences(app);
    EXPECT_EQ(app.GetOptionInt(112), 3);
    // An unusable value gives way to the default and is not clamped: 500 ends as 10, not as the
    // upper limit 100.
    EXPECT_EQ(app.GetOptionInt(116), 10);
    EXPECT_FALSE(app.GetOptionBool(64));
    EXPECT_DOUBLE_EQ(app.GetOptionDouble(49), 10.92);
    EXPECT_EQ(app.GetOptionInt(48), 0);
    EXPECT_EQ(app.GetOptionColor(1552), 0u);
}

using InternalSettings = FreshProfileTest;

TEST_F(InternalSettings, DefineEveryItemWithItsDefaultOnAnEmptyProfile)
{
    CAppSettingsOwner app;
    RegisterInternalSettings(app);
    EXPECT_TRUE(app.GetBuilder().GetRefusedIds().empty());
    ExpectSetMatches(*app.GetSettingSet(), InternalSettingTable());
    // These literal ids and numbers back up the generated table rows, so a slip in a loop's
    // arithmetic would show here.
    EXPECT_EQ(app.GetSettingInt(1031 + 7), 85);
    EXPECT_EQ(app.GetSettingInt(1031 + 13), 35);
    EXPECT_EQ(app.GetSettingInt(1055), 90);
    EXPECT_EQ(app.GetSettingColor(1301 + 36), static_cast<std::uint32_t>(Qt::Key_X));
    EXPECT_EQ(app.GetSettingColor(1301 + 60), 0u);
    EXPECT_EQ(app.GetSettingInt(1282), 0);  // the MIDI views' time display
    // Internal settings appear on no dialog page, so neither categories nor controls may exist.
    EXPECT_TRUE(app.GetSettingSet()->GetCategories().empty());
    for (const auto& [id, item] : app.GetSettingSet()->GetItems())
        EXPECT_TRUE(item->GetControls().empty()) << id;
}

TEST_F(InternalSettings, HymnalFontsAndHeavyBeamsStartOffAtEveryRun)
{
    {
        // The inner scope ends this owner before the next one registers, so the values seen later
        // have to come from the profile.
        CAppSettingsOwner earlier;
        RegisterInternalSettings(earlier);
        earlier.SetSettingBool(520, true);
        earlier.SetSettingBool(521, true);
        earlier.SetSettingBool(515, true);
        earlier.SetSettingInt(146, 41);
        earlier.SetSettingString(265, "/scores/last.enf");
    }
    CAppSettingsOwner later;
    RegisterInternalSettings(later);
    // 520 and 521 were set to true yet read false, while 515, also a bool that defaults to false,
    // keeps its true. The contrast shows that the reset belongs to these two items and not to
    // bools in general.
    EXPECT_FALSE(later.GetSettingBool(520));
    EXPECT_FALSE(later.GetSettingBool(521));
    EXPECT_TRUE(later.GetSettingBool(515));
    EXPECT_EQ(later.GetSettingInt(146), 41);
    EXPECT_EQ(later.GetSettingString(265), "/scores/last.enf");
}

TEST_F(InternalSettings, NoIdIsDefinedTwiceAcrossTheApplicationsDefinitions)
{
    CAppSettingsOwner app;
    app.DefineSets();
    EXPECT_TRUE(app.GetBuilder().GetRefusedIds().empty());
    // Matching both counts against the tables shows that DefineSets adds nothing beyond the two
    // registrations tested above.
    EXPECT_EQ(app.GetOptionSet()->GetItems().size(), ProgramPreferenceTable().size());
    EXPECT_EQ(app.GetSettingSet()->GetItems().size(), InternalSettingTable().size());
}

TEST_F(InternalSettings, CodeReadsTheApplicationsSettingsThroughAppProperties)
{
    EXPECT_EQ(AppProperties().GetOptionInt(48), 0);  // nothing published: no sets
    EXPECT_EQ(AppProperties().GetSettingString(265), "");
    CAppSettingsOwner app;
    app.DefineSets();
    // The owner is a local object handed over by address, so it is withdrawn with nullptr before
    // the test ends and destroys it.
    SetAppProperties(&app);
    // Changed after publishing, to show that readers see the live owner and not a snapshot.
    app.SetSettingInt(1282, 1);
    EXPECT_EQ(AppProperties().GetSettingInt(1282), 1);
    EXPECT_EQ(AppProperties().GetOptionInt(112), 2);
    SetAppProperties(nullptr);
    EXPECT_EQ(AppProperties().GetSettingInt(1282), 0);
}

using DocumentPreferences = FreshProfileTest;

TEST_F(DocumentPreferences, DefineEveryItemWithItsDefaultAndNeverReadTheProfile)
{
    // The names are hexadecimal ids again. "Arial" differs from the default font, so it would show
    // below if the profile were read.
    StoreRaw("Settings", "2040", "Arial");  // 8256
    StoreRaw("Settings", "2042", 50);       // 8258
    CDocumentSettingsOwner document;
    EXPECT_TRUE(document.GetBuilder().GetRefusedIds().empty());
    ExpectSetMatches(*document.GetOptionSet(), DocumentPreferenceTable());
    ExpectDefaultsWithinControlLimits(*document.GetOptionSet());
    EXPECT_EQ(document.GetOptionString(8256), "Times New Roman");
    EXPECT_EQ(document.GetOptionInt(8260), 175);
    // A document owner has a settings set even with nothing in it, so the pointer is checked
    // before the item count.
    ASSERT_NE(document.GetSettingSet(), nullptr);
    EXPECT_TRUE(document.GetSettingSet()->GetItems().empty());
    EXPECT_EQ(document.GetOptionSet()->GetTitle(), "Document Preferences");
}

TEST_F(DocumentPreferences, PagesControlsAndCommandAreThoseOfTheDialog)
{
    CDocumentSettingsOwner document;
    const CPropertySet& set = *document.GetOptionSet();
    std::vector<int> captions;
    for (const auto& [index, category] : set.GetCategories())
        captions.push_back(category->GetCaptionId());
    EXPECT_EQ(captions, (std::vector<int>{54005, 53002, 53001, 54019, 53017}));

    // The lookup takes both the class and the type code, so a null result means either a missing
    // id or an item of another kind.
    const auto* command = set.FindItemOfKind<CPropertyItem_command>(8292, CPropertyItem::kTypeCommand);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetCommandId(), 33212u);
    EXPECT_EQ(command->GetBoundControlKind(), kControlPushButton);
    EXPECT_EQ(command->GetControls().front().captions.front(), "Text styles");

    // 8290 is the size in the last font row, 8286 + 4. Both ends of the range 10 to 300 are tried,
    // along with the neighbours just outside.
    const auto* size = set.FindItemOfKind<CPropertyItem_int>(8290, CPropertyItem::kTypeInt);
    EXPECT_TRUE(size->Accepts(10));
    EXPECT_TRUE(size->Accepts(300));
    EXPECT_FALSE(size->Accepts(9));
    EXPECT_FALSE(size->Accepts(301));
    const auto* start = set.FindItemOfKind<CPropertyItem_int>(8242, CPropertyItem::kTypeInt);
    EXPECT_TRUE(start->Accepts(0));
    EXPECT_FALSE(start->Accepts(101));

    const auto& fontControls = set.FindItem(8286)->GetControls();
    // Sought by kind, so the check does not depend on where the combo box stands among the item's
    // controls.
    const auto combo = std::find_if(fontControls.begin(), fontControls.end(),
                                    [](const TPropertyControl& c) { return c.kind == kControlComboBox; });
    ASSERT_NE(combo, fontControls.end());
    EXPECT_EQ(combo->controlId, 8286);
    EXPECT_EQ(combo->rect, (TPropertyRect{120, 180, 280, 350}));  // the last row's list is shorter
    EXPECT_EQ(set.FindItem(8245)->GetControls().back().captions,
              (std::vector<std::string>{"Left", "Right", "Middle", "Inside", "Outside"}));
}

TEST_F(DocumentPreferences, TravelInTheStreamAndBetweenDocuments)
{
    CDocumentSettingsOwner source;
    // Each new value differs from its default (Times New Roman, true, 0 and 175), so a reopened
    // document can match only if the stream carried it.
    source.SetOptionString(8256, "Liberation Serif");
    source.SetOptionBool(8252, false);
    source.SetOptionInt(8321, 1);
    source.SetOptionInt(8260, 250);

    CEnfWriter writer;
    source.WriteSets(writer);
    CDocumentSettingsOwner reopened;
    CEnfReader reader(writer, nullptr);
    ASSERT_TRUE(reopened.ReadSets(reader));
    // Reading must stop exactly where writing ended; leftover bytes would shift whatever is read
    // after the sets.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reopened.GetOptionString(8256), "Liberation Serif");
    EXPECT_FALSE(reopened.GetOptionBool(8252));
    EXPECT_EQ(reopened.GetOptionInt(8321), 1);
    EXPECT_EQ(reopened.GetOptionInt(8260), 250);
    EXPECT_EQ(reopened.GetOptionInt(8245), 2);  // untouched values stay as they were saved

    CDocumentSettingsOwner copy;
    ASSERT_TRUE(copy.CopyValuesFrom(source));
    EXPECT_EQ(copy.GetOptionString(8256), "Liberation Serif");
    EXPECT_EQ(copy.GetOptionInt(8260), 250);

    copy.RefreshSets();  // a new score starts from the defaults again
    EXPECT_EQ(copy.GetOptionString(8256), "Times New Roman");
    EXPECT_TRUE(copy.GetOptionBool(8252));
}

TEST_F(DocumentPreferences, ADamagedStreamFailsTheReadCleanly)
{
    CDocumentSettingsOwner source;
    CEnfWriter writer;
    source.WriteSets(writer);
    settingstest::Bytes bytes = settingstest::Written(writer);
    // Keeps the first half of the bytes, so the read runs out of data partway through.
    bytes.resize(bytes.size() / 2);
    CDocumentSettingsOwner target;
    auto reader = settingstest::ReaderOver(bytes);
    EXPECT_FALSE(target.ReadSets(*reader));
    // The failure has to show on the reader as well as in the return value, so code that looks
    // only at the reader notices it too.
    EXPECT_TRUE(reader->HasFailed());
}

}  // namespace
