#pragma once

namespace platform {

// Whether Caps Lock is toggled on (its light), as the X server's keyboard extension tells it. Qt has no query for
// the lock's state: on an X11 display the state of the "Caps Lock" indicator is read through libX11, loaded at run
// time; on any other display (Wayland, offscreen) the answer is false.
bool IsCapsLockOn();

}  // namespace platform
