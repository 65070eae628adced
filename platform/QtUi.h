#pragma once

#include "platform/Ui.h"

namespace platform {

// The user interface of the real program: Qt message boxes and file dialogs over the active window. Callable
// from any thread: the dialogs run on the user-interface thread while the caller waits.
class QtUi final : public Ui {
public:
    Answer ShowMessage(const MessageRequest& request) override;
    FileChoice ChooseFilesToOpen(const FileRequest& request, bool multiple) override;
    FileChoice ChooseFileToSave(const FileRequest& request) override;
    std::string ChooseFolder(const std::string& title, const std::string& initialFolder) override;
    // Shows the shell's checked message box (CCheckedMessageBox).
    CheckedAnswer AskChecked(const CheckedRequest& request) override;
    // QDesktopServices, with the wait cursor while the desktop takes it.
    bool OpenExternal(const std::string& target) override;
};

}  // namespace platform
