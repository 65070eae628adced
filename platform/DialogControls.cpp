/*
 * Builds the standard button pair and the edit with arrows, and lets a spin box step in reverse.
 * The edit and the spin are tied by two signal handlers, each guarded so that a change does not
 * echo back. The widgets are created without a parent, so the caller has to place them in its
 * dialog.
 */
#include "platform/DialogControls.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace platform {

void CArrowSpin::stepBy(int steps)
{
    QSpinBox::stepBy(m_upTowardLow ? -steps : steps);
}

QAbstractSpinBox::StepEnabled CArrowSpin::stepEnabled() const
{
    // The arrows must be swapped along with the steps: at the high end the base allows only down,
    // yet here it is the up arrow that leads away from that end.
    const StepEnabled enabled = QSpinBox::stepEnabled();
    if (!m_upTowardLow)
        return enabled;
    StepEnabled swapped = StepNone;
    if (enabled.testFlag(StepUpEnabled))
        swapped |= StepDownEnabled;
    if (enabled.testFlag(StepDownEnabled))
        swapped |= StepUpEnabled;
    return swapped;
}

QDialogButtonBox* OkCancelButtons(QDialog& dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

TEditWithSpin EditWithSpin(int editId, int spinId, int low, int high)
{
    TEditWithSpin pair{WithControlId(new QLineEdit, editId), WithControlId(new CArrowSpin, spinId)};
    // Set before the handlers are connected: a low above 0 moves the spin's value, which would
    // otherwise write a number into the empty edit.
    pair.spin->setRange(low, high);
    pair.spin->setFixedWidth(18);
    QLineEdit* edit = pair.edit;
    CArrowSpin* spin = pair.spin;
    QObject::connect(spin, &QSpinBox::valueChanged, edit, [edit](int value) {
        bool ok = false;
        // Text that already reads as the value stays as typed, so "007" is not rewritten when the
        // spin reports 7.
        if (edit->text().toInt(&ok) != value || !ok)
            edit->setText(QString::number(value));
    });
    QObject::connect(edit, &QLineEdit::textChanged, spin, [spin](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok)
            return;
        // With a range of 0 to 100, typing 150 sets the spin to 100; unblocked, its signal would
        // overwrite the typed text with 100.
        const QSignalBlocker quiet(spin);
        spin->setValue(value);
    });
    return pair;
}

}  // namespace platform
