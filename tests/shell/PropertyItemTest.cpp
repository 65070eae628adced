/*
 * Checks the typed property items, which each keep a working value, an edit copy for a dialog and
 * a default. The stream tests fix the binary form, a type byte followed by big-endian data whose
 * layout can depend on the file version. The profile tests fix the stored settings, where the
 * item's id in hexadecimal names the entry. On both paths an int item tests a loaded value against
 * its bound controls and takes the default if it does not fit. Input that is cut short or has the
 * wrong type must not leave a half-read value behind.
 */
#include "core/PropertyItem.h"

#include <gtest/gtest.h>

#include "platform/Profile.h"
#include "tests/shell/SettingsTestSupport.h"

namespace {

using settingstest::Bytes;
using settingstest::FreshProfileTest;
using settingstest::ReaderOver;
using settingstest::Written;

template <class Item>
std::unique_ptr<Item> MakeItem(std::int32_t id)
{
    auto item = std::make_unique<Item>();
    // The id has to be set before a load or save, since the name of the profile entry is derived
    // from it.
    item->SetId(id);
    return item;
}

// Binds radio buttons with the values 0 to count - 1 to the item, as a radio group of the dialog does.
void AddRadioGroup(CPropertyItem& item, int count)
{
    TPropertyControl radio;
    radio.kind = kControlRadioButton;
    for (int value = 0; value < count; ++value) {
        radio.radioValue = value;
        // Control ids continue from the item's own id: item 112 with four buttons gets the ids 112
        // to 115 for the values 0 to 3.
        radio.controlId = item.GetId() + value;
        item.AddControl(radio, true);
    }
}

// Uses a new writer for each call, so the result holds this item's bytes alone, starting with the
// type byte.
template <class Item>
Bytes StreamForm(const Item& item)
{
    CEnfWriter writer;
    item.WriteToStream(writer);
    return Written(writer);
}

TEST(ProfileValueName, IsTheIdInLowerCaseHexadecimal)
{
    // The name has neither prefix nor padding: 64 is 4 × 16, which gives 40.
    EXPECT_EQ(ProfileValueName(64), "40");
    EXPECT_EQ(ProfileValueName(1552), "610");
    EXPECT_EQ(ProfileValueName(8249), "2039");
    EXPECT_EQ(ProfileValueName(1301), "515");
    EXPECT_EQ(ProfileValueName(0xABC), "abc");
}

TEST(DoubleToHundredths, TruncatesTowardZeroAndStaysInRange)
{
    EXPECT_EQ(DoubleToHundredths(4.3), 429);  // 4.3 × 100 is 429.99999999999994
    EXPECT_EQ(DoubleToHundredths(4.29), 429);
    EXPECT_EQ(DoubleToHundredths(-1.239), -123);
    // Converting a double beyond the 32-bit range to an integer is undefined in C++, so such
    // values are held at the limits and a NaN becomes 0.
    EXPECT_EQ(DoubleToHundredths(1e12), INT32_MAX);
    EXPECT_EQ(DoubleToHundredths(-1e12), INT32_MIN);
    EXPECT_EQ(DoubleToHundredths(std::nan("")), 0);
}

TEST(PropertyItemStream, WritesEveryKindAfterItsTypeByte)
{
    auto boolean = MakeItem<CPropertyItem_bool>(1);
    boolean->SetValue(true);
    EXPECT_EQ(StreamForm(*boolean), (Bytes{'b', 1}));

    auto integer = MakeItem<CPropertyItem_int>(2);
    integer->SetValue(-2);
    EXPECT_EQ(StreamForm(*integer), (Bytes{'i', 0xFF, 0xFF, 0xFF, 0xFE}));

    auto number = MakeItem<CPropertyItem_double>(3);
    number->SetValue(4.3);
    // 0x64 is the letter d. The value is stored as a count of hundredths, and 0x01AD is 429, not
    // 430, because of the truncation.
    EXPECT_EQ(StreamForm(*number), (Bytes{0x64, 0x00, 0x00, 0x01, 0xAD}));

    auto word = MakeItem<CPropertyItem_dword>(4);
    word->SetValue(static_cast<std::int32_t>(ColorRef(0x11, 0x22, 0x33)));
    // ColorRef keeps red in the lowest byte, so the value is 0x00332211, and big-endian order puts
    // blue before green and red.
    EXPECT_EQ(StreamForm(*word), (Bytes{'2', 0x00, 0x33, 0x22, 0x11}));

    auto text = MakeItem<CPropertyItem_string>(5);
    text->SetValue("Ab");
    // The length comes first as a 16-bit big-endian number, and no terminator follows the
    // characters.
    EXPECT_EQ(StreamForm(*text), (Bytes{'s', 0, 2, 'A', 'b'}));

    auto command = MakeItem<CPropertyItem_command>(6);
    command->SetCommandId(33212);
    // A command has no value to keep, so it writes nothing at all, not even a type byte.
    EXPECT_TRUE(StreamForm(*command).empty());
}

TEST(PropertyItemStream, WritesAFontFieldByField)
{
    auto font = MakeItem<CPropertyItem_font>(7);
    TLogFont value;
    value.height = -12;
    value.weight = 700;
    value.italic = 1;
    value.pitchAndFamily = 0x22;
    value.faceName = "Arial";
    font->SetValue(value);
    // After the type byte come five 32-bit numbers, from the height (-12) to the weight (700 =
    // 0x02BC), then eight single bytes from italic to pitchAndFamily, and last the face name with
    // its 16-bit length.
    const Bytes expected = {'f',  0xFF, 0xFF, 0xFF, 0xF4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0xBC,
                            1,    0,    0,    0,    0,    0, 0, 0x22, 0, 5, 'A', 'r', 'i', 'a', 'l'};
    EXPECT_EQ(StreamForm(*font), expected);

    auto back = MakeItem<CPropertyItem_font>(7);
    back->ReadFromStream(*ReaderOver(expected));
    EXPECT_EQ(back->GetValue(), value);
}

TEST(PropertyItemStream, DoubleKeepsTwoDecimalsByTruncation)
{
    auto number = MakeItem<CPropertyItem_double>(49);
    number->SetValue(4.3);
    auto back = MakeItem<CPropertyItem_double>(49);
    back->ReadFromStream(*ReaderOver(StreamForm(*number)));
    EXPECT_DOUBLE_EQ(back->GetValue(), 4.29);
    // The second round trip shows that the loss does not add up: 4.29 is stored as 429 again and
    // comes back unchanged.
    auto again = MakeItem<CPropertyItem_double>(49);
    again->ReadFromStream(*ReaderOver(StreamForm(*back)));
    EXPECT_DOUBLE_EQ(again->GetValue(), 4.29);
}

TEST(PropertyItemStream, BoolReadsAnyNonZeroByteAsTrue)
{
    for (std::uint8_t stored : {1, 2, 255}) {
        auto item = MakeItem<CPropertyItem_bool>(1);
        item->ReadFromStream(*ReaderOver({'b', stored}));
        EXPECT_TRUE(item->GetValue()) << int(stored);
    }
    auto item = MakeItem<CPropertyItem_bool>(1);
    // Starting from true makes sure that the false below was read from the stream and is not just
    // the initial state.
    item->SetValue(true);
    item->ReadFromStream(*ReaderOver({'b', 0}));
    EXPECT_FALSE(item->GetValue());
}

// The forms of numbers by file version: before 528 an int or a double takes one unsigned byte, a dword always
// takes four.
struct VersionCase {
    std::int32_t typeCode;
    std::uint16_t version;
    Bytes stored;
    double expected;  // the int or dword value, or the double
    // Includes the type byte, so the one-byte form counts as 2 and the four-byte form as 5.
    std::size_t consumed;
};

// Google Test finds this overload by argument-dependent lookup and uses it to describe a case in
// its messages, in place of a raw byte dump.
void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << static_cast<char>(c.typeCode) << " in version " << c.version;
}

