#pragma once

#include <array>
#include <functional>

#include <QDialog>

class CTaskButton;
class QLabel;

// The start-up task window: eight tasks (recent score, browse for files, scan, recognize, new score, MIDI to
// score, MIDI record, image editor), each a picture button with a label and a description shown while the
// pointer is over it. Choosing a task posts its command to the main window and closes the window. The MIDI
// record task is always hidden, and the recent-score task is hidden while there is no recent score. A task whose
// command is disabled (as the command query answers) is greyed and does nothing, and the window stays open.
class CTaskDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTaskCount = 8;

    explicit CTaskDlg(QWidget* parent = nullptr);
    ~CTaskDlg() override;

    // The command whose picture task `task`'s button shows: its own, or Record's for MIDI recording, which has
    // no command.
    static unsigned PictureCommand(int task);

    CTaskButton* GetButton(int task) const { return m_buttons[static_cast<std::size_t>(task)]; }
    QLabel* GetLabel(int task) const { return m_labels[static_cast<std::size_t>(task)]; }
    QString GetDescription() const;
    unsigned GetShownId() const { return m_shownId; }
    int CountVisibleButtons() const;

    // The pointer entered (or left) button `id`.
    void OnButtonHovered(unsigned id, bool entered);
    // Button `id` was clicked: its command is chosen and the window closes (the MIDI record task and a disabled
    // command do nothing).
    void OnButtonClicked(unsigned id);

    // Whether a command is enabled; without a query every task's command counts as enabled. Setting one greys
    // the tasks whose commands it says are disabled.
    using CommandQuery = std::function<bool(unsigned command)>;
    void SetCommandQuery(CommandQuery query);
    bool IsTaskEnabled(int task) const;

Q_SIGNALS:
    void CommandChosen(unsigned command);

private:
    std::array<CTaskButton*, kTaskCount> m_buttons{};
    std::array<QLabel*, kTaskCount> m_labels{};
    QLabel* m_description = nullptr;
    unsigned m_shownId = 0;
    CommandQuery m_query;
};

// Closes the task window when one is open (views call this when they appear).
void CloseTaskDialog();
