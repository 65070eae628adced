/*
 * Holds the dialog's value rules without touching a widget or a setting. Moves are clamped and
 * then dragged into order; "Back to default" copies the current defaults, which "Reset Defaults"
 * may have replaced.
 */
#include "dialogs/properties/DynaChunkPropValues.h"

#include <algorithm>

#include "core/DataFiles.h"
#include "platform/Strings.h"

namespace {

constexpr unsigned kNoneText = 63507;  // "None"

}  // namespace

CDynaChunkPropValues::CDynaChunkPropValues() : noneText(platform::LoadString(kNoneText)) {}

int CDynaChunkPropValues::Clamp(int position) const
{
    // std::clamp needs a minimum no greater than the maximum, so a reversed range leaves the
    // position unchanged.
    return maximum >= minimum ? std::clamp(position, minimum, maximum) : position;
}

void CDynaChunkPropValues::MoveSlider1(int position)
{
    value1 = Clamp(position);
    // The slider just moved wins: start 80 against a rising end of 70 makes the end 80.
    if ((endNotBelowStart && value2 < value1) || (endNotAboveStart && value1 < value2))
        value2 = value1;
}

void CDynaChunkPropValues::MoveSlider2(int position)
{
    value2 = Clamp(position);
    if ((endNotBelowStart && value2 < value1) || (endNotAboveStart && value1 < value2))
        value1 = value2;
}

void CDynaChunkPropValues::BackToDefault()
{
    value1 = default1;
    value2 = default2;
    if (!noneHidden)
        none = defaultNone;
}

void CDynaChunkPropValues::ResetDefaults()
{
    default1 = factory1;
    default2 = factory2;
    resetPressed = true;
    if (!noneHidden)
        defaultNone = factoryNone;
}

void CDynaChunkPropValues::Finish()
{
    uncommonName = std::string(datafiles::Trimmed(uncommonName));
}
