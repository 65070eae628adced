#pragma once

#include <climits>
#include <functional>
#include <vector>

#include <QPixmap>
#include <QRect>
#include <QWidget>

namespace platform {
class CommandTarget;
}
class CPVToolBoxBtn;
class CPVToolBoxCtrl;

// A floating tool box of the program's own (never docked): picture buttons, separators and a slider in a grid.
// Buttons send their command ids to the command sink (the main window); their enabled and checked state comes from
// the command router through UpdateCommands. A box may be the flyout of a button of another box.
class CPVToolBox : public QWidget {
public:
    // Turns a picture id into its picture; magenta (0xFF00FF) is made transparent by the box.
    using PictureSource = std::function<QPixmap(int id)>;
    using CommandSink = std::function<void(int commandId)>;

    // A top-level box floats over the frame; a flyout is created hidden with its owner button set.
    explicit CPVToolBox(QWidget* frame, const QString& caption = {});
    ~CPVToolBox() override;

    CPVToolBoxBtn* AddButton(int commandId, int normal, int hot, int disabled, int pressed);
    CPVToolBoxCtrl* AddSeparator();
    // Takes a control created with this box as its box (a slider, for instance).
    void AddControl(CPVToolBoxCtrl* control);
    const std::vector<CPVToolBoxCtrl*>& Controls() const { return m_controls; }

    // Depth first through the controls and their flyouts: the first control with the command id, null when none.
    CPVToolBoxCtrl* FindButton(int commandId) const;
    void SelectButton(int commandId);
    void CloseFlyouts();
    // On a flyout: its owner button shows the button's pictures, command and check; with hide, the flyout closes
    // unless the user has moved it away from where it opened.
    void AdoptButton(const CPVToolBoxBtn& button, bool hide);

    // Lays the controls out (grid or one under the other), resizes the box and returns its size.
    QSize LayoutGrid();
    QSize LayoutVertical();
    QSize ComputedSize() const { return m_computedSize; }

    // Asks the router for every control's state (flyouts included); without an answer a control is disabled when
    // disableWithoutHandler is set.
    void UpdateCommands(platform::CommandTarget& router, bool disableWithoutHandler = true);

    void SetButtonSize(QSize size) { m_buttonSize = size; }
    QSize ButtonSize() const { return m_buttonSize; }
    void SetColumns(int columns) { m_columns = columns > 0 ? columns : 1; }
    int Columns() const { return m_columns; }

    CPVToolBoxBtn* OwnerButton() const { return m_owner; }
    void SetOwnerButton(CPVToolBoxBtn* owner) { m_owner = owner; }
    QRect OpenedRect() const { return m_openedRect; }
    void SetOpenedRect(QRect rect) { m_openedRect = rect; }

    // Flyouts take the sink and the pictures of the box their owner sits in.
    void SetCommandSink(CommandSink sink) { m_sink = std::move(sink); }
    void SetPictureSource(PictureSource source) { m_pictures = std::move(source); }
    // Posts the command to the sink (queued, so the handler runs after the mouse event that chose it).
    void PostCommand(int commandId) const;
    QPixmap Picture(int id) const;

private:
    const CPVToolBox* TopBox() const;

    std::vector<CPVToolBoxCtrl*> m_controls;
    CPVToolBoxBtn* m_owner = nullptr;
    QSize m_computedSize{40, 40};
    QSize m_buttonSize{40, 40};
    int m_columns = INT_MAX;
    QRect m_openedRect;
    CommandSink m_sink;
    PictureSource m_pictures;
};
