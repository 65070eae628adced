#pragma once

#include <vector>

#include <QString>
#include <QStringList>

// The program's keys as the user's guide lists them, made from the tables the program itself runs on: the main
// window's accelerator table, and the score window's own keys (tools, modes and palettes). Each command is named
// by what only keys send (the modes), by its menu path ("Edit > Special > Beam Notes"), or, when no menu holds it,
// by its palette tool ("Note 1/4"). A key whose command has no name is left out of the tables.

struct TShortcutRow {
    QString keys;     // the keys of one command, as QKeySequence text, joined by ", "
    QString command;  // its name
};

// The main window's accelerators, one row per command in the order of the table.
std::vector<TShortcutRow> MainWindowShortcuts();
// The keys that only a score window takes: the tools and modes on digits and letters, with Ctrl and Shift, and the
// function keys that show a palette.
std::vector<TShortcutRow> ScoreWindowShortcuts();

// The keys of the accelerator table whose command has no name, which the tables leave out.
QStringList KeysWithoutName();

// The guide's section of keys as Markdown, from its heading "## Keys" to its last table row and a new line.
QString ShortcutSection();
