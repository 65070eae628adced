#pragma once

#include <QPixmap>
#include <QString>

// The shell's pictures, drawn at run time: the page-view icons of the status bar, the splash picture, the About
// box picture and the task-window buttons.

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

// The 60 × 60 picture of the task button that runs command `commandId` in state `state` (0 normal, 1 pressed,
// 2 pointer over it): the command's picture on a tile.
QPixmap TaskButtonPicture(unsigned commandId, int state);