class NumberVersionForms : public ::testing::TestWithParam<VersionCase> {};

TEST_P(NumberVersionForms, ReadByTheFileVersion)
{
    const VersionCase& c = GetParam();
    auto item = CPropertyItem::Create(c.typeCode);
    auto reader = ReaderOver(c.stored, c.version);
    // The difference of two cursor positions is compared, so the test does not depend on where the
    // reader starts.
    const std::size_t start = reader->GetCursor();
    item->ReadFromStream(*reader);
    EXPECT_FALSE(reader->HasFailed());
    EXPECT_EQ(reader->GetCursor() - start, c.consumed);
    if (c.typeCode == CPropertyItem::kTypeDouble)
        EXPECT_DOUBLE_EQ(static_cast<CPropertyItem_double&>(*item).GetValue(), c.expected);
    else
        EXPECT_EQ(static_cast<CPropertyItem_int&>(*item).GetValue(), static_cast<std::int32_t>(c.expected));
}

// In the 527 cases for int and double the zeros after the value must stay unread: 200 comes from
// one byte and two bytes are consumed. Reading four would give a different number and leave the
// cursor inside the next entry. Version 528 is tested as the first with the wide form.
INSTANTIATE_TEST_SUITE_P(
    Versions, NumberVersionForms,
    ::testing::Values(VersionCase{'i', 527, {'i', 200, 0, 0, 0}, 200, 2},
                      VersionCase{'i', 528, {'i', 0, 0, 0, 200}, 200, 5},
                      VersionCase{'i', 530, {'i', 0xFF, 0xFF, 0xFF, 0xFF}, -1, 5},
                      VersionCase{'d', 527, {'d', 250, 0, 0, 0}, 2.5, 2},
                      VersionCase{'d', 528, {'d', 0, 0, 0x01, 0xAD}, 4.29, 5},
                      VersionCase{'2', 300, {'2', 0, 0x12, 0x34, 0x56}, 0x123456, 5},
                      VersionCase{'2', 527, {'2', 0, 0, 0, 7}, 7, 5},
                      VersionCase{'2', 530, {'2', 0x80, 0, 0, 1}, static_cast<std::int32_t>(0x80000001), 5}),
    [](const ::testing::TestParamInfo<VersionCase>& info) {
        const char* kind = info.param.typeCode == 'i' ? "int" : info.param.typeCode == 'd' ? "double" : "dword";
        // Google Test requires unique names within a suite; the index ensures this even if two
        // cases share a kind and a version.
        return std::string(kind) + "_v" + std::to_string(info.param.version) + "_" + std::to_string(info.index);
    });

