#pragma once

// Small steps shared by the definitions of the settings sets.
#include "core/PropertiesOwner.h"

// A yes/no item shown by a bound check box.
inline void AddBoolWithCheckBox(IPropertiesOwner& owner, std::int32_t id, bool load, bool defaultValue,
                                std::int32_t captionId, TPropertyRect rect)
{
    owner.AddBool(id, load, defaultValue);
    owner.AddCheckBox(captionId, rect, kBindBound);
}
