#include "recognition/RecogOptions.h"

#include "core/PropertiesOwner.h"

namespace {

constexpr int kSettingHeavyBeams = 521;

}  // namespace

TRecogOptions ReadRecogOptions(const IPropertiesOwner& settings)
{
    TRecogOptions options;
    options.heavyBeams = settings.GetSettingBool(kSettingHeavyBeams);
    return options;
}