TEST(PropertyItemStream, FontBefore526IsALengthPrefixedMemoryForm)
{
    TLogFont font;
    font.height = 300;
    font.weight = 400;
    font.underline = 1;
    font.faceName = "Times New Roman";
    const auto memory = font.ToBytes();
    Bytes stored = {'f', 0, 64};  // 64 bytes: the 60 of the record and 4 more that are skipped
    stored.insert(stored.end(), memory.begin(), memory.end());
    // The four filler bytes complete the announced 64, and the b starts the next entry. A reader
    // that stopped after the 60 it understands would meet a 9 there.
    stored.insert(stored.end(), {9, 9, 9, 9, 'b', 1});

    auto item = MakeItem<CPropertyItem_font>(1);
    auto reader = ReaderOver(stored, 525);
    item->ReadFromStream(*reader);
    EXPECT_EQ(item->GetValue(), font);
    EXPECT_EQ(reader->ReadU8(), 'b');  // the extra bytes were passed over
}

TEST(PropertyItemStream, FontFaceNameKeepsAtMost31Characters)
{
    Bytes stored = {'f'};
    // These zeros fill the fixed part in front of the name: five 4-byte numbers and eight single
    // bytes.
    stored.insert(stored.end(), 28, 0);
    const std::string longName(40, 'x');
    stored.push_back(0);
    stored.push_back(40);
    stored.insert(stored.end(), longName.begin(), longName.end());
    auto item = MakeItem<CPropertyItem_font>(1);
    item->ReadFromStream(*ReaderOver(stored, 526));
    // The 60-byte record leaves 32 bytes for the name after the first 28, and one of them is
    // needed for the terminator.
    EXPECT_EQ(item->GetValue().faceName, std::string(31, 'x'));
}

