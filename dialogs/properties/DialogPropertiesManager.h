#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QDialog>
#include <QFont>

#include "dialogs/properties/DPMExceptionalBehavior.h"

class CPropertyItem;
class CPropertySet;
class IPropertiesOwner;
class QButtonGroup;
class QListWidget;
class QWidget;

namespace platform {
class CommandTarget;
}

// The generic properties dialog: edits any options set of the settings store. The left list names the set's
// categories; the right side shows the group boxes and controls of the selected one, built from the control
// descriptors that the set's definition attached to its items. The controls edit the items' edit copies; Apply
// and OK check every field first and commit (working values, profile) only when all are valid, so a refused
// number loses nothing and commits nothing.
class CDialogPropertiesManager final : public QDialog {
public:
    static constexpr int kDialogId = 305;
    static constexpr int kApplyButton = 3;
    static constexpr int kRestoreButton = 4;
    static constexpr int kCategoryList = 2039;
    static constexpr int kTitleStrip = 2040;

    // `commandWindow` takes the commands of command items (null: the main window's command routing does).
    CDialogPropertiesManager(CPropertySet& set, platform::CommandTarget* commandWindow, QWidget* parent = nullptr);
    ~CDialogPropertiesManager() override;

    // What runs after every commit (the refresh of the score on show); none at first.
    void SetAppliedHandler(std::function<void()> handler) { m_onApplied = std::move(handler); }

    // Shows category `index` and hides the controls of every other one, group boxes included.
    void ShowCategory(int index);
    int CurrentCategory() const;
    // The caption the title strip shows (the selected category's).
    QString TitleText() const;

    // Commits every edit copy when every field is valid; false (with a message, nothing committed) otherwise.
    bool Apply();
    // Every edit copy := its item's default and the controls show them; nothing is committed.
    void RestoreDefaults();
    // The button or check box of control `id` was clicked: a font or colour item's button opens its dialog, a
    // command item's sends its command.
    void OnButton(int id);
    // OK: Apply, and the dialog closes only when it succeeded.
    void accept() override;

private:
    // One control made for the dialog, with the category whose page shows it.
    struct TWindow {
        QWidget* widget;
        int category;
    };

    void CreateWindows(int originX, int originY);
    void CreateItemWindows(CPropertyItem& item, int left, int top);
    void AddWindow(QWidget* widget, int category);
    // Edit copies -> controls.
    void LoadControls();
    // Controls -> edit copies, after every field has been checked; false (nothing changed) at the first bad one.
    bool SaveControls();
    // Swatches show the fixed colour, a colour item's edit copy or a font item's face name.
    void PaintSwatches();
    void SendCommand(unsigned command);

    CPropertySet& m_set;
    platform::CommandTarget* m_commandWindow;  // not owned
    CDPMExceptionalBehavior m_behavior;
    QFont m_font;
    QListWidget* m_categories = nullptr;
    QWidget* m_title = nullptr;
    std::vector<TWindow> m_windows;
    std::map<int, QButtonGroup*> m_radioGroups;  // by item id; owned by the dialog
    std::function<void()> m_onApplied;
    bool m_loading = false;
};

// Runs the properties dialog over the owner's options set (which must exist) and answers 1 for OK, 2 for Cancel.
// The edit copies start as the working values. Every commit refreshes the active score view (measures renumbered,
// systems and column grids recomputed, the editor and views brought up to date).
int ShowOptionsDialog(IPropertiesOwner& owner, platform::CommandTarget* commandWindow);
