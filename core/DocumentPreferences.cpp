// A score document's options set, "Document Preferences": fonts of the text symbols, system, score-symbol, page
// number and playback options, with the pages of its properties dialog. Items never come from the profile: a new
// document starts from these defaults, an opened one from its file.
#include <iterator>
#include <string>
#include <vector>

#include "platform/Strings.h"
#include "core/DesktopUtils.h"
#include "core/DefinitionHelpers.h"
#include "core/PreferenceDefinitions.h"
#include "core/PropertiesOwner.h"

namespace {

constexpr bool kNoLoad = false;
constexpr int kNoCaption = 49999;  // a string id without text: the check boxes of the font table

struct TextSymbolRow {
    int labelId;
    int firstId;  // font name; then bold, italic, underline and size follow at +1 to +4
    bool bold;
    int size;
};

void DefineTextSymbols(IPropertiesOwner& o)
{
    o.AddCategory(54005);
    o.AddGroup(54005, {0, 0, 500, 260});
    std::vector<std::string> families;
    EnumFontFamilies(families);
    const TextSymbolRow rows[] = {
        {54006, 8256, true, 175}, {54007, 8262, true, 100}, {54008, 8268, true, 125},
        {54009, 8274, true, 100}, {54010, 8280, true, 100}, {54018, 8286, false, 100},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const TextSymbolRow& row = rows[i];
        const int y = 30 * static_cast<int>(i + 1);
        const bool last = i + 1 == std::size(rows);
        o.AddString(row.firstId, kNoLoad, "Times New Roman");
        if (i == 0) {
            // The column headings go with the first item of the table, so that they are shown with it.
            o.AddStaticText(54011, {120, 0, 280, 20}, kBindPlain);
            o.AddStaticText(54012, {280, 0, 330, 20}, kBindPlain);
            o.AddStaticText(54013, {330, 0, 370, 20}, kBindPlain);
            o.AddStaticText(54014, {370, 0, 430, 20}, kBindPlain);
            o.AddStaticText(54015, {430, 0, 490, 20}, kBindPlain);
        }
        o.AddStaticText(row.labelId, {0, y, 120, y + 20}, kBindPlain);
        o.AddComboBox(families, {120, y, 280, y + (last ? 170 : 200)}, kBindBound, false);
        AddBoolWithCheckBox(o, row.firstId + 1, kNoLoad, row.bold, kNoCaption, {290, y, 330, y + 20});
        AddBoolWithCheckBox(o, row.firstId + 2, kNoLoad, true, kNoCaption, {340, y, 380, y + 20});
        AddBoolWithCheckBox(o, row.firstId + 3, kNoLoad, false, kNoCaption, {390, y, 430, y + 20});
        o.AddInt(row.firstId + 4, kNoLoad, row.size);
        o.AddEditControl({430, y, 490, y + 20}, kBindBound, true, 10, 300);
    }
    o.AddCommand(8292, 33212);  // the score view's "Text Styles..." dialog
    o.AddPushButton(46033, {330, 250, 490, 280}, kBindBound);
}

// An int item shown by a labelled combo box.
void AddComboInt(IPropertiesOwner& o, int id, int value, int labelId, TPropertyRect label,
                 std::vector<std::int32_t> entries, TPropertyRect combo)
{
    o.AddInt(id, kNoLoad, value);
    o.AddStaticText(labelId, label, kBindPlain);
    o.AddComboBoxIds(entries, combo, kBindBound);
}

void DefineSystems(IPropertiesOwner& o)
{
    o.AddCategory(53002);
    o.AddGroup(53003, {0, 0, 500, 50});
    AddComboInt(o, 8240, 1, 53004, {0, 0, 200, 20}, {53005, 53006, 53007, 53008}, {210, 0, 480, 270});
    o.AddGroup(53010, {0, 55, 500, 155});
    AddBoolWithCheckBox(o, 8241, kNoLoad, true, 53011, {0, 0, 300, 20});
    o.AddInt(8242, kNoLoad, 1);
    o.AddStaticText(53012, {0, 25, 200, 40}, kBindPlain);
    o.AddEditControl({160, 20, 200, 40}, kBindBound, true, 0, 100);
    AddComboInt(o, 8243, 2, 53016, {0, 45, 200, 60}, {53013, 53014, 53015}, {160, 45, 330, 270});
    o.AddGroup(54033, {0, 160, 500, 210});
    AddComboInt(o, 8247, 0, 54034, {0, 0, 200, 15}, {54035, 54036}, {160, 0, 330, 270});
    o.AddGroup(54037, {0, 215, 500, 265});
    AddComboInt(o, 8248, 0, 54038, {0, 0, 200, 15}, {54039, 54049}, {160, 0, 330, 270});
    o.AddGroup(54053, {0, 270, 500, 345});
    AddBoolWithCheckBox(o, 8251, kNoLoad, true, 54054, {0, 0, 300, 20});
    AddBoolWithCheckBox(o, 8252, kNoLoad, true, 54066, {0, 25, 300, 45});
}

void DefineScoreSymbols(IPropertiesOwner& o)
{
    o.AddCategory(53001);
    o.AddGroup(54001, {0, 0, 250, 50});
    AddComboInt(o, 8208, 0, 55012, {0, 0, 100, 20}, {55008, 55009, 55010, 55011}, {110, 0, 230, 270});
    o.AddGroup(54002, {0, 60, 250, 110});
    AddComboInt(o, 8224, 0, 55015, {0, 0, 100, 20}, {55013, 55014}, {110, 0, 230, 270});
    o.AddGroup(54003, {260, 0, 500, 50});
    AddBoolWithCheckBox(o, 8225, kNoLoad, true, 54004, {0, 0, 200, 20});
}

void DefinePageNumbers(IPropertiesOwner& o)
{
    o.AddCategory(54019);
    o.AddGroup(54019, {0, 0, 350, 110});
    AddComboInt(o, 8244, 2, 54032, {0, 0, 150, 20}, {54020, 54021, 54022}, {160, 0, 330, 270});
    AddComboInt(o, 8245, 2, 54029, {0, 30, 150, 50}, {54024, 54025, 54023, 54026, 54027}, {160, 30, 330, 300});
    AddComboInt(o, 8246, 1, 54028, {0, 60, 150, 80}, {54030, 54031}, {160, 60, 330, 300});
}

void DefinePlayback(IPropertiesOwner& o)
{
    o.AddCategory(53017);
    o.AddGroup(53018, {0, 0, 500, 50});
    AddComboInt(o, 8320, 1, 53021, {0, 0, 200, 20}, {53019, 53020}, {200, 0, 450, 300});
    o.AddGroup(61607, {0, 55, 500, 105});
    AddComboInt(o, 8321, 0, 61604, {0, 0, 200, 20}, {61605, 61606}, {200, 0, 450, 300});
}

}  // namespace

void RegisterDocumentPreferences(IPropertiesOwner& owner)
{
    owner.CreateOptionSet();
    owner.SetOptionSetCaption(platform::LoadString(54016));
    DefineTextSymbols(owner);
    DefineSystems(owner);
    DefineScoreSymbols(owner);
    DefinePageNumbers(owner);
    DefinePlayback(owner);
}
