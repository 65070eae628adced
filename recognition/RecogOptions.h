#pragma once

// The recognition options that the stages read. They are copied from the application's settings when a run
// starts, so that the workers never touch the settings store.

class IPropertiesOwner;

struct TRecogOptions {
    bool heavyBeams = false;  // setting 521, "Heavy beams": beam thickness estimates are raised by 30 %
};

// The options as the application's internal settings hold them now.
TRecogOptions ReadRecogOptions(const IPropertiesOwner& settings);
