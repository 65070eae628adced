/*
 * Moves the dialog's choices between the struct's fields and the application's integer settings.
 * Load forces what it reads into the values the struct allows, ending with Clamp for the two typed
 * amounts. Save writes the fields as they stand, so out-of-range numbers are caught on reading,
 * and packs the five booleans into one setting.
 */
#include "dialogs/transpose/TransposeSettings.h"

#include <algorithm>

#include "core/SettingsOwners.h"

namespace {

constexpr int kFlagsSetting = 784;
constexpr int kTypeSetting = 785;
constexpr int kDirectionSetting = 786;
constexpr int kSemitonesSetting = 787;
constexpr int kOctavesSetting = 788;
constexpr int kStrategySetting = 789;
enum : int { kEnharmonic = 1, kAdjustStems = 2, kTransposeSymbols = 4, kAskNewChord = 8, kMoveRests = 16 };

// Reads the stored flags, ORs the bit in and writes them back, so it can add a bit but not clear
// one.
void SetFlag(int bit)
{
    AppProperties().SetSettingInt(kFlagsSetting, AppProperties().GetSettingInt(kFlagsSetting) | bit);
}

}  // namespace

void CTransposeSettings::Load()
{
    const IPropertiesOwner& settings = AppProperties();
    type = std::clamp(settings.GetSettingInt(kTypeSetting), 0, 2);
    direction = settings.GetSettingInt(kDirectionSetting);
    // An unknown direction is not pulled to the nearest value as type is: 5 and -7 both become 2.
    if (direction != 0 && direction != 1 && direction != -1 && direction != 2)
        direction = 2;
    semitones = settings.GetSettingInt(kSemitonesSetting);
    octaves = settings.GetSettingInt(kOctavesSetting);
    const int flags = settings.GetSettingInt(kFlagsSetting);
    enharmonic = flags & kEnharmonic;
    adjustStems = flags & kAdjustStems;
    transposeSymbols = flags & kTransposeSymbols;
    askNewChord = flags & kAskNewChord;
    moveRests = flags & kMoveRests;
    strategy = settings.GetSettingInt(kStrategySetting) >= 1 ? 1 : 0;
    Clamp();
}

void CTransposeSettings::Save() const
{
    IPropertiesOwner& settings = AppProperties();
    // Zeroed first because SetFlag only adds: a flag stored earlier would otherwise survive being
    // switched off. With only adjustStems and moveRests set, the setting ends as 2 | 16 = 18.
    settings.SetSettingInt(kFlagsSetting, 0);
    settings.SetSettingInt(kTypeSetting, type);
    settings.SetSettingInt(kDirectionSetting, direction);
    settings.SetSettingInt(kSemitonesSetting, semitones);
    if (enharmonic)
        SetFlag(kEnharmonic);
    settings.SetSettingInt(kOctavesSetting, octaves);
    for (const auto& [set, bit] : {std::pair{adjustStems, kAdjustStems}, std::pair{transposeSymbols, kTransposeSymbols},
                                   std::pair{askNewChord, kAskNewChord}, std::pair{moveRests, kMoveRests}})
        if (set)
            SetFlag(bit);
    settings.SetSettingInt(kStrategySetting, strategy);
}

void CTransposeSettings::Clamp()
{
    octaves = std::clamp(octaves, -2, 2);
    semitones = std::clamp(semitones, -12, 12);
}
