#pragma once

#include <QString>

#include "platform/Strings.h"

namespace platform {

// The text of string-table entry `id` for widgets.
inline QString LoadQString(unsigned id)
{
    return QString::fromStdString(LoadString(id));
}

}  // namespace platform
