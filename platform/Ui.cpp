/*
 * Routes the program's questions to whichever interface is installed, and to a silent one when
 * none is. The pointer is swapped atomically, but its owner must keep the object alive while it is
 * installed. The remaining functions define the button codes and escape answers that the
 * interfaces share.
 */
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
    CheckedAnswer AskChecked(const CheckedRequest& request) override
    {
        return {CheckedEscapeButton(request.type), request.checked};
    }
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

int CheckedButtonSet(unsigned type)
{
    // The mask removes the icon bits: 0x24 gives set 4, Yes and No, while 0x06 gives 6, which is
    // out of range and becomes 0.
    const int set = static_cast<int>(type & 0x0F);
    return set <= 5 ? set : 0;
}

int CheckedButtonCode(int set, int button)
{
    // Rows are indexed by set and columns by button minus one; 0 marks a button the set lacks.
    static constexpr int kCodes[6][3] = {
        {1, 0, 0},  // OK
        {1, 2, 0},  // OK, Cancel
        {3, 4, 5},  // Abort, Retry, Ignore
        {6, 7, 2},  // Yes, No, Cancel
        {6, 7, 0},  // Yes, No
        {4, 2, 0},  // Retry, Cancel
    };
    if (set < 0 || set > 5 || button < 1 || button > 3)
        return 0;
    return kCodes[set][button - 1];
}

int CheckedEscapeButton(unsigned type)
{
    const int set = CheckedButtonSet(type);
    // Set 3 gives 7 (No) here, whereas EscapeAnswer picks Cancel for YesNoCancel.
    return set == 0 ? 1 : CheckedButtonCode(set, 2);
}

Ui& CurrentUi()
{
    Ui* ui = gCurrentUi.load();
    return ui ? *ui : gSilentUi;
}

Ui* SetCurrentUi(Ui* ui)
{
    // Storing and fetching in one step lets UiOverride restore exactly what it replaced.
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
