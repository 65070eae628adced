#pragma once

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

class Ui {
public:
    virtual ~Ui() = default;

    virtual Answer ShowMessage(const MessageRequest& request) = 0;
    virtual FileChoice ChooseFilesToOpen(const FileRequest& request, bool multiple) = 0;
    virtual FileChoice ChooseFileToSave(const FileRequest& request) = 0;
    // The chosen folder, or an empty path when the user cancelled.
    virtual std::string ChooseFolder(const std::string& title, const std::string& initialFolder) = 0;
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
