#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The shell's pictures, drawn at run time: tool-box buttons, the page-view icons of the status bar, the splash
// picture, the About box picture and the task-window buttons.

// A 24 × 24 button picture for a command: a tinted tile with a short label drawn from `name`.
QIcon ToolButtonIcon(unsigned commandId, const QString& name);

// The Voice Color button for voice 1 to 4: the voice's number on a tile of the voice's colour.
QIcon VoiceColorIcon(int voice);
// The Voice Visibility button: notes of four colours when voices are coloured, in black otherwise.
QIcon VoiceVisibilityIcon(bool coloured);

// The 30 × 20 icon of page-view pane `pane` (0 add page, 1 horizontal, 2 vertical, 3 facing, 4 long view) in
// state `state` (0 normal, 1 pointer over it, 2 selected, 3 disabled).
QPixmap PageViewPaneIcon(int pane, int state);

// The splash picture, 436 × 436.
QPixmap SplashPicture();

// The picture at the top of the About box.
QPixmap AboutPicture();

// The 60 × 60 picture of task button `task` (0-7) in state `state` (0 normal, 1 pressed, 2 pointer over it).
QPixmap TaskButtonPicture(int task, int state);
