#pragma once

#include <string>

// The General MIDI SoundFont of the built-in synthesizer (Debian's timgm6mb-soundfont).
inline constexpr const char* kSoundFontName = "TimGM6mb.sf2";

// The SoundFont's path: the program folder first, then the system's shared data folders ("sounds/sf2");
// empty when it is nowhere.
std::string FindSoundFont();
