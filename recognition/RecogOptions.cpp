/*
 * Fills a fresh options record from the settings store, the plain switches through a table and the
 * integer settings one by one.
 */
#include "recognition/RecogOptions.h"

#include "core/PropertiesOwner.h"

namespace {

constexpr int kSettingFretboardStrings = 513;
constexpr int kSettingPartLinking = 524;  // the index of the linking choice: 0 is off
constexpr int kSettingJoinVoices = 525;

// The switches of the options and the settings they are read from.
struct TSwitch {
    int setting;
    // A pointer to member lets one loop write whichever switch the row names.
    bool TRecogOptions::*member;
};

constexpr TSwitch kSwitches[] = {
    {514, &TRecogOptions::endings},   {516, &TRecogOptions::lyrics},     {517, &TRecogOptions::triplets},
    {518, &TRecogOptions::implied},   {520, &TRecogOptions::hymnalFonts}, {521, &TRecogOptions::heavyBeams},
    {522, &TRecogOptions::pedals},    {523, &TRecogOptions::bowings},    {528, &TRecogOptions::chordNames},
    {529, &TRecogOptions::ossias},
};

}  // namespace

TRecogOptions ReadRecogOptions(const IPropertiesOwner& settings)
{
    TRecogOptions options;
    // Together with the three reads below, this overwrites every default of TRecogOptions, so a
    // new option needs a table row or a read of its own.
    for (const TSwitch& s : kSwitches)
        options.*s.member = settings.GetSettingBool(s.setting);
    options.fretboardStrings = settings.GetSettingInt(kSettingFretboardStrings);
    options.partLinking = settings.GetSettingInt(kSettingPartLinking) != 0;
    options.joinVoices = settings.GetSettingInt(kSettingJoinVoices);
    return options;
}
