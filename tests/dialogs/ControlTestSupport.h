#pragma once

// The control of a dialog by its id: checked, or required before the test goes on.
#include <stdexcept>
#include <string>

#include <QWidget>

#include <gtest/gtest.h>

#include "platform/Controls.h"

namespace dialogtest {

// The control of type T with id `id`, or null; a missing control fails the test, which goes on.
template <class T = QWidget>
T* Control(const QWidget& dialog, int id)
{
    T* control = platform::FindControl<T>(&dialog, id);
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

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
