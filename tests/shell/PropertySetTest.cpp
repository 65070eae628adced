/*
 * Checks a properties owner with its option and setting sets: defining items, reading them by
 * kind, writing and reading the binary stream, and saving to the profile. Creating a set and
 * adding categories, groups, items and controls is order-dependent, because an addition attaches
 * to whatever was created last. The stream tests work on exact bytes: an entry is a four-byte id,
 * high byte first, followed, except for a command, by a kind letter and the value, and a zero id
 * closes the set. The profile tests read the raw stored keys back, so they also fix how those keys
 * are named.
 */
#include "core/PropertySet.h"

#include <gtest/gtest.h>

#include "core/PropertiesOwner.h"
#include "tests/shell/SettingsTestSupport.h"

namespace {

using settingstest::Bytes;
using settingstest::FreshProfileTest;
using settingstest::ReaderOver;
using settingstest::Written;

// An owner with a small options set of every kind and a settings set, defined without profile loading.
class SmallOwner : public IPropertiesOwner {
public:
    SmallOwner()
    {
        CreateOptionSet();
        SetOptionSetCaption("Small");
        AddCategory(1);
        AddGroup(2, {0, 0, 100, 50});
        AddBool(64, false, true);
        AddInt(50, false, 2);
        AddDouble(49, false, 4.3);
        AddColor(1552, false, ColorRef(1, 2, 3));
        AddString(8256, false, "Times New Roman");
        TLogFont font;
        font.faceName = "Arial";
        AddFont(300, false, font);
        AddCommand(8292, 33212);
        // The Add calls work on the set created last, so everything below becomes a setting. That
        // is why 146 is found by GetSettingInt and not by GetOptionInt.
        CreateSettingSet();
        AddInt(146, false, 0);
        AddString(265, false, "");
        AddBool(520, false, false);
        AddColor(1337, false, 0x58);
    }
};

// The fallback depends on the getter and not on the item that was hit: -1 for int and double, 0
// for a colour, false for a bool, "error" for a string and a default font.
TEST(PropertiesOwner, TypedReadsAcceptOnlyTheirKind)
{
    SmallOwner owner;
    EXPECT_TRUE(owner.GetOptionBool(64));
    EXPECT_EQ(owner.GetOptionInt(50), 2);
    EXPECT_DOUBLE_EQ(owner.GetOptionDouble(49), 4.3);
    EXPECT_EQ(owner.GetOptionColor(1552), ColorRef(1, 2, 3));
    EXPECT_EQ(owner.GetOptionString(8256), "Times New Roman");
    EXPECT_EQ(owner.GetOptionFont(300).faceName, "Arial");
    EXPECT_EQ(owner.GetSettingInt(146), 0);
    EXPECT_EQ(owner.GetSettingColor(1337), 0x58u);

    // Another kind, or an id of the other set, gives the "not set" results.
    EXPECT_EQ(owner.GetOptionInt(64), -1);
    EXPECT_EQ(owner.GetOptionInt(1552), -1);  // a dword is not an int
    EXPECT_EQ(owner.GetOptionColor(50), 0u);
    EXPECT_EQ(owner.GetOptionInt(146), -1);
    EXPECT_FALSE(owner.GetOptionBool(520));
    EXPECT_DOUBLE_EQ(owner.GetOptionDouble(50), -1.0);
    EXPECT_EQ(owner.GetOptionString(9999), "error");
    EXPECT_EQ(owner.GetOptionFont(8256), TLogFont{});
    EXPECT_EQ(owner.GetSettingString(8256), "error");
    EXPECT_EQ(owner.GetSettingInt(50), -1);
}

// A missing set answers differently from a set without the id: an int reads 0 instead of -1, a
// string reads empty instead of "error". Writing gives no bytes at all, not even an end mark.
TEST(PropertiesOwner, AnOwnerWithoutSetsAnswersTheMissingSetValues)
{
    IPropertiesOwner owner;
    EXPECT_FALSE(owner.GetOptionBool(64));
    EXPECT_EQ(owner.GetOptionInt(50), 0);
    EXPECT_DOUBLE_EQ(owner.GetOptionDouble(49), 0.0);
    EXPECT_EQ(owner.GetOptionColor(1552), 0u);
    EXPECT_EQ(owner.GetOptionFont(300), TLogFont{});
    EXPECT_EQ(owner.GetOptionString(8256), "");
    EXPECT_EQ(owner.GetSettingInt(146), 0);
    EXPECT_EQ(owner.GetSettingString(265), "");
    owner.SetOptionInt(50, 3);  // ignored, no crash
    owner.RefreshSets();
    CEnfWriter writer;
    owner.WriteSets(writer);
    EXPECT_EQ(writer.GetLength(), 0u);
}

TEST(PropertySetStream, WritesEntriesInAscendingIdAndEndsWithZero)
{
    IPropertiesOwner owner;
    owner.CreateOptionSet();
    owner.AddBool(64, false, true);
    owner.AddInt(50, false, 2);
    CEnfWriter writer;
    owner.GetOptionSet()->Write(writer);
    // Id 50 comes first although 64 was added first: 0x32, 'i' (0x69) and a four-byte 2, then
    // 0x40, 'b' (0x62) and a single byte 1, then the four zero bytes.
    EXPECT_EQ(Written(writer), (Bytes{0, 0, 0, 0x32, 0x69, 0, 0, 0, 2, 0, 0, 0, 0x40, 0x62, 1, 0, 0, 0, 0}));
}

TEST(PropertySetStream, ACommandItemIsItsIdAlone)
{
    IPropertiesOwner owner;
    owner.CreateOptionSet();
    owner.AddCommand(8292, 33212);
    owner.AddBool(8293, false, false);
    CEnfWriter writer;
    owner.GetOptionSet()->Write(writer);
    // 8292 is 0x2064 and 8293 is 0x2065. The next id follows the command's id directly, with no
    // kind letter and no trace of 33212.
    EXPECT_EQ(Written(writer), (Bytes{0, 0, 0x20, 0x64, 0, 0, 0x20, 0x65, 'b', 0, 0, 0, 0, 0}));

    // And it reads back, the command taking no bytes.
    owner.GetOptionSet()->FindItemOfKind<CPropertyItem_bool>(8293, CPropertyItem::kTypeBool)->SetValue(true);
    auto reader = ReaderOver(Written(writer));
    EXPECT_TRUE(owner.GetOptionSet()->Read(*reader));
    // The bool was set to true after writing, so this false came from the stream.
    EXPECT_FALSE(owner.GetOptionBool(8293));
    EXPECT_TRUE(reader->AtEnd());
}

TEST(PropertySetStream, RoundTripKeepsEveryValueOfBothSets)
{
    SmallOwner source;
    // These values all differ from the defaults in SmallOwner, so an entry the read missed would
    // show as a default in the target. The kind letter must fit the item class, since the result
    // is used unchecked.
    source.GetOptionSet()->FindItemOfKind<CPropertyItem_bool>(64, 'b')->SetValue(false);
    source.GetOptionSet()->FindItemOfKind<CPropertyItem_int>(50, 'i')->SetValue(-5);
    source.GetOptionSet()->FindItemOfKind<CPropertyItem_double>(49, 'd')->SetValue(12.5);
    source.GetOptionSet()->FindItemOfKind<CPropertyItem_string>(8256, 's')->SetValue("Liberation Sans");
    TLogFont font;
    font.faceName = "DejaVu Sans";
    font.weight = 700;
    source.GetOptionSet()->FindItemOfKind<CPropertyItem_font>(300, 'f')->SetValue(font);
    source.GetSettingSet()->FindItemOfKind<CPropertyItem_string>(265, 's')->SetValue("/tmp/x.enf");

    CEnfWriter writer;
    source.WriteSets(writer);
    SmallOwner target;
    CEnfReader reader(writer, nullptr);
    ASSERT_TRUE(target.ReadSets(reader));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(target.GetOptionBool(64));
    EXPECT_EQ(target.GetOptionInt(50), -5);
    EXPECT_DOUBLE_EQ(target.GetOptionDouble(49), 12.5);
    EXPECT_EQ(target.GetOptionString(8256), "Liberation Sans");
    EXPECT_EQ(target.GetOptionFont(300), font);
    EXPECT_EQ(target.GetSettingString(265), "/tmp/x.enf");
}

TEST(PropertySetStream, SkipsEntriesTheSetDoesNotDefineByTheirStoredKind)
{
    IPropertiesOwner owner;
    owner.CreateOptionSet();
    owner.AddInt(50, false, 0);
    // Ids 7 to 10 are not defined here, so the length of each skip follows from the stored kind. A
    // string has a two-byte length before its text, the font takes 28 bytes before its length and
    // name, and the double takes four. The 0 after id 10 is no kind letter but the first byte of
    // id 50, so it must stay unread. One byte off anywhere and the 42 would not arrive.
    const Bytes stored = {
        0, 0, 0, 7,  's', 0, 3, 'a', 'b', 'c',  // unknown string entry
        0, 0, 0, 8,  'f', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'X',  // unknown font entry
        0, 0, 0, 9,  'd', 0, 0, 1, 0,  // unknown double
        0, 0, 0, 10,  // an id with no type byte (a command entry) takes nothing
        0, 0, 0, 50, 'i', 0, 0, 0, 42,
        0, 0, 0, 0,
    };
    auto reader = ReaderOver(stored);
    EXPECT_TRUE(owner.GetOptionSet()->Read(*reader));
    EXPECT_EQ(owner.GetOptionInt(50), 42);
    EXPECT_TRUE(reader->AtEnd());
}

// The stored kind decides how many bytes to pass over, the defined kind only whether the value is
// taken. A mismatch is not a failure: Read succeeds and the items keep true, 3 and 9.
TEST(PropertySetStream, AnEntryStoredAsAnotherKindIsSkippedWhole)
{
    IPropertiesOwner owner;
    owner.CreateOptionSet();
    owner.AddBool(64, false, true);
    owner.AddInt(65, false, 3);
    owner.AddColor(66, false, 9);
    const Bytes stored = {
        0, 0, 0, 64, 's', 0, 2, 'n', 'o',     // a string where the set has a bool
        0, 0, 0, 65, '2', 0, 0, 0, 8,         // a dword where the set has an int
        0, 0, 0, 66, 'i', 0, 0, 0, 1,         // an int where the set has a dword
        0, 0, 0, 0,
    };
    auto reader = ReaderOver(stored);
    EXPECT_TRUE(owner.GetOptionSet()->Read(*reader));
    EXPECT_TRUE(reader->AtEnd());
    EXPECT_TRUE(owner.GetOptionBool(64));
    EXPECT_EQ(owner.GetOptionInt(65), 3);
    EXPECT_EQ(owner.GetOptionColor(66), 9u);
}

TEST(PropertySetStream, OldVersionsReadTheirShortNumberForms)
{
    IPropertiesOwner owner;
    owner.CreateOptionSet();
    owner.AddInt(50, false, 0);
    owner.AddDouble(49, false, 0);
    owner.AddColor(66, false, 0);
    const Bytes stored = {0, 0, 0, 49, 'd', 150,  0, 0, 0, 50, 'i', 7,
                          0, 0, 0, 66, '2', 0, 0, 1, 0,  0, 0, 0, 0};
    // In version 527 an int is one byte and a double is one byte of hundredths, so 150 gives 1.5.
    // Ids and dwords still take four bytes: 0 0 1 0 is 256.
    auto reader = ReaderOver(stored, 527);
    EXPECT_TRUE(owner.GetOptionSet()->Read(*reader));
    EXPECT_TRUE(reader->AtEnd());
    EXPECT_DOUBLE_EQ(owner.GetOptionDouble(49), 1.5);
    EXPECT_EQ(owner.GetOptionInt(50), 7);
    EXPECT_EQ(owner.GetOptionColor(66), 256u);
}

TEST(PropertySetStream, ADamagedSetFailsTheRead)
{
    // Running out of bytes before the closing zero id fails the read, wherever it happens, and
    // leaves the reader in its failed state.
    const Bytes cases[] = {
        {0, 0, 0, 50, 'i', 0, 0},            // ends inside a value
        {0, 0, 0, 50, 'i', 0, 0, 0, 4, 0, 0},  // ends inside the next id
        {0, 0, 0, 7, 's', 0, 200, 'a'},      // an unknown string longer than the stream
        {},                                  // no end mark at all
        {0, 0, 0, 9, 0x77, 0x77},            // garbage after an unknown id: no end mark follows
    };
    for (const Bytes& stored : cases) {
        IPropertiesOwner owner;
        owner.CreateOptionSet();
        owner.AddInt(50, false, 1);
        auto reader = ReaderOver(stored);
        EXPECT_FALSE(owner.ReadSets(*reader));
        EXPECT_TRUE(reader->HasFailed());
    }
}

TEST(PropertySetStream, ReadsTheOptionsSetThenTheSettingsSet)
{
    SmallOwner owner;
    CEnfWriter writer;
    owner.WriteSets(writer);
    const Bytes bytes = Written(writer);
    // Two end marks: one per set.
    IPropertiesOwner optionsOnly;
    // With no items defined, the option entries are skipped up to the first end mark. There is no
    // settings set to fill, so reading stops there.
    optionsOnly.CreateOptionSet();
    auto reader = ReaderOver(bytes);
    ASSERT_TRUE(optionsOnly.ReadSets(*reader));
    EXPECT_FALSE(reader->AtEnd());  // the settings set's entries are still there
}

using PropertiesOwnerProfile = FreshProfileTest;

TEST_F(PropertiesOwnerProfile, SettersSaveAtOnceAndIgnoreMismatches)
{
    SmallOwner owner;
    owner.SetOptionBool(64, false);
    owner.SetOptionInt(50, 1);
    owner.SetSettingString(265, "/scores/a.enf");
    owner.SetSettingColor(1337, 0x2C);
    owner.SetSettingBool(520, true);
    // Keys are the ids in hexadecimal, 64 being "40" and 265 "109", and options and settings share
    // the one section. A bool is stored as 0 or 1.
    EXPECT_EQ(ReadRaw("Settings", "40").toInt(), 0);
    EXPECT_EQ(ReadRaw("Settings", "32").toInt(), 1);
    EXPECT_EQ(ReadRaw("Settings", "109").toString(), "/scores/a.enf");
    EXPECT_EQ(ReadRaw("Settings", "539").toInt(), 0x2C);
    EXPECT_EQ(ReadRaw("Settings", "208").toInt(), 1);

    owner.SetOptionInt(64, 5);       // a bool: ignored
    owner.SetSettingInt(50, 5);      // an option, not a setting: ignored
    owner.SetOptionString(7777, "x");  // undefined: ignored
    EXPECT_TRUE(owner.GetOptionBool(64) == false);
    EXPECT_EQ(owner.GetOptionInt(50), 1);
    EXPECT_FALSE(ReadRaw("Settings", "1e61").isValid());
}

TEST_F(PropertiesOwnerProfile, RefreshSetsRestoresDefaultsWithoutTouchingTheProfile)
{
    // This must be stored before AddBool, which loads the profile value at definition time when
    // its second argument is true.
    StoreRaw("Settings", "40", 0);
    IPropertiesOwner owner;
    owner.CreateOptionSet();
    owner.AddBool(64, true, true);
    EXPECT_FALSE(owner.GetOptionBool(64));  // loaded from the profile
    owner.CreateSettingSet();
    owner.AddInt(146, true, 0);
    owner.SetSettingInt(146, 12);
    owner.RefreshSets();
    EXPECT_TRUE(owner.GetOptionBool(64));
    EXPECT_EQ(owner.GetSettingInt(146), 0);
    EXPECT_EQ(ReadRaw("Settings", "40").toInt(), 0);
    EXPECT_EQ(ReadRaw("Settings", "92").toInt(), 12);
    // The value in memory is already true again after the refresh, yet the setter still writes.
    // Skipping equal values would leave the old 0 in the profile.
    owner.SetOptionBool(64, true);
    EXPECT_EQ(ReadRaw("Settings", "40").toInt(), 1);
}

TEST(PropertySetBuilder, CountsCategoriesAndGroupsAndGivesControlIds)
{
    IPropertiesOwner owner;
    owner.CreateOptionSet();
    owner.AddCategory(100);
    owner.AddGroup(200, {0, 0, 10, 10});
    owner.AddInt(112, false, 2);
    owner.AddRadioButton(0, {0, 0, 1, 1}, kBindBound, 0);
    owner.AddRadioButton(0, {0, 0, 1, 1}, kBindBound, 3);
    owner.AddColor(1552, false, 0);
    owner.AddStaticText(0, {}, kBindPlain);
    owner.AddPushButton(0, {}, kBindPlain);
    owner.AddStaticString("", {}, kBindSwatch);
    owner.AddCategory(101);
    owner.AddGroup(201, {0, 0, 10, 10});
    owner.AddGroup(202, {0, 0, 10, 10});
    owner.AddBool(64, false, true);

    const CPropertySet& set = *owner.GetOptionSet();
    ASSERT_EQ(set.GetCategories().size(), 2u);
    EXPECT_EQ(set.GetCategories().at(0)->GetCaptionId(), 100);
    EXPECT_EQ(set.GetCategories().at(1)->GetCaptionId(), 101);
    // The group counter runs on across categories.
    EXPECT_EQ(set.GetCategories().at(0)->GetGroups().begin()->first, 0);
    EXPECT_EQ(set.GetCategories().at(1)->GetGroups().begin()->first, 1);
    EXPECT_EQ(set.GetCategories().at(1)->GetGroups().rbegin()->first, 2);
    EXPECT_EQ(set.GetCategories().at(1)->GetGroups().at(2)->GetItems().count(64), 1u);

    // A radio button's last argument is added to the id of its item: 112 + 0 and 112 + 3.
    const auto& radios = set.FindItem(112)->GetControls();
    EXPECT_EQ(radios[0].controlId, 112);
    EXPECT_EQ(radios[1].controlId, 115);
    EXPECT_EQ(radios[1].categoryIndex, 0);
    // The swatch gets the item's id plus 16384, here 17936. None of the three controls is bound,
    // so the bound kind stays 0.
    const auto& colour = set.FindItem(1552)->GetControls();
    EXPECT_EQ(colour[0].controlId, 0);
    EXPECT_EQ(colour[1].controlId, 65535);
    EXPECT_EQ(colour[2].controlId, 1552 + 16384);
    EXPECT_EQ(set.FindItem(1552)->GetBoundControlKind(), 0);
    EXPECT_EQ(set.FindItem(64)->GetGroup()->GetCaptionId(), 202);
}

TEST(PropertySetBuilder, RefusesAnIdTwiceAndControlsThenGoNowhere)
{
    IPropertiesOwner owner;
    owner.CreateOptionSet();
    ASSERT_NE(owner.AddInt(50, false, 1), nullptr);
    owner.AddCheckBox(0, {}, kBindBound);
    // The refusal also clears the current item. Otherwise the next check box would attach to 50
    // and its control count would be 2.
    EXPECT_EQ(owner.AddBool(50, false, true), nullptr);
    owner.AddCheckBox(0, {}, kBindBound);  // no current item: dropped
    // 0 is refused as an id; in a stream it is the end mark.
    EXPECT_EQ(owner.AddBool(0, false, true), nullptr);
    EXPECT_EQ(owner.GetOptionInt(50), 1);
    EXPECT_EQ(owner.GetOptionSet()->FindItem(50)->GetControls().size(), 1u);
    EXPECT_EQ(owner.GetOptionSet()->GetItems().size(), 1u);
}

}  // namespace
