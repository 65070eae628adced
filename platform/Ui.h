#pragma once

#include <array>
#include <string>
#include <vector>

namespace platform {

// What the model asks of the user: message boxes, questions and file choosers. The Qt build answers with
// dialogs (QtUi); tests install a scripted implementation (ScriptedUi), so no test ever waits on a dialog.

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

struct MessageRequest {
    std::string text;
    std::string caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
};

// A file chooser's request. `filter` is a list of "Description (*.ext *.ext2)" entries separated by ";;".
struct FileRequest {
    std::string title;
    std::string initialPath;  // a folder, or a file name to suggest
    std::string filter;
    int filterIndex = 0;  // the entry of `filter` chosen at first
};

// A file chooser's answer: no path when the user cancelled.
struct FileChoice {
    std::vector<std::string> paths;
    int filterIndex = 0;  // the entry of the filter that was chosen
    bool Cancelled() const { return paths.empty(); }
};

// A question with a check box that lets the user turn it off for the future ("Do not display this dialog box in
// the future"). `type` holds message-box flags: the low four bits the button set (0 OK, 1 OK-Cancel,
// 2 Abort-Retry-Ignore, 3 Yes-No-Cancel, 4 Yes-No, 5 Retry-Cancel; any other set counts as 0), bits 4 to 7 the
// icon (0x10 stop, 0x20 question, 0x40 information, any other the exclamation mark). The buttons answer the
// codes 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No, whatever their texts.
struct CheckedRequest {
    std::string caption;
    std::string text;
    std::string checkText;
    unsigned type = 0;
    bool customButtons = false;                // the three texts below replace the standard ones
    std::array<std::string, 3> buttonTexts;    // buttons 1, 2 and 3
    int defaultButton = -1;                    // 2 or 3 moves the default away from button 1
    bool withCheckBox = true;
    bool checked = false;                      // the check box's state when the box opens
};

// The answer: the button's code (-1 when the box did not run) and the check box's state when it closed.
struct CheckedAnswer {
    int button = -1;
    bool checked = false;
};

// The button set of message-box flags, 0 to 5 (an unknown set counts as 0, OK only).
int CheckedButtonSet(unsigned type);
// The code that button `button` (1 to 3) of a set answers, or 0 when the set does not show that button.
int CheckedButtonCode(int set, int button);
// What closing the box without choosing answers: button 2's code for sets 1 to 5; set 0 cannot be closed that
// way, so an unanswered request of set 0 gets OK.
int CheckedEscapeButton(unsigned type);

class Ui {
public:
    virtual ~Ui() = default;

    virtual Answer ShowMessage(const MessageRequest& request) = 0;
    virtual FileChoice ChooseFilesToOpen(const FileRequest& request, bool multiple) = 0;
    virtual FileChoice ChooseFileToSave(const FileRequest& request) = 0;
    // The chosen folder, or an empty path when the user cancelled.
    virtual std::string ChooseFolder(const std::string& title, const std::string& initialFolder) = 0;
    virtual CheckedAnswer AskChecked(const CheckedRequest& request) = 0;
    // Hands a web address ("scheme://...") or a file path to the desktop, which opens it with the program the
    // user chose for it; false when nothing took it. The default opens nothing, so that code without a desktop
    // never starts another program.
    virtual bool OpenExternal(const std::string& target)
    {
        (void)target;
        return false;
    }
};

// The answer that closing a message box without choosing gives: Cancel where there is one, No for a yes/no
// question, Abort for abort/retry/ignore, else Ok.
Answer EscapeAnswer(Buttons buttons);

// The implementation in use. Until one is installed, every message is answered with its escape answer and every
// chooser is cancelled, so model code never blocks.
Ui& CurrentUi();
// Installs `ui` (not owned; null restores the silent default) and answers the one it replaces.
Ui* SetCurrentUi(Ui* ui);

// Installs an implementation for the lifetime of this object, then restores the one it replaced.
class UiOverride {
public:
    explicit UiOverride(Ui& ui) : m_previous(SetCurrentUi(&ui)) {}
    ~UiOverride() { SetCurrentUi(m_previous); }
    UiOverride(const UiOverride&) = delete;
    UiOverride& operator=(const UiOverride&) = delete;

private:
    Ui* m_previous;  // not owned
};

// A message box with the program's caption.
Answer MessageBox(const std::string& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None);
// A message box whose text is string-table entry `stringId`.
Answer MessageBox(unsigned stringId, Buttons buttons = Buttons::Ok, Icon icon = Icon::None);

}  // namespace platform
