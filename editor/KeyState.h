#pragma once

// The state of the modifier keys the editor looks at while the user works with the palettes. One query for the
// whole editor, so that tests put their own in its place.
class IKeyState {
public:
    virtual ~IKeyState() = default;
    virtual bool IsShiftDown() const = 0;
    virtual bool IsCtrlDown() const = 0;
    // Caps Lock toggled on (its light), not merely held.
    virtual bool IsCapsLockOn() const = 0;
};

// The keyboard of the running program: Shift and Ctrl asked through Qt, the Caps Lock toggle through the platform
// layer (off where the display does not tell it).
class CSystemKeyState final : public IKeyState {
public:
    bool IsShiftDown() const override;
    bool IsCtrlDown() const override;
    bool IsCapsLockOn() const override;
};