TEST(PropertyItemStream, AnEntryCutShortChangesNothing)
{
    auto integer = MakeItem<CPropertyItem_int>(1);
    integer->SetValue(77);
    // Two of the four number bytes are absent. The old 77 survives only if the item takes over a
    // value after the whole entry has been read.
    auto reader = ReaderOver({'i', 0, 0});
    integer->ReadFromStream(*reader);
    EXPECT_TRUE(reader->HasFailed());
    EXPECT_EQ(integer->GetValue(), 77);

    auto text = MakeItem<CPropertyItem_string>(2);
    text->SetValue("kept");
    // The length announces nine characters but one follows, so the read fails and the partial text
    // must not replace the old one.
    auto textReader = ReaderOver({'s', 0, 9, 'a'});
    text->ReadFromStream(*textReader);
    EXPECT_TRUE(textReader->HasFailed());
    EXPECT_EQ(text->GetValue(), "kept");
}

TEST(PropertyItemEdit, ExchangeAndRevertMoveValuesBetweenCopies)
{
    auto item = MakeItem<CPropertyItem_int>(116);
    item->SetDefault(10);
    item->SetValue(55);
    // The argument gives the direction: false copies the working value into the edit copy, true
    // commits the edit copy to the working value.
    item->Exchange(false);
    EXPECT_EQ(item->GetEdit(), 55);
    item->SetEdit(70);
    EXPECT_EQ(item->GetValue(), 55);  // the working value waits for the commit
    // Reverting goes back to the default 10, not to the working value 55, and it touches the edit
    // copy alone until the next commit.
    item->RevertEdit();
    EXPECT_EQ(item->GetEdit(), 10);
    item->Exchange(true);
    EXPECT_EQ(item->GetValue(), 10);

    auto flag = MakeItem<CPropertyItem_bool>(64);
    flag->SetEdit(3);  // a radio index or check state other than 0 means yes
    flag->Exchange(true);
    EXPECT_TRUE(flag->GetValue());
    flag->SetEdit(0);
    flag->Exchange(true);
    EXPECT_FALSE(flag->GetValue());
}

TEST(PropertyItemControls, BoundControlsLimitAnIntItem)
{
    auto item = MakeItem<CPropertyItem_int>(112);
    // Together the four buttons allow 0 to 3, so the values just outside both ends are refused.
    AddRadioGroup(*item, 4);
    EXPECT_EQ(item->GetBoundControlKind(), kControlRadioButton);
    EXPECT_TRUE(item->Accepts(0));
    EXPECT_TRUE(item->Accepts(3));
    EXPECT_FALSE(item->Accepts(4));
    EXPECT_FALSE(item->Accepts(-1));

    auto plain = MakeItem<CPropertyItem_int>(50);
    TPropertyControl label;
    label.kind = kControlStaticText;
    label.controlId = 0;
    // A label bound with false carries no value: the item still reports no control kind, and its
    // range stays open.
    plain->AddControl(label, false);
    EXPECT_EQ(plain->GetBoundControlKind(), 0);
    EXPECT_TRUE(plain->Accepts(-100000));
}

TEST(PropertyItemControls, AStreamValueOutsideTheComboEntriesTakesTheDefault)
{
    auto item = MakeItem<CPropertyItem_int>(8245);
    item->SetDefault(2);
    // The working value differs from the default, so the test can tell a fallback to 2 from a
    // value left as it was.
    item->SetValue(4);
    TPropertyControl combo;
    combo.kind = kControlComboBox;
    combo.controlId = 8245;
    combo.captions = {"Left", "Right", "Middle", "Inside", "Outside"};
    item->AddControl(combo, true);
    // Five captions allow the indices 0 to 4. The entry itself is complete, so a 9 is replaced by
    // the default, unlike a cut entry, which leaves the old value in place.
    item->ReadFromStream(*ReaderOver({'i', 0, 0, 0, 9}));
    EXPECT_EQ(item->GetValue(), 2);
    item->ReadFromStream(*ReaderOver({'i', 0, 0, 0, 3}));
    EXPECT_EQ(item->GetValue(), 3);
}

// ---- profile forms -------------------------------------------------------------------------------------------

using PropertyItemProfile = FreshProfileTest;

