/*
 * Builds the guide's key tables by pairing each bound key with a readable name for its command.
 * The two functions that collect shortcuts walk their key tables and hand each key to Add, which
 * asks CommandName for the name and merges the keys of one command into one row. Table then
 * renders the rows as Markdown, and ShortcutSection joins both tables. Names are looked up in
 * menus built for the purpose and deleted again, so a QApplication must exist, and nothing is kept
 * between calls.
 */
#include "shell/ShortcutTable.h"

#include <memory>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QStringList>

#include "editor/PaletteContents.h"
#include "editor/ScoreViewKeys.h"
#include "shell/Accelerators.h"
#include "shell/MenuResources.h"

namespace {

// The menus searched for a command's name, the score window's first; the score view's context menu last.
constexpr unsigned kMenus[] = {129, 20753, 130, 128};
constexpr unsigned kContextMenu = 22502;

// The commands that only keys send, with what they do.
struct TKeyCommand {
    unsigned command;
    const char* name;
};
// CommandName looks here before the menus, so an entry here wins over a menu path for the same
// command.
constexpr TKeyCommand kKeyCommands[] = {
    {2, "Properties mode (puts the tool down)"},
    {32845, "Insert mode"},
    {32878, "Delete mode; again: with or without the tool"},
    {32855, "Select mode"},
    {32848, "Dot tool"},
    {32849, "Multiple Tie tool"},
    {32850, "the beam tools in turn (with a note of 1/8 or shorter chosen)"},
    {32879, "Cluster tool; again: back to the note"},
    {32922, "Playback > Play-Pause"},
};

// A menu text as the user reads it: without its mnemonic marks and the keys after the tab.
QString Readable(const QString& text)
{
    QString shown = text.section(QLatin1Char('\t'), 0, 0);
    // A doubled ampersand stands for a literal one, so it is parked as \x01 while the single marks
    // are removed: "Cut && &Paste" becomes "Cut & Paste". Removing the marks first would lose the
    // literal one too.
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    shown.remove(QLatin1Char('&'));
    shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return shown;
}

// The path of the item of `command` in `menu` ("Special > Beam Notes"), empty when it holds none.
QString PathIn(const QMenu& menu, unsigned command)
{
    // Searches depth first in menu order, and the first match wins. An action that opens a submenu
    // is never compared itself; only the items below it are.
    for (QAction* action : menu.actions()) {
        if (const QMenu* sub = action->menu()) {
            const QString below = PathIn(*sub, command);
            if (!below.isEmpty())
                return Readable(sub->title()) + QStringLiteral(" > ") + below;
        } else if (CommandIdOf(action) == command) {
            return Readable(action->text());
        }
    }
    return {};
}

QString PaletteToolName(unsigned command)
{
    // The first match in layout order wins, a cell's own tool before those of its flyout. Tools
    // without a name are passed over, so a later named tool with the same command can still match.
    for (const TPaletteLayout& layout : PaletteLayouts())
        for (const TPaletteCell& cell : layout.cells) {
            if (cell.tool.name && cell.tool.command == static_cast<int>(command))
                return QString::fromUtf8(cell.tool.name);
            for (const TPaletteTool& tool : cell.flyout)
                if (tool.name && tool.command == static_cast<int>(command))
                    return QString::fromUtf8(tool.name);
        }
    return {};
}

// The command's path in the menus of `id`, empty when they hold none.
QString MenuPath(unsigned id, unsigned command)
{
    // Built without a parent, so these menus belong to this function. The loop therefore does not
    // return at the first match: it stops searching but runs on to the qDeleteAll below.
    const QList<QMenu*> menus = BuildMenu(id, nullptr);
    QString path;
    for (QMenu* menu : menus) {
        const QString below = path.isEmpty() ? PathIn(*menu, command) : QString();
        if (!below.isEmpty())
            path = Readable(menu->title()) + QStringLiteral(" > ") + below;
    }
    qDeleteAll(menus);
    return path;
}

// The order of the sources decides the name: the key-only commands, the main menus, the context
// menu, then the palettes. An empty result means that none of them knows the command, and callers
// rely on that to leave the key out.
QString CommandName(unsigned command)
{
    for (const TKeyCommand& key : kKeyCommands)
        if (key.command == command)
            return QString::fromUtf8(key.name);
    for (unsigned id : kMenus) {
        const QString path = MenuPath(id, command);
        if (!path.isEmpty())
            return path;
    }
    const QString context = MenuPath(kContextMenu, command);
    // Section 1 onwards drops the context menu's own title: "Title > Edit > Cut" becomes "Edit >
    // Cut" before the note is added.
    if (!context.isEmpty())
        return context.section(QStringLiteral(" > "), 1) + QStringLiteral(" (the score's context menu)");
    return PaletteToolName(command);
}

// Adds `keys` to the row of `command`, or a new row at the end; a command without a name is left out.
void Add(std::vector<TShortcutRow>& rows, std::vector<unsigned>& commands, const QString& keys, unsigned command)
{
    if (CommandName(command).isEmpty())
        return;
    // The two vectors run in parallel: commands[n] is the command of rows[n], so both must grow
    // together. A repeated command keeps the place of its first key.
    for (std::size_t n = 0; n < commands.size(); ++n)
        if (commands[n] == command) {
            rows[n].keys += QStringLiteral(", ") + keys;
            return;
        }
    commands.push_back(command);
    rows.push_back({keys, CommandName(command)});
}

QString Table(const std::vector<TShortcutRow>& rows)
{
    QString text = QStringLiteral("| Key | Command |\n| --- | --- |\n");
    for (const TShortcutRow& row : rows) {
        QStringList keys;
        // Splits at the same ", " that Add joins with, so that each key gets its own code marks.
        for (const QString& key : row.keys.split(QStringLiteral(", ")))
            keys << QLatin1Char('`') + key + QLatin1Char('`');
        // Both values go into one arg call, so a percent sign in the key text is not taken for a
        // placeholder by a second replacement.
        text += QStringLiteral("| %1 | %2 |\n").arg(keys.join(QStringLiteral(", ")), row.command);
    }
    return text;
}

}  // namespace

