// The application's options set, "Program Preferences": every user preference the program reads by id, with the
// pages, groups and controls of its properties dialog. Every item starts from its profile value.
#include <cstdio>
#include <string>

#include "platform/Strings.h"
#include "core/DefinitionHelpers.h"
#include "core/PreferenceDefinitions.h"
#include "core/PropertiesOwner.h"

namespace {

// Each definition below passes this as its `load` argument, so a stored profile value wins and the
// literal beside it is only the fallback.
constexpr bool kLoad = true;

// Group rectangles run down the page (0 to 50, 60 to 130, 140 to 190, 200 to 290), while control
// rectangles start again at 0 in each group. A row added to a group may therefore mean moving the
// groups below it.
void DefineUserInterface(IPropertiesOwner& o)
{
    o.AddCategory(50002);
    o.AddGroup(51003, {0, 0, 500, 50});
    AddBoolWithCheckBox(o, 64, kLoad, true, 52019, {0, 0, 230, 20});
    o.AddGroup(52029, {0, 60, 500, 130});
    AddBoolWithCheckBox(o, 65, kLoad, true, 52030, {0, 0, 230, 20});
    AddBoolWithCheckBox(o, 66, kLoad, false, 52032, {0, 20, 230, 40});
    o.AddGroup(52035, {0, 140, 500, 190});
    AddBoolWithCheckBox(o, 67, kLoad, true, 52036, {0, 0, 430, 20});
    o.AddGroup(54050, {0, 200, 500, 290});
    AddBoolWithCheckBox(o, 8249, kLoad, true, 54052, {0, 0, 500, 20});
    AddBoolWithCheckBox(o, 8250, kLoad, true, 54051, {0, 20, 500, 40});
    AddBoolWithCheckBox(o, 530, kLoad, true, 54067, {0, 40, 500, 60});
}

// A control goes to the item added last, so item 50 gets the first combo box and its text before
// AddInt(51) redirects the controls that follow.
void DefinePageType(IPropertiesOwner& o)
{
    o.AddCategory(50028);
    o.AddGroup(50029, {0, 0, 500, 80});
    o.AddInt(50, kLoad, 0);
    o.AddComboBoxIds({46008, 46007, 46009}, {300, 0, 480, 200}, kBindBound);
    o.AddStaticText(52040, {0, 0, 300, 20}, kBindPlain);
    o.AddInt(51, kLoad, 0);
    o.AddComboBoxIds({46005, 46006}, {300, 30, 480, 230}, kBindBound);
    o.AddStaticText(52041, {0, 30, 300, 50}, kBindPlain);
}

void DefineUnitsAndZoom(IPropertiesOwner& o)
{
    o.AddCategory(50000);
    o.AddGroup(51000, {0, 0, 500, 50});
    o.AddInt(48, kLoad, 0);
    o.AddComboBoxIds({52000, 52001}, {160, 0, 240, 200}, kBindBound);
    o.AddStaticText(52002, {0, 0, 150, 20}, kBindPlain);
    o.AddGroup(51001, {0, 50, 500, 160});
    // The bar, the text and the edit box all belong to item 49. The bound edit box carries the id
    // 49, the bar gets 49 + kSwatchIdOffset, and the plain text gets 0.
    o.AddDouble(49, kLoad, 4.3);
    // A black bar 440 pixels long that the user measures on the screen.
    o.AddStaticString("", {20, 0, 460, 3}, kBindSwatch, 1, ColorRef(0, 0, 0));
    o.AddStaticText(52003, {0, 10, 480, 58}, kBindPlain);
    o.AddEditControl({0, 58, 50, 82}, kBindBound);
}

// One colour row: caption, "Change" button and swatch in the left or the right column.
struct ColorRow {
    int id;
    int captionId;
    std::uint32_t color;
    bool right;
    int y;
    TPropertyRect caption;  // all zero: the column's standard caption rectangle
};

void DefineColorSettings(IPropertiesOwner& o)
{
    o.AddCategory(50001);
    o.AddGroup(51002, {0, 0, 500, 308});
    // Rows stand in page order, not id order, and use each id from 1552 to 1569 once. A repeated
    // id would be refused by the set, and that row's controls would be lost with it.
    const ColorRow rows[] = {
        {1552, 52005, ColorRef(0, 0, 0), false, 0, {}},
        {1553, 52006, ColorRef(255, 170, 255), false, 28, {0, 28, 200, 48}},
        {1554, 52007, ColorRef(0, 0, 0), false, 56, {}},
        {1555, 52008, ColorRef(204, 0, 0), false, 84, {}},
        {1556, 52009, ColorRef(0, 204, 0), false, 112, {}},
        {1557, 52010, ColorRef(0, 0, 204), false, 140, {}},
        {1558, 52011, ColorRef(153, 153, 153), false, 168, {}},
        {1569, 52033, ColorRef(128, 128, 128), false, 196, {}},
        {1559, 52012, ColorRef(153, 153, 153), true, 0, {}},
        {1560, 52013, ColorRef(255, 153, 153), true, 28, {}},
        {1562, 52014, ColorRef(153, 255, 153), true, 56, {}},
        {1563, 52015, ColorRef(153, 153, 255), true, 84, {}},
        {1564, 52016, ColorRef(128, 128, 64), true, 112, {}},
        {1568, 52031, ColorRef(215, 237, 249), true, 140, {}},
        {1565, 52017, ColorRef(255, 255, 0), true, 168, {}},
        {1567, 52027, ColorRef(57, 214, 255), true, 196, {}},
        {1566, 52018, ColorRef(255, 255, 255), true, 224, {242, 224, 380, 244}},
        {1561, 52028, ColorRef(255, 255, 192), true, 252, {}},
    };
    for (const ColorRow& row : rows) {
        const int y = row.y;
        // Must precede the row's controls, which attach to the item just added. Row 1560 (right, y
        // 28) puts its caption at x 242 to 375, its button at 378 to 448 and its swatch at 453 to
        // 480, all from y 28 to 48.
        o.AddColor(row.id, kLoad, row.color);
        const TPropertyRect standard = row.right ? TPropertyRect{242, y, 375, y + 20} : TPropertyRect{0, y, 130, y + 20};
        o.AddStaticText(row.captionId, row.caption == TPropertyRect{} ? standard : row.caption, kBindPlain);
        o.AddPushButton(52004, row.right ? TPropertyRect{378, y, 448, y + 20} : TPropertyRect{130, y, 200, y + 20},
                        kBindBound);
        o.AddStaticString("", row.right ? TPropertyRect{453, y, 480, y + 20} : TPropertyRect{206, y, 233, y + 20},
                          kBindSwatch);
    }
}

}  // namespace

