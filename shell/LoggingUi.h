#pragma once

#include "platform/Ui.h"

// A user interface that writes the text of every message to the shell's log (ShellLog.h) and passes every
// request on to another implementation (not owned), which answers it.
class CLoggingUi final : public platform::Ui {
public:
    explicit CLoggingUi(platform::Ui& inner) : m_inner(inner) {}

    platform::Answer ShowMessage(const platform::MessageRequest& request) override;
    platform::FileChoice ChooseFilesToOpen(const platform::FileRequest& request, bool multiple) override;
    platform::FileChoice ChooseFileToSave(const platform::FileRequest& request) override;
    std::string ChooseFolder(const std::string& title, const std::string& initialFolder) override;
    platform::CheckedAnswer AskChecked(const platform::CheckedRequest& request) override;
    bool OpenExternal(const std::string& target) override;

private:
    platform::Ui& m_inner;  // not owned
};
