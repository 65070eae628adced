#pragma once

#include "platform/Controls.h"

class QDialog;
class QDialogButtonBox;
class QLineEdit;
class QSpinBox;

namespace platform {

// `control` with its dialog control id set, for building a dialog's controls in one expression.
template <class T>
T* WithControlId(T* control, int id)
{
    SetControlId(control, id);
    return control;
}

// The OK (control id 1) and Cancel (2) buttons of a dialog, ending it with accept and reject.
QDialogButtonBox* OkCancelButtons(QDialog& dialog);

// An edit with a spin control beside it that shows only its arrows. The arrows step the edit's number within
// low..high; the edit takes any text, so a dialog reads and limits what was typed itself. The spin follows the
// edit's number (held within its range) without stepping it back.
struct TEditWithSpin {
    QLineEdit* edit = nullptr;
    QSpinBox* spin = nullptr;
};
TEditWithSpin EditWithSpin(int editId, int spinId, int low, int high);

}  // namespace platform
