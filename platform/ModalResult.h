#pragma once

#include <QDialog>

namespace platform {

// The results of a modal dialog as the program's dialogs answer them: OK 1, Cancel 2, and any other code a
// dialog ends with (a Preview button, a choice of what to open next).
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Runs the dialog modally; closing it without a choice (Escape, the close box) answers Cancel.
inline int RunModal(QDialog& dialog)
{
    const int result = dialog.exec();
    return result == QDialog::Rejected ? kIdCancel : result;
}

}  // namespace platform
