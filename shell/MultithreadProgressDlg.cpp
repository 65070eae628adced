/*
 * Extends the wait dialog with a group box that holds a label and a bar for each row. The
 * constructor lets the base class place its controls from kLayout, adds the rows, then enlarges
 * the dialog to fit them. After that, Gather lets the subclass refresh the shared fractions and
 * texts through GatherRows, copies them into the widgets and returns the overall fraction.
 */
#include "shell/MultithreadProgressDlg.h"

#include <algorithm>

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "platform/Controls.h"

namespace {

// The places of the controls, in dialog units.
const CPleaseWaitDialog::Template kLayout = {
    QSize(235, 97),
    QRect(161, 74, 50, 13),  // Cancel
    QRect(7, 7, 221, 11),    // status
    QRect(7, 25, 221, 10),   // bar
    QRect(103, 58, 30, 8),   // elapsed
    QRect(103, 66, 30, 8),   // remaining
    QRect(103, 77, 30, 8),   // total
    QRect(53, 58, 45, 8),    // "Current Time:"
    QRect(46, 66, 52, 8),    // "Remaining time:"
    QRect(63, 77, 35, 8),    // "Total time:"
    false,
};
const QRect kGroupUnits(15, 42, 204, 12);

}  // namespace

// A negative row count becomes 0 before it is cast to an unsigned size. m_rowCount is declared
// ahead of the vectors, so it is already set when they are sized from it.
CMultithreadProgressDlg::CMultithreadProgressDlg(int rows, QWidget* parent)
    : CPleaseWaitDialog(parent, kLayout),
      m_rowCount(std::max(rows, 0)),
      m_rowFractions(static_cast<std::size_t>(m_rowCount), 0.0),
      m_rowTexts(static_cast<std::size_t>(m_rowCount))
{
    m_group = new QGroupBox(this);
    platform::SetControlId(m_group, kGroup);
    const QRect group = Pixels(kGroupUnits);
    m_group->setGeometry(group);
    const QFont labelFont = platform::FindControl<QLabel>(this, kElapsedLabel)->font();

    // One row per thread: a label and, 20 pixels below it, a bar.
    for (int i = 0; i < m_rowCount; ++i) {
        auto* bar = new QProgressBar(this);
        platform::SetControlId(bar, kFirstRowBar + i);
        // QRect built from two points includes the lower right one, hence the - 1. Row 0's bar
        // covers top + 40 to top + 59, and row 1's label starts at top + 70.
        bar->setGeometry(QRect(QPoint(group.left() + 10, group.top() + 40 + kRowHeight * i),
                               QPoint(group.right() - 10, group.top() + 60 + kRowHeight * i - 1)));
        bar->setRange(0, 1000);
        bar->setValue(0);
        bar->setTextVisible(false);
        m_rowBars.push_back(bar);

        auto* label = new QLabel(this);
        // All row labels share this id, so reach a particular one through RowLabel, not by id.
        platform::SetControlId(label, kRowLabel);
        label->setFont(labelFont);
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(QRect(QPoint(group.left() + 10, group.top() + 20 + kRowHeight * i),
                                 QPoint(group.right() - 10, group.top() + 40 + kRowHeight * i - 1)));
        m_rowLabels.push_back(label);
    }

    // Grow about the centre: half the rows' height above, half below; the group box takes the rows and the
    // controls under it move down.
    const int grow = kRowHeight * m_rowCount;
    // Three rows add 150 pixels, so the dialog moves up by 75.
    const QPoint at = pos();
    setFixedSize(width(), height() + grow);
    move(at.x(), at.y() - grow / 2);
    m_group->resize(group.width(), group.height() + grow);
    for (int id : {static_cast<int>(kCancel), static_cast<int>(kElapsedLabel), static_cast<int>(kRemainingLabel),
                   static_cast<int>(kTotalLabel), static_cast<int>(kElapsed), static_cast<int>(kRemaining),
                   static_cast<int>(kTotal)}) {
        QWidget* control = platform::FindControl(this, id);
        control->move(control->x(), control->y() + grow);
    }
}

double CMultithreadProgressDlg::Gather()
{
    GatherRows();
    for (int i = 0; i < m_rowCount; ++i) {
        m_rowBars[i]->setValue(BarValue(m_rowFractions[i]));
        m_rowLabels[i]->setText(QString::fromStdString(m_rowTexts[i]));
    }
    return m_overall;
}
