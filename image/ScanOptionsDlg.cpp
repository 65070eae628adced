/*
 * Lets the user view and change a scanner's own options in a modal dialog built at run time from
 * what the device reports. The constructor matches the device's option descriptors against a fixed
 * list of names, reads each current value and makes a suitable control for it. Each control is
 * remembered in `m_rows` with its option index, and `accept` walks those rows to write the values
 * back through the same backend and handle. Building the dialog only reads from the device, so
 * values are set on OK alone. The handle has to be open already and is not closed here.
 */
#include "image/ScanOptionsDlg.h"

#include <cstring>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "image/ScanBackend.h"
#include "platform/Controls.h"
#include "platform/DialogControls.h"
#include "platform/ModalResult.h"
#include "platform/Strings.h"

namespace {

constexpr unsigned kTitle = 64921; // "Scanner Settings"

// The options the dialog shows, in this order.
const char* const kShown[] = { SANE_NAME_SCAN_RESOLUTION, SANE_NAME_SCAN_X_RESOLUTION, SANE_NAME_SCAN_Y_RESOLUTION,
    SANE_NAME_SCAN_MODE, SANE_NAME_BIT_DEPTH, SANE_NAME_SCAN_SOURCE, SANE_NAME_BRIGHTNESS, SANE_NAME_CONTRAST,
    SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y };

// The leading space separates the unit from the number it is appended to. Units not listed give an
// empty string, so the number stands alone.
QString UnitText(SANE_Unit unit)
{
    switch (unit) {
    case SANE_UNIT_MM:
        return QStringLiteral(" mm");
    case SANE_UNIT_DPI:
        return QStringLiteral(" dpi");
    case SANE_UNIT_PERCENT:
        return QStringLiteral(" %");
    case SANE_UNIT_PIXEL:
        return QStringLiteral(" px");
    default:
        return {};
    }
}

// SANE_Fixed is a 16.16 fixed-point number, so 2.5 is held as the word 163840 and has to be
// converted before it is shown.
double ToDouble(const SANE_Option_Descriptor& option, SANE_Word word)
{
    return option.type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

// The cast truncates towards zero, so half is added away from zero first to round: 299.6 becomes
// 300.1 and then 300, and -2.6 becomes -3.1 and then -3.
SANE_Word ToWord(const SANE_Option_Descriptor& option, double value)
{
    return option.type == SANE_TYPE_FIXED ? SANE_FIX(value)
                                          : static_cast<SANE_Word>(value < 0 ? value - 0.5 : value + 0.5);
}

} // namespace

CScanOptionsDlg::CScanOptionsDlg(IScanBackend& backend, SANE_Handle handle, QWidget* parent)
    : QDialog(parent)
    , m_backend(backend)
    , m_handle(handle)
{
    setProperty("dialogId", static_cast<int>(kTemplateId));
    setWindowTitle(QString::fromStdString(platform::LoadString(kTitle)));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    SANE_Int count = 0;
    // Option 0 of a SANE device holds the number of options, itself included, so the real options
    // run from 1 to count - 1. If it can't be read, the count is 0 and the dialog shows just its
    // buttons.
    if (m_backend.GetOptionDescriptor(handle, 0) == nullptr
        || m_backend.ControlOption(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        count = 0;
    // The outer loop goes over the names, so rows follow the order of `kShown` whatever order the
    // device lists its options in.
    for (const char* name : kShown) {
        for (SANE_Int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor* option = m_backend.GetOptionDescriptor(handle, i);
            if (option == nullptr || option->name == nullptr || std::strcmp(option->name, name) != 0
                || !SANE_OPTION_IS_ACTIVE(option->cap) || !SANE_OPTION_IS_SETTABLE(option->cap))
                continue;
            // Stays null for an option no branch can edit, such as a string without a list or an
            // array of numbers; that option then gets no row.
            QWidget* control = nullptr;
            if (option->type == SANE_TYPE_STRING && option->constraint_type == SANE_CONSTRAINT_STRING_LIST
                && option->size > 0) {
                // The option's size counts the terminating NUL, so the buffer takes the longest
                // value, and `c_str()` below cuts the text at the first NUL.
                std::string value(static_cast<std::size_t>(option->size), '\0');
                m_backend.ControlOption(handle, i, SANE_ACTION_GET_VALUE, value.data(), nullptr);
                auto* combo = new QComboBox(this);
                for (int k = 0; option->constraint.string_list[k]; ++k)
                    combo->addItem(QString::fromUtf8(option->constraint.string_list[k]));
                combo->setCurrentText(QString::fromUtf8(value.c_str()));
                control = combo;
            } else if ((option->type == SANE_TYPE_INT || option->type == SANE_TYPE_FIXED)
                && option->size == static_cast<SANE_Int>(sizeof(SANE_Word))) {
                SANE_Word word = 0;
                m_backend.ControlOption(handle, i, SANE_ACTION_GET_VALUE, &word, nullptr);
                if (option->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
                    auto* combo = new QComboBox(this);
                    // In a SANE word list, element 0 is the number of entries, and the entries
                    // themselves start at 1.
                    for (SANE_Word k = 1; k <= option->constraint.word_list[0]; ++k) {
                        const SANE_Word entry = option->constraint.word_list[k];
                        // The raw word goes along as item data, so `accept` can send it back
                        // without parsing the label or converting fixed-point values.
                        combo->addItem(QString::number(ToDouble(*option, entry)) + UnitText(option->unit), entry);
                        if (entry == word)
                            combo->setCurrentIndex(combo->count() - 1);
                    }
                    control = combo;
                } else {
                    auto* spin = new QDoubleSpinBox(this);
                    // Decimals and range have to be set before the value: a spin box clamps to its
                    // current range, and the default one ends near 100, which would cut 300 dpi.
                    spin->setDecimals(option->type == SANE_TYPE_FIXED ? 1 : 0);
                    if (option->constraint_type == SANE_CONSTRAINT_RANGE)
                        spin->setRange(ToDouble(*option, option->constraint.range->min),
                            ToDouble(*option, option->constraint.range->max));
                    else
                        spin->setRange(-1e6, 1e6);
                    spin->setSuffix(UnitText(option->unit));
                    spin->setValue(ToDouble(*option, word));
                    control = spin;
                }
            } else if (option->type == SANE_TYPE_BOOL) {
                SANE_Word word = 0;
                m_backend.ControlOption(handle, i, SANE_ACTION_GET_VALUE, &word, nullptr);
                auto* check = new QCheckBox(this);
                check->setChecked(word != 0);
                control = check;
            }
            if (control == nullptr)
                continue;
            platform::SetControlId(control, kFirstControlId + i);
            form->addRow(QString::fromUtf8(option->title ? option->title : option->name), control);
            // The index is kept rather than the descriptor, which `accept` fetches again when it
            // writes.
            m_rows.push_back({ i, control });
        }
    }
    layout->addWidget(platform::OkCancelButtons(*this));
}

void CScanOptionsDlg::accept()
{
    // Strings first (a mode or source can change which numbers apply), then the numbers in the order shown.
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 takes only string options and pass 1 only the others. The descriptor is read
        // afresh for each row, so an option that an earlier write made inactive is skipped.
        for (const Row& row : m_rows) {
            const SANE_Option_Descriptor* option = m_backend.GetOptionDescriptor(m_handle, row.option);
            if (option == nullptr || !SANE_OPTION_IS_ACTIVE(option->cap)
                || (option->type == SANE_TYPE_STRING) != (pass == 0))
                continue;
            SANE_Int info = 0;
            if (auto* combo = qobject_cast<QComboBox*>(row.control); combo && option->type == SANE_TYPE_STRING) {
                std::string value(static_cast<std::size_t>(option->size), '\0');
                const std::string text = combo->currentText().toStdString();
                // Copies at most size - 1 bytes into the zero-filled buffer, so a NUL always
                // remains at the end: with a size of 10, up to 9 bytes of text go in.
                std::memcpy(value.data(), text.data(), std::min(text.size(), value.size() - 1));
                m_backend.ControlOption(m_handle, row.option, SANE_ACTION_SET_VALUE, value.data(), &info);
            } else if (combo) {
                SANE_Word word = combo->currentData().toInt();
                m_backend.ControlOption(m_handle, row.option, SANE_ACTION_SET_VALUE, &word, &info);
            } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(row.control)) {
                SANE_Word word = ToWord(*option, spin->value());
                m_backend.ControlOption(m_handle, row.option, SANE_ACTION_SET_VALUE, &word, &info);
            } else if (auto* check = qobject_cast<QCheckBox*>(row.control)) {
                SANE_Word word = check->isChecked() ? SANE_TRUE : SANE_FALSE;
                m_backend.ControlOption(m_handle, row.option, SANE_ACTION_SET_VALUE, &word, &info);
            }
        }
    }
    QDialog::accept();
}

// True when the dialog was closed with OK, by which time `accept` has already sent the values to
// the device.
bool RunScanOptionsDialog(QWidget* parent, IScanBackend& backend, SANE_Handle handle)
{
    CScanOptionsDlg dialog(backend, handle, parent);
    return platform::RunModal(dialog) == platform::kIdOk;
}
