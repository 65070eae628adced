/*
 * Reads the modifier keys live: queryKeyboardModifiers asks for the state at the call, not at the
 * last event, and the platform layer reports Caps Lock.
 */
#include "editor/KeyState.h"

#include <QGuiApplication>

#include "platform/KeyboardLocks.h"

bool CSystemKeyState::IsShiftDown() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool CSystemKeyState::IsCtrlDown() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool CSystemKeyState::IsCapsLockOn() const
{
    return platform::IsCapsLockOn();
}
