/*
 * Turns a list of field descriptions into labelled spin boxes above OK and Cancel buttons, and
 * hands back what the boxes hold by position. The constructor lays the boxes out and keeps them in
 * the order of the fields, so the index passed to Value is the index of the field the caller
 * supplied.
 */
#include "editor/PalCustomValueDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

CPalCustomValueDlg::CPalCustomValueDlg(int dialogId, const QString& title, const std::vector<Field>& fields,
                                       const QString& separator, QWidget* parent)
    : QDialog(parent)
{
    setProperty("dialogId", dialogId);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    QHBoxLayout* row = separator.isEmpty() ? nullptr : new QHBoxLayout;
    // One of row and form is set and the other is null; the tests of form below rely on that.
    QFormLayout* form = separator.isEmpty() ? new QFormLayout : nullptr;
    for (std::size_t index = 0; index < fields.size(); ++index) {
        const Field& field = fields[index];
        auto* box = new QSpinBox(this);
        box->setProperty("ctrlId", field.ctrlId);
        box->setRange(field.low, field.high);
        // The range must come first: a spin box clamps a new value to the range in force, which
        // starts as 0 to 99.
        box->setValue(field.value);
        auto* label = new QLabel(QString::fromUtf8(field.label), this);
        label->setBuddy(box);
        if (form) {
            form->addRow(label, box);
        } else {
            if (index > 0) {
                row->addWidget(new QLabel(separator, this));
            }
            box->setButtonSymbols(QAbstractSpinBox::NoButtons);
            row->addWidget(label);
            row->addWidget(box);
        }
        m_boxes.push_back(box);
    }
    layout->addLayout(form ? static_cast<QLayout*>(form) : row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int CPalCustomValueDlg::Value(int field) const
{
    // The index must be below the number of fields given to the constructor.
    return m_boxes[static_cast<std::size_t>(field)]->value();
}
