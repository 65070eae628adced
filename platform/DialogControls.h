#pragma once

#include <QSpinBox>

#include "platform/Controls.h"

class QDialog;
class QDialogButtonBox;
class QLineEdit;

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

// A spin control whose up arrow (and Up key) can be turned to step toward the low end of its range, for ranges
// that read downward on screen.
class CArrowSpin : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    void SetUpTowardLow(bool on) { m_upTowardLow = on; }
    bool IsUpTowardLow() const { return m_upTowardLow; }
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    bool m_upTowardLow = false;
};

// An edit with a spin control beside it that shows only its arrows. The arrows step the edit's number within
// low..high; the edit takes any text, so a dialog reads and limits what was typed itself. The spin follows the
// edit's number (held within its range) without stepping it back.
struct TEditWithSpin {
    QLineEdit* edit = nullptr;
    CArrowSpin* spin = nullptr;
};
TEditWithSpin EditWithSpin(int editId, int spinId, int low, int high);

}  // namespace platform