TEST_F(PropertyItemProfile, EveryKindSavesUnderItsHexadecimalId)
{
    auto flag = MakeItem<CPropertyItem_bool>(64);
    flag->SetValue(true);
    flag->SaveToProfile();
    auto integer = MakeItem<CPropertyItem_int>(1301);
    integer->SetValue(-7);
    integer->SaveToProfile();
    auto number = MakeItem<CPropertyItem_double>(49);
    number->SetValue(4.3);
    number->SaveToProfile();
    auto word = MakeItem<CPropertyItem_dword>(1552);
    word->SetValue(static_cast<std::int32_t>(0x00FFFFFF));
    word->SaveToProfile();
    auto text = MakeItem<CPropertyItem_string>(265);
    // The comma and the space check that the path is stored as one text and is not split or
    // trimmed.
    text->SetValue("/home/me/a, b.enf");
    text->SaveToProfile();
    auto font = MakeItem<CPropertyItem_font>(300);
    TLogFont face;
    face.faceName = "Arial";
    font->SetValue(face);
    font->SaveToProfile();

    EXPECT_EQ(ReadRaw("Settings", "40").toInt(), 1);
    EXPECT_EQ(ReadRaw("Settings", "515").toInt(), -7);
    EXPECT_EQ(ReadRaw("Settings", "31").toInt(), 429);  // doubles in hundredths
    EXPECT_EQ(ReadRaw("Settings", "610").toInt(), 0xFFFFFF);
    EXPECT_EQ(ReadRaw("Settings", "109").toString().toStdString(), "/home/me/a, b.enf");
    // The profile holds the font as the fixed 60-byte record and not in the field-by-field form of
    // the stream.
    EXPECT_EQ(ReadRaw("Settings", "12c").toByteArray().size(), 60);

    auto numberBack = MakeItem<CPropertyItem_double>(49);
    // The fallback differs from the saved number, so a load that failed to find the entry would
    // show up as 1.0.
    numberBack->LoadFromProfile(1.0);
    EXPECT_DOUBLE_EQ(numberBack->GetValue(), 4.29);
    auto textBack = MakeItem<CPropertyItem_string>(265);
    textBack->LoadFromProfile("");
    EXPECT_EQ(textBack->GetValue(), "/home/me/a, b.enf");
    auto fontBack = MakeItem<CPropertyItem_font>(300);
    fontBack->LoadFromProfile(TLogFont{});
    EXPECT_EQ(fontBack->GetValue(), face);
}

// Loads one item of every kind and expects each to hold the fallback it was given.
void ExpectEveryKindTakesItsFallback()
{
    auto flag = MakeItem<CPropertyItem_bool>(64);
    flag->LoadFromProfile(true);
    EXPECT_TRUE(flag->GetValue());
    auto integer = MakeItem<CPropertyItem_int>(116);
    integer->LoadFromProfile(10);
    EXPECT_EQ(integer->GetValue(), 10);
    auto number = MakeItem<CPropertyItem_double>(49);
    // The fallback is returned as given and does not pass through hundredths, so 4.3 stays 4.3
    // here, while a saved 4.3 comes back as 4.29.
    number->LoadFromProfile(4.3);
    EXPECT_DOUBLE_EQ(number->GetValue(), 4.3);
    auto word = MakeItem<CPropertyItem_dword>(1284);
    word->LoadWordFromProfile(0x00FF0000);
    EXPECT_EQ(word->GetWord(), 0x00FF0000u);
    auto text = MakeItem<CPropertyItem_string>(147);
    text->LoadFromProfile("none");
    EXPECT_EQ(text->GetValue(), "none");
    auto font = MakeItem<CPropertyItem_font>(300);
    TLogFont fallback;
    fallback.faceName = "Fallback";
    font->LoadFromProfile(fallback);
    EXPECT_EQ(font->GetValue(), fallback);
}

TEST_F(PropertyItemProfile, MissingValuesGiveTheDefault)
{
    ExpectEveryKindTakesItsFallback();
}

TEST_F(PropertyItemProfile, ValuesOfTheWrongTypeGiveTheDefault)
{
    // The entry names are the ids used by the helper in hexadecimal: 64 is 40, 116 is 74, 49 is
    // 31, 1284 is 504, 300 is 12c and 147 is 93. If an id changes there, its entry must change
    // here, or the test would merely repeat the one for missing values.
    StoreRaw("Settings", "40", "yes please");
    // Text that begins with digits is refused as a whole and not read as 12.
    StoreRaw("Settings", "74", "12abc");
    StoreRaw("Settings", "31", QByteArray("\x01\x02", 2));
    StoreRaw("Settings", "504", "99999999999");  // beyond 32 bits
    StoreRaw("Settings", "12c", QByteArray(12, 'x'));  // not a 60-byte font record
    StoreRaw("Settings", "93", QByteArray("binary", 6));
    ExpectEveryKindTakesItsFallback();
}

