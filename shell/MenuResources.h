#pragma once

#include <QList>

class QMenu;
class QObject;
class QWidget;

// The program's menus by resource id, built in code as a resource script would hold them: 128 the main frame's
// own menu (no document open), 129 score documents, 20753 MIDI documents, 130 page-image documents, 22502 the
// score view's context menu (one popup). Every item's
// action carries its command id as the property "commandId"; items that hold the recent-file list carry
// 57616-57619. The menus' texts show the accelerators after a tab, but the keys themselves are the main frame's
// accelerator table.

// The top-level menus of menu `id`, as new QMenus with `parent` as their parent; empty for an unknown id.
QList<QMenu*> BuildMenu(unsigned id, QWidget* parent);

// The menu or sub-menu that directly holds an item of command `commandId`, searched in item order, depth first;
// null when `menu` is null, empty or holds no such item.
QMenu* FindMenuItemById(QMenu* menu, unsigned commandId);

// The command id carried by a menu item or button's action; 0 for none.
unsigned CommandIdOf(const QObject* action);
