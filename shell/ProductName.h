#pragma once

// The name and version by which the program names itself to the user. The main window's title, the About box and
// the recovery question after a crash say it alike; MusicXML files keep their writer's own "software" field.
inline constexpr const char* kProductName = "Parlivento";
inline constexpr const char* kProductVersion = "5.3.4";
inline constexpr const char* kProductTitle = "Parlivento 5.3.4";
