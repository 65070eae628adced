#pragma once

// The control of a dialog by its id, for tests that go on only when the dialog has it.
#include <stdexcept>
#include <string>

#include <QWidget>

#include "platform/Controls.h"

namespace dialogtest {

// The control of type T with id `id`; throws (failing the test) when the dialog has none.
template <class T>
T& RequiredControl(const QWidget& dialog, int id)
{
    T* control = platform::FindControl<T>(&dialog, id);
    if (!control)
        throw std::runtime_error("control " + std::to_string(id) + " missing");
    return *control;
}

}  // namespace dialogtest
