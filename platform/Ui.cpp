#include "platform/Ui.h"

#include <atomic>

#include "platform/Strings.h"

namespace platform {

namespace {

class SilentUi final : public Ui {
public:
    Answer ShowMessage(const MessageRequest& request) override { return EscapeAnswer(request.buttons); }
    FileChoice ChooseFilesToOpen(const FileRequest&, bool) override { return {}; }
    FileChoice ChooseFileToSave(const FileRequest&) override { return {}; }
    std::string ChooseFolder(const std::string&, const std::string&) override { return {}; }
};

SilentUi gSilentUi;
std::atomic<Ui*> gCurrentUi{nullptr};

}  // namespace

Answer EscapeAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel:
        return Answer::Cancel;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::AbortRetryIgnore:
        return Answer::Abort;
    case Buttons::Ok:
        break;
    }
    return Answer::Ok;
}

Ui& CurrentUi()
{
    Ui* ui = gCurrentUi.load();
    return ui ? *ui : gSilentUi;
}

Ui* SetCurrentUi(Ui* ui)
{
    return gCurrentUi.exchange(ui);
}

Answer MessageBox(const std::string& text, Buttons buttons, Icon icon)
{
    return CurrentUi().ShowMessage({text, "Parlivento", buttons, icon});
}

Answer MessageBox(unsigned stringId, Buttons buttons, Icon icon)
{
    return MessageBox(LoadString(stringId), buttons, icon);
}

}  // namespace platform