std::vector<TShortcutRow> MainWindowShortcuts()
{
    std::vector<TShortcutRow> rows;
    std::vector<unsigned> commands;
    for (const TAccelerator& accelerator : AcceleratorTable())
        Add(rows, commands, QKeySequence(QString::fromLatin1(accelerator.keys)).toString(), accelerator.command);
    return rows;
}

std::vector<TShortcutRow> ScoreWindowShortcuts()
{
    std::vector<TShortcutRow> rows;
    std::vector<unsigned> commands;
    // The three loops index the same key string; Ctrl and Shift take only its first kCtrlCount and
    // kShiftCount keys. A command reached both plainly and with Ctrl gets one row, with the plain
    // key first.
    for (int index = 0; index < ScoreViewKeys::kShortcutCount; ++index) {
        const QString key = QString(QChar(QLatin1Char(ScoreViewKeys::kShortcutKeys[index])));
        Add(rows, commands, key, ScoreViewKeys::PlainCommand(index));
    }
    for (int index = 0; index < ScoreViewKeys::kCtrlCount; ++index)
        Add(rows, commands, QStringLiteral("Ctrl+") + QLatin1Char(ScoreViewKeys::kShortcutKeys[index]),
            ScoreViewKeys::CtrlCommand(index));
    for (int index = 0; index < ScoreViewKeys::kShiftCount; ++index)
        Add(rows, commands, QStringLiteral("Shift+") + QLatin1Char(ScoreViewKeys::kShortcutKeys[index]),
            ScoreViewKeys::ShiftCommand(index));
    // A result of 0 means that the function key shows no palette; any other is used as the
    // palette's command.
    for (int key = Qt::Key_F1; key <= Qt::Key_F12; ++key)
        if (const int palette = ScoreViewKeys::PaletteOfFunctionKey(key))
            Add(rows, commands, QKeySequence(key).toString(), static_cast<unsigned>(palette));
    return rows;
}

QStringList KeysWithoutName()
{
    // Applies the same test as Add, so every accelerator is either in a row of MainWindowShortcuts
    // or listed here.
    QStringList keys;
    for (const TAccelerator& accelerator : AcceleratorTable())
        if (CommandName(accelerator.command).isEmpty())
            keys << QKeySequence(QString::fromLatin1(accelerator.keys)).toString();
    return keys;
}

QString ShortcutSection()
{
    return QStringLiteral("## Keys\n\nThe keys of the main window; each works where its command does:\n\n") +
           Table(MainWindowShortcuts()) + QStringLiteral("\nIn a score window, besides:\n\n") +
           Table(ScoreWindowShortcuts());
}
