/*
 * Lets the user set two percentages and hands them back as whole numbers. Both rows come from one
 * lambda, and a CNumberScrollEdit per row keeps edit and bar together and holds the value. The
 * getters read those objects, so they are current once accept has taken the texts.
 */
#include "dialogs/midi/MidiVelocityDurationDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "dialogs/midi/NumberScrollEdit.h"
#include "platform/DialogControls.h"

namespace {

// The bar reaches 0, but CNumberScrollEdit raises that to 1, the smallest result.
constexpr int kLow = 0;
constexpr int kHigh = 200;
constexpr int kUnchanged = 100;

}  // namespace

CMidiVelocityDurationDialog::CMidiVelocityDurationDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Velocities and Durations"));
    setProperty("dialogId", kDialogId);
    auto* form = new QFormLayout;
    const auto row = [this, form](const char* label, int editId, int scrollId) {
        auto* edit = platform::WithControlId(new QLineEdit, editId);
        auto* scroll = platform::WithControlId(new QScrollBar(Qt::Horizontal), scrollId);
        scroll->setMinimumWidth(160);
        auto* line = new QHBoxLayout;
        line->addWidget(edit);
        line->addWidget(scroll, 1);
        form->addRow(QString::fromUtf8(label), line);
        return new CNumberScrollEdit(edit, scroll, kLow, kHigh, kUnchanged, this);
    };
    m_first = row("&Velocity (%):", kFirstEdit, kFirstScroll);
    m_second = row("&Duration (%):", kSecondEdit, kSecondScroll);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(platform::OkCancelButtons(*this));
}

int CMidiVelocityDurationDialog::GetFirstPercentage() const
{
    return m_first->GetValue();
}

int CMidiVelocityDurationDialog::GetSecondPercentage() const
{
    return m_second->GetValue();
}

// Enter can press OK while an edit still has the focus: without Take, a freshly typed 150 would
// still read as 100. If the first text is refused, the second is not looked at.
void CMidiVelocityDurationDialog::accept()
{
    // The texts count as typed values, as when the edits lose the focus; a refused one keeps the dialog open.
    if (!m_first->Take() || !m_second->Take())
        return;
    QDialog::accept();
}
