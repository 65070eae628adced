#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

class CMenuListBox;
class CParlivento4Doc;
class QLabel;

// The popup under the Undo and Redo buttons: the names of the steps that can be undone (newest first) or redone
// (next first); the entries from the top down to the one under the mouse are selected, a line under the list says
// how many, and a click undoes or redoes that many steps at once. A click elsewhere closes it doing nothing. The
// main frame owns one and shows it for the document of the active view; the list is a child of the popup.
class CDialogUndoRedo : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 25003;
    static constexpr int kListId = 35018;
    static constexpr int kTextId = 35019;
    static constexpr int kUndoCommand = 57643;
    static constexpr int kRedoCommand = 57644;
    static constexpr int kMaxRows = 15;
    static constexpr int kWidth = 150;

    explicit CDialogUndoRedo(QWidget* parent = nullptr);

    // The command the list serves (Undo or Redo) and the document it acts on (not owned; null: nothing happens).
    void SetCommand(int command) { m_command = command; }
    int GetCommand() const { return m_command; }
    void SetDocument(CParlivento4Doc* document) { m_document = document; }
    // Called after a choice changed the document, to update its views.
    void SetViewUpdater(std::function<void(CParlivento4Doc&)> update) { m_updateViews = std::move(update); }
    void Fill(const std::vector<std::string>& names);
    // Places the popup under the button (screen rectangle) and sizes it for n entries (at most 15 shown).
    void Populate(const QRect& button, int n);
    // The main frame's opening: the list from the document's stack, the command, the place, then the popup shown.
    void Open(CParlivento4Doc* document, int command, const QRect& button);

    CMenuListBox* GetList() const { return m_list; }
    QLabel* GetText() const { return m_text; }

    // From the list: x -1 with the hover index in y, or x 0 when the mouse left the list upward.
    void OnListMouseMove(int x, int y);
    // From the list: the entries down to the hover index were chosen.
    void OnSelectionChange();

protected:
    bool event(QEvent* event) override;

private:
    CMenuListBox* m_list;
    QLabel* m_text;
    int m_command = kUndoCommand;
    CParlivento4Doc* m_document = nullptr;  // not owned
    std::function<void(CParlivento4Doc&)> m_updateViews;
};
