#pragma once

#include "platform/Controls.h"

class QDialog;
class QDialogButtonBox;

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

}  // namespace platform
