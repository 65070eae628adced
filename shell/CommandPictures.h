#pragma once

#include <QIcon>
#include <QString>

// The pictures of the program's commands on tool-box and navigator buttons. Commands that every desktop program
// has take the desktop's icon theme by their freedesktop names, falling back to Breeze; music commands are drawn
// from the music font; the few that neither has get a simple drawing of our own. One picture per command: the
// disabled look comes from QIcon's own mode, the hot and pressed looks from the button's frame.

// Where a command's picture comes from.
enum class ECommandPicture { kNone, kTheme, kMusic, kDrawn };

ECommandPicture CommandPictureKind(unsigned commandId);

// The theme name of a command whose picture comes from the icon theme; empty for the others.
QString CommandThemeName(unsigned commandId);

// The picture of command `commandId` on a button of `size` pixels; null when the command has none.
QIcon CommandIcon(unsigned commandId, int size);

// Makes Breeze the theme that icons are looked up in when the desktop's theme lacks them or there is none (a bare
// window manager sets no theme name, and then the base theme hicolor is used with Breeze behind it). Called once
// at start-up.
void UseFallbackIconTheme();

// The program's own icon and its documents' icon, from the compiled-in SVG files.
QIcon ProgramIcon();
QIcon DocumentIcon();
