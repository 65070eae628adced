/*
 * Shows the low eight bits of a mask as check boxes and builds the mask again from their states.
 * The constructor sets the boxes and GetMask reads them live, so m_mask stays as it was passed in.
 */
#include "dialogs/navigation/AltEndRepDlg.h"

#include <QDialogButtonBox>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/DialogControls.h"

CAltEndRepDlg::CAltEndRepDlg(std::int32_t mask, QWidget* parent) : QDialog(parent), m_mask(mask)
{
    setWindowTitle(QStringLiteral("Repeats"));
    setProperty("dialogId", kDialogId);
    auto* row = new QHBoxLayout;
    for (int n = 0; n < kBoxes; ++n) {
        auto* box = platform::WithControlId(new QCheckBox(QString::number(n + 1)), kFirstBox + n);
        // Bit n belongs to the box labelled n + 1: a mask of 5 ticks "1" and "3".
        box->setChecked((mask >> n) & 1);
        m_boxes.at(static_cast<std::size_t>(n)) = box;
        row->addWidget(box);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select Ending Sequence.")));
    layout->addLayout(row);
    layout->addWidget(platform::OkCancelButtons(*this));
}

std::int32_t CAltEndRepDlg::GetMask() const
{
    // The cleared bits must match kBoxes. From 0x105, unticking "1" and ticking "2" gives 0x106.
    std::uint32_t mask = static_cast<std::uint32_t>(m_mask) & ~0xFFu;
    for (int n = 0; n < kBoxes; ++n)
        if (Box(n)->isChecked())
            mask |= 1u << n;
    return static_cast<std::int32_t>(mask);
}