// The number goes in by text replacement, so the string table's text is never used as a format.
std::string ChannelCaption(unsigned channel)
{
    std::string caption = platform::LoadString(51006);
    char number[8];
    // The width of 2 pads single digits with a blank: 3 gives " 3" and 12 gives "12".
    std::snprintf(number, sizeof number, "%2u", channel);
    // A string-table text without the placeholder comes back unchanged.
    if (const auto at = caption.find("%2u"); at != std::string::npos)
        caption.replace(at, 3, number);
    return caption;
}

// Takes a zero-based channel and folds any int into 0 to 15. The second modulo is needed because %
// keeps a negative sign: -1 gives -1, then 15, then 15, while 17 gives 1, then 17, then 1.
std::uint32_t GetDefaultMidiChannelColor(int channel)
{
    static constexpr std::uint32_t kDefaults[16] = {
        ColorRef(0, 0, 0),       ColorRef(255, 0, 0),     ColorRef(0, 255, 0),    ColorRef(0, 0, 255),
        ColorRef(0, 255, 255),   ColorRef(255, 0, 255),   ColorRef(255, 255, 0),  ColorRef(255, 128, 0),
        ColorRef(128, 128, 128), ColorRef(128, 0, 0),     ColorRef(0, 128, 0),    ColorRef(0, 0, 128),
        ColorRef(0, 128, 128),   ColorRef(128, 0, 128),   ColorRef(128, 128, 0),  ColorRef(192, 192, 192),
    };
    return kDefaults[((channel % 16) + 16) % 16];
}