TEST_F(PropertyItemProfile, AnIntOutsideItsControlsRangeGivesTheDefault)
{
    StoreRaw("Settings", "74", 0);    // 116: minutes, a spin of 1 to 100
    StoreRaw("Settings", "70", 3);    // 112: the fourth radio button
    StoreRaw("Settings", "32", 7);    // 50: a combo box of three entries

    auto minutes = MakeItem<CPropertyItem_int>(116);
    minutes->SetDefault(10);
    minutes->LoadFromProfile(10);
    TPropertyControl edit;
    edit.kind = kControlEditBox;
    edit.controlId = 116;
    edit.spin = true;
    edit.spinLow = 1;
    edit.spinHigh = 100;
    // The control arrives after the load, so binding it has to apply the range to the loaded
    // value: 0 lies below the lower limit of 1 and gives way to 10.
    minutes->AddControl(edit, true);
    EXPECT_EQ(minutes->GetValue(), 10);

    // The radio group widens one button at a time; the stored 3 stands once the fourth button is there.
    auto rule = MakeItem<CPropertyItem_int>(112);
    rule->SetDefault(2);
    rule->LoadFromProfile(2);
    // With one button bound the range is just 0, and with three it ends at 2. The item must
    // remember the loaded 3 through these stages, because settling on the default 2 too early
    // would lose it.
    AddRadioGroup(*rule, 4);
    EXPECT_EQ(rule->GetValue(), 3);

    auto page = MakeItem<CPropertyItem_int>(50);
    page->SetDefault(0);
    page->LoadFromProfile(0);
    TPropertyControl combo;
    combo.kind = kControlComboBox;
    combo.controlId = 50;
    combo.captions = {"Letter", "A4", "Legal"};
    // Three captions allow 0 to 2, so the stored 7 gives way to the default.
    page->AddControl(combo, true);
    EXPECT_EQ(page->GetValue(), 0);
}

TEST_F(PropertyItemProfile, ADwordTakesTheWholeUnsignedRange)
{
    // This is the largest unsigned 32-bit value. It does not fit a signed integer, so the word has
    // its own load and read methods.
    StoreRaw("Settings", "610", "4294967295");
    auto word = MakeItem<CPropertyItem_dword>(1552);
    word->LoadWordFromProfile(0);
    EXPECT_EQ(word->GetWord(), 0xFFFFFFFFu);
}

TEST(LogFont, MemoryFormIsLittleEndianFieldByField)
{
    TLogFont font;
    font.height = 0x01020304;
    font.charSet = 0xEE;
    font.faceName = "Caf\xC3\xA9";  // "Café" in UTF-8, one byte per character in the record
    const auto bytes = font.ToBytes();
    // The record starts with the height, lowest byte first, in contrast to the big-endian numbers
    // of the stream form.
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    // The character set follows five 4-byte numbers and three single-byte flags, 20 + 3 = 23, and
    // the name starts at 28.
    EXPECT_EQ(bytes[23], 0xEE);
    EXPECT_EQ(bytes[28], 'C');
    // The two UTF-8 bytes of the accented letter shrink to the single byte 0xE9, so the name takes
    // four places and its terminator lands at 32. Reading the record back has to widen it again
    // for the comparison below to hold.
    EXPECT_EQ(bytes[31], 0xE9);
    EXPECT_EQ(bytes[32], 0);
    EXPECT_EQ(TLogFont::FromBytes(bytes.data(), bytes.size()), font);
    // A short block fills the record from the start and leaves the rest zero.
    const TLogFont partial = TLogFont::FromBytes(bytes.data(), 4);
    EXPECT_EQ(partial.height, 0x01020304);
    EXPECT_EQ(partial.charSet, 0);
    EXPECT_TRUE(partial.faceName.empty());
}

}  // namespace
