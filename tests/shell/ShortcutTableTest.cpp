// The guide's table of keys is the program's: the section "## Keys" of docs/manual.md is what the program's own
// tables of keys make (tools/make_shortcut_table writes it again), every accelerator is in it unless its command has
// no name, and the keys the menus show after their items are the keys that send those commands.
#include <functional>

#include <QKeySequence>
#include <QMenu>
#include <QStringList>

#include <gtest/gtest.h>

#include "editor/ScoreViewKeys.h"
#include "shell/Accelerators.h"
#include "shell/MenuResources.h"
#include "shell/ShortcutTable.h"
#include "tests/support/GuidePictures.h"

namespace {

// The section "## Keys" of the guide, up to the next section or the end.
QString GuideKeysSection()
{
    const QString guide = QString::fromStdString(testsupport::FileText(testsupport::SourceFile("docs/manual.md")));
    const qsizetype start = guide.indexOf(QStringLiteral("\n## Keys\n"));
    if (start < 0)
        return {};
    const qsizetype next = guide.indexOf(QStringLiteral("\n## "), start + 1);
    return guide.mid(start + 1, next < 0 ? -1 : next + 1 - (start + 1));
}

TEST(ShortcutTable, TheGuidesKeysAreTheProgramsOwnTables)
{
    const QString section = GuideKeysSection();
    ASSERT_FALSE(section.isEmpty()) << "docs/manual.md has no section \"## Keys\"";
    EXPECT_EQ(section.toStdString(), ShortcutSection().toStdString())
        << "the keys changed: run build/test/bin/make_shortcut_table docs/manual.md";
}

// A few rows as a user looks them up: a menu command, a key that only the score window takes, a palette tool, a
// function key that shows a palette, and a command with two keys.
TEST(ShortcutTable, RowsNameTheCommandAsTheUserFindsIt)
{
    auto named = [](const std::vector<TShortcutRow>& rows, const QString& keys) {
        for (const TShortcutRow& row : rows)
            if (row.keys == keys)
                return row.command.toStdString();
        return std::string("(no row)");
    };
    const std::vector<TShortcutRow> main = MainWindowShortcuts();
    const std::vector<TShortcutRow> score = ScoreWindowShortcuts();
    EXPECT_EQ(named(main, "Ctrl+N"), "File > New ENF");
    EXPECT_EQ(named(main, "Ctrl+Z, Alt+Backspace"), "Edit > Undo");
    EXPECT_EQ(named(main, "Shift+V"), "Playback > Graphical Controller > Velocity");
    EXPECT_EQ(named(main, "Ctrl+G"), "Go To... (the score's context menu)");
    EXPECT_EQ(named(score, "B"), "Edit > Special > Beam Notes");
    EXPECT_EQ(named(score, "C"), "Insert mode");
    EXPECT_EQ(named(score, "3"), "Note 1/4");
    EXPECT_EQ(named(score, "R, Shift+3"), "Rest 1/4");
    EXPECT_EQ(named(score, "F2"), "View > Palettes > Notes & Rests");
    EXPECT_EQ(named(score, "F6, F9"), "View > Palettes > Tempo");
}

// Every key of the accelerator table is in the table once, but for the keys whose commands nothing in the program
// handles (no menu item, button, palette tool or window takes them): a new key must be named to be left out.
TEST(ShortcutTable, EveryAcceleratorIsListedUnlessNothingHandlesIt)
{
    QStringList listed;
    for (const TShortcutRow& row : MainWindowShortcuts())
        listed << row.keys.split(QStringLiteral(", "));
    const QStringList unnamed = KeysWithoutName();
    EXPECT_EQ(unnamed.join(' ').toStdString(), "Ctrl+B Ctrl+E Ctrl+J Shift+S Ctrl+Shift+F5 Shift+F6");
    for (const TAccelerator& accelerator : AcceleratorTable()) {
        const QString keys = QKeySequence(QString::fromLatin1(accelerator.keys)).toString();
        EXPECT_EQ(listed.count(keys) + unnamed.count(keys), 1) << keys.toStdString();
    }
}

// The keys a menu item shows after its tab send its command: through the accelerator table, or as a key of the
// score window.
TEST(ShortcutTable, TheKeysTheMenusShowSendTheirCommands)
{
    auto sends = [](const QString& shown, unsigned command) {
        const QKeySequence keys(shown);
        for (const TAccelerator& accelerator : AcceleratorTable())
            if (accelerator.command == command && QKeySequence(QString::fromLatin1(accelerator.keys)) == keys)
                return true;
        const QString text = keys.toString();
        const bool ctrl = text.startsWith(QStringLiteral("Ctrl+"));
        const bool shift = text.startsWith(QStringLiteral("Shift+"));
        const QString key = text.section(QLatin1Char('+'), -1);
        if (key.size() != 1)
            return false;
        const int index = ScoreViewKeys::ShortcutIndex(key[0].unicode(), false);
        return (ctrl ? ScoreViewKeys::CtrlCommand(index)
                     : shift ? ScoreViewKeys::ShiftCommand(index) : ScoreViewKeys::PlainCommand(index)) == command;
    };
    int shown = 0;
    std::function<void(const QMenu&)> walk = [&](const QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (action->menu()) {
                walk(*action->menu());
                continue;
            }
            QString keys = action->text().section(QLatin1Char('\t'), 1);
            // "(Spacebar)" is a reminder, not a key of this item; "Comma (,)" names its key in brackets.
            if (keys.isEmpty() || keys.startsWith(QLatin1Char('(')))
                continue;
            if (keys.endsWith(QLatin1Char(')')))
                keys = keys.section(QLatin1Char('('), 1).chopped(1);
            ++shown;
            EXPECT_TRUE(sends(keys, CommandIdOf(action)))
                << action->text().toStdString() << " (command " << CommandIdOf(action) << ")";
        }
    };
    for (unsigned id : {128u, 129u, 130u, 20753u, 22502u}) {
        const QList<QMenu*> menus = BuildMenu(id, nullptr);
        for (const QMenu* menu : menus)
            walk(*menu);
        qDeleteAll(menus);
    }
    EXPECT_GT(shown, 20);
}

}  // namespace