namespace {

void DefineMidiChannelColors(IPropertiesOwner& o)
{
    o.AddCategory(50005);
    o.AddGroup(51005, {0, 0, 500, 246});
    // Channels 0 to 7 fill the left column, 8 to 15 the right. For c = 9 the row is y = 28 * 1 =
    // 28, the item id is 1293, and the caption shows 10 because captions count from 1.
    for (int c = 0; c < 16; ++c) {
        const int y = 28 * (c % 8);
        o.AddColor(1284 + c, kLoad, GetDefaultMidiChannelColor(c));
        const std::string caption = ChannelCaption(static_cast<unsigned>(c + 1));
        if (c < 8) {
            const TPropertyRect captionRect = c == 1 ? TPropertyRect{0, 28, 200, 48} : TPropertyRect{0, y, 130, y + 20};
            o.AddStaticString(caption, captionRect, kBindPlain);
            o.AddPushButton(52004, {130, y, 200, y + 20}, kBindBound);
            o.AddStaticString("", {206, y, 235, y + 20}, kBindSwatch);
        } else {
            o.AddStaticString(caption, {255, y, 375, y + 20}, kBindPlain);
            o.AddPushButton(52004, {375, y, 445, y + 20}, kBindBound);
            o.AddStaticString("", {451, y, 480, y + 20}, kBindSwatch);
        }
    }
}

void DefineAutosave(IPropertiesOwner& o)
{
    o.AddCategory(50020);
    o.AddGroup(50021, {0, 0, 500, 120});
    // The four radio buttons share item 112 and take the control ids 112 + value, that is 112 to
    // 115. Ids 113 to 115 must stay free for them, and the next item here is 116.
    o.AddInt(112, kLoad, 2);
    o.AddRadioButton(50022, {0, 0, 50, 15}, kBindBound, 0);
    o.AddRadioButton(50022, {0, 25, 50, 40}, kBindBound, 1);
    o.AddRadioButton(50025, {0, 50, 130, 65}, kBindBound, 2);
    o.AddRadioButton(50026, {0, 75, 130, 90}, kBindBound, 3);
    o.AddInt(116, kLoad, 10);
    o.AddEditControl({55, -3, 120, 18}, kBindBound, true, 1, 100);
    o.AddStaticText(50023, {120, 0, 160, 15}, kBindPlain);
    o.AddInt(118, kLoad, 30);
    o.AddEditControl({55, 22, 120, 43}, kBindBound, true, 1, 100);
    o.AddStaticText(50024, {120, 25, 160, 40}, kBindPlain);
}

void DefineNotifications(IPropertiesOwner& o)
{
    o.AddCategory(50004);
    o.AddGroup(51004, {0, 0, 500, 70});
    o.AddInt(769, kLoad, 0);
    // The rectangle's height of 200 reaches past the 70-high group and over the check box at y 25,
    // so it is no guide to the row height when placing other controls.
    o.AddComboBoxIds({52020, 52021, 52022}, {300, 0, 480, 200}, kBindBound);
    o.AddStaticText(52023, {0, 0, 300, 20}, kBindPlain);
    AddBoolWithCheckBox(o, 770, kLoad, true, 52024, {0, 25, 300, 45});
    o.AddGroup(50003, {0, 80, 500, 190});
    AddBoolWithCheckBox(o, 80, kLoad, true, 52025, {0, 0, 450, 20});
    AddBoolWithCheckBox(o, 1061, kLoad, true, 52026, {0, 20, 450, 40});
    AddBoolWithCheckBox(o, 1063, kLoad, true, 50006, {0, 40, 450, 80});
    o.AddGroup(50007, {0, 200, 500, 270});
    o.AddInt(1442, kLoad, 1);
    o.AddComboBoxIds({50010, 50011}, {250, 0, 480, 200}, kBindBound);
    o.AddStaticText(50008, {0, 0, 250, 20}, kBindPlain);
    AddBoolWithCheckBox(o, 1443, kLoad, true, 50009, {0, 25, 300, 45});
    o.AddGroup(50027, {0, 280, 500, 330});
    AddBoolWithCheckBox(o, 81, kLoad, true, 52034, {0, 0, 450, 20});
}

// Rows are 20 high and end at 80 in a group 120 high, which leaves room for two more.
void DefineMusicXml(IPropertiesOwner& o)
{
    o.AddCategory(50030);
    o.AddGroup(50031, {0, 0, 500, 120});
    AddBoolWithCheckBox(o, 1792, kLoad, false, 50032, {0, 0, 450, 20});
    AddBoolWithCheckBox(o, 1793, kLoad, false, 50033, {0, 20, 450, 40});
    AddBoolWithCheckBox(o, 1794, kLoad, true, 50034, {0, 40, 450, 60});
    AddBoolWithCheckBox(o, 1795, kLoad, false, 50035, {0, 60, 450, 80});
}

}  // namespace

// The set must exist first: without it the caption call does nothing and items are refused. The
// order of the Define calls numbers the categories, from 0 for the user interface to 7 for
// MusicXML. A second call replaces the whole set, so item pointers from the first become invalid.
void RegisterProgramPreferences(IPropertiesOwner& owner)
{
    owner.CreateOptionSet();
    owner.SetOptionSetCaption(platform::LoadString(54017));
    DefineUserInterface(owner);
    DefinePageType(owner);
    DefineUnitsAndZoom(owner);
    DefineColorSettings(owner);
    DefineMidiChannelColors(owner);
    DefineAutosave(owner);
    DefineNotifications(owner);
    DefineMusicXml(owner);
}
