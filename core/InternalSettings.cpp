// The application's settings set: values kept between runs that no preferences dialog shows (usage counters,
// last folders and choices of dialogs, defaults of new notation objects, recognition, scanner and MIDI options,
// the PC-keyboard note map). Every item starts from its profile value except 520 and 521.
#include "core/DefaultDrumKeys.h"
#include "core/PreferenceDefinitions.h"
#include "core/PropertiesOwner.h"
#include "core/Units.h"

namespace {

constexpr bool kLoadFromProfile = true;
constexpr std::uint32_t kSrcCopy = 0x00CC0020;  // the raster operation that copies the source unchanged

struct IntDefault {
    int id;
    int value;
};

struct BoolDefault {
    int id;
    bool value;
};

void AddInts(IPropertiesOwner& o, std::initializer_list<IntDefault> items)
{
    for (const IntDefault& item : items)
        o.AddInt(item.id, kLoadFromProfile, item.value);
}

void DefineUsageFilesAndDisplay(IPropertiesOwner& o)
{
    AddInts(o, {{144, 0}, {145, 0}, {146, 0}});
    o.AddString(147, kLoadFromProfile, "");
    o.AddColor(160, kLoadFromProfile, 0);
    o.AddColor(176, kLoadFromProfile, 4194560);
    o.AddInt(177, kLoadFromProfile, 0);
    o.AddColor(178, kLoadFromProfile, 0);
    o.AddBool(96, kLoadFromProfile, true);
}

void DefineNewScoreDialog(IPropertiesOwner& o)
{
    AddInts(o, {{224, 0}, {225, 2}, {226, 3}, {230, 4}, {227, 317}, {228, 400}, {229, 50}});
}

void DefineImagesAndScanner(IPropertiesOwner& o)
{
    AddInts(o, {{193, 0}, {194, 1}, {195, 1}});
    o.AddColor(197, kLoadFromProfile, 0);
    o.AddColor(196, kLoadFromProfile, kSrcCopy);
    o.AddColor(208, kLoadFromProfile, 0x196);
    AddInts(o, {{209, 350}, {210, -15}, {213, 0}});
    // The most memory, in megabytes, the pages of one image window may take: a page that would take the window
    // past it is refused with a message rather than loaded.
    o.AddInt(214, kLoadFromProfile, 1024);
}

void DefineRecognitionOptions(IPropertiesOwner& o)
{
    o.AddInt(513, kLoadFromProfile, 0);
    o.AddBool(514, kLoadFromProfile, false);
    o.AddInt(525, kLoadFromProfile, 1);
    for (const BoolDefault& item : {BoolDefault{515, false}, {516, false}, {517, true}, {522, true}, {519, false}})
        o.AddBool(item.id, kLoadFromProfile, item.value);
    // The hymnal-font and heavy-beam choices start off at every run; they are still saved when set.
    o.AddBool(520, false, false);
    o.AddBool(521, false, false);
    o.AddBool(523, kLoadFromProfile, false);
    o.AddInt(524, kLoadFromProfile, 0);
    o.AddBool(518, kLoadFromProfile, false);
    o.AddInt(527, kLoadFromProfile, 0);
    o.AddBool(528, kLoadFromProfile, false);
    o.AddBool(529, kLoadFromProfile, false);
}

void DefineNotationDefaults(IPropertiesOwner& o)
{
    AddInts(o, {{1025, 50}, {1026, 105}, {1027, 25}, {1028, 50}, {1029, 105}, {1047, 100}, {1048, 150},
                {1049, 100}, {1050, 35}, {1030, 5}});
    for (int kind = 0; kind < 16; ++kind)
        o.AddInt(1031 + kind, kLoadFromProfile, GetDefaultDynamicVelocity(kind));
    AddInts(o, {{1051, 100}, {1052, 35}});
    for (int word = 1; word <= 8; ++word)
        o.AddInt(1052 + word, kLoadFromProfile, 30 * word);
    AddInts(o, {{1067, 0}, {1062, 32}, {1068, 50}, {1064, 30}, {1065, 25}, {1066, 50}});
}

void DefineMidi(IPropertiesOwner& o)
{
    AddInts(o, {{1280, 100}, {1281, 100}, {1282, 0}, {1283, 1}});
    for (int note = 0; note < 128; ++note)
        o.AddColor(1301 + note, kLoadFromProfile, DefaultDrumKeyForNote(note));
    for (const BoolDefault& item : {BoolDefault{1429, true}, {1430, false}, {1431, true}, {1432, true}, {1433, true}})
        o.AddBool(item.id, kLoadFromProfile, item.value);
    AddInts(o, {{1434, 42}, {1435, 42}, {1436, 120}, {1437, 90}, {1438, 0}, {1439, 9}});
    o.AddBool(1440, kLoadFromProfile, false);
    o.AddInt(1441, kLoadFromProfile, 2);
    o.AddBool(1444, kLoadFromProfile, false);
}

void DefineTranspositionAndRest(IPropertiesOwner& o)
{
    AddInts(o, {{784, 4}, {785, 1}, {786, 2}, {787, 0}, {788, 0}, {789, 0}});
    AddInts(o, {{1536, 0}, {1537, 0}, {264, 0}});
    for (int id : {265, 266, 267, 268, 269, 1538})
        o.AddString(id, kLoadFromProfile, "");
}

}  // namespace

void RegisterInternalSettings(IPropertiesOwner& owner)
{
    owner.CreateSettingSet();
    DefineUsageFilesAndDisplay(owner);
    DefineNewScoreDialog(owner);
    DefineImagesAndScanner(owner);
    DefineRecognitionOptions(owner);
    DefineNotationDefaults(owner);
    DefineMidi(owner);
    DefineTranspositionAndRest(owner);
}
