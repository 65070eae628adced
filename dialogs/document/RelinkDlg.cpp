/*
 * Shows the current line's staves as ticks beside a table of the part's main staves and writes the
 * user's choice back to the score. LoadRows reads the line into m_checked, which is indexed by
 * table row. PlaceBoxes maps the ten reusable boxes onto the rows in view, and OnBox turns a box
 * back into a row and changes its flag. ApplyRelink hands the ticked rows to the line inside one
 * transaction, once their number matches what the line shows. Navigate can instead send the line
 * buttons to MergeWithNeighbour, which reloads the rows afterwards.
 */
#include "dialogs/document/RelinkDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/document/ScrollListBox.h"
#include "editor/ScoreEditor.h"
#include "platform/Controls.h"
#include "platform/DialogControls.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr unsigned kCheckMoreMessage = 78;
constexpr unsigned kUncheckMessage = 79;
constexpr int kStripWidth = 22;

}  // namespace

CRelinkDlg::CRelinkDlg(QWidget* parent) : CEMFPrevNextDialog(kDialogId, parent)
{
    setWindowTitle(QStringLiteral("Re-link parts"));
    auto* layout = new QVBoxLayout(this);
    auto* table = new QHBoxLayout;
    m_boxStrip = new QWidget(this);
    m_boxStrip->setFixedWidth(kStripWidth);
    for (int k = 0; k < kBoxes; ++k) {
        auto* box = platform::WithControlId(new QCheckBox(m_boxStrip), kFirstBox + k);
        box->hide();
        // The lambda keeps the box's place on screen, not a row, because the row behind a box
        // changes with scrolling. Qt emits clicked for a user's press but not for setChecked, so
        // refreshing the ticks does not count as an edit.
        connect(box, &QCheckBox::clicked, this, [this, k](bool on) { OnBox(k, on); });
        m_boxes.at(static_cast<std::size_t>(k)) = box;
    }
    m_list = platform::WithControlId(new CScrollListBox(this), kList);
    m_list->setMinimumSize(360, 200);
    connect(m_list, &CScrollListBox::Scrolled, this, [this] { PlaceBoxes(); });
    table->addWidget(m_boxStrip);
    table->addWidget(m_list, 1);
    layout->addLayout(table);

    auto* options = new QHBoxLayout;
    auto* applyLabel = new QLabel(QStringLiteral("A&pply To"), this);
    m_applyTo = platform::WithControlId(new QComboBox(this), kApplyTo);
    // The item data carries the code that ApplyToCode passes to the relink, so the labels can
    // change freely.
    m_applyTo->addItem(QStringLiteral("System"), kApplySystem);
    m_applyTo->addItem(QStringLiteral("System +"), kApplySystemOnward);
    applyLabel->setBuddy(m_applyTo);
    m_mergeWith = platform::WithControlId(new QCheckBox(QStringLiteral("Merge with"), this), kMergeWith);
    auto* apply = platform::WithControlId(new QPushButton(QStringLiteral("App&ly"), this), kApply);
    apply->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, [this] { ApplyChanges(); });
    options->addWidget(applyLabel);
    options->addWidget(m_applyTo);
    options->addWidget(m_mergeWith);
    options->addStretch(1);
    options->addWidget(apply);
    layout->addLayout(options);
    layout->addLayout(NavigationRow());
    layout->addWidget(platform::OkCancelButtons(*this));
}

void CRelinkDlg::OnInitDialog()
{
    CEMFPrevNextDialog::OnInitDialog();
    // Two tab stops make three columns: FormatRow fills the first with the name and the second
    // with the abbreviation, and the third stays empty. The -1 means no dot column.
    m_list->SetUpDocumentTable({86, 140}, this, -1);
    m_list->SetBackColorIndex(CScrollListBox::kButtonFaceColour);
    m_applyTo->setCurrentIndex(0);
    LoadRows();
    SetInitialised();
}

QString CRelinkDlg::FormatRow(int row)
{
    CPart* part = m_editor ? m_editor->GetCurrentPart() : nullptr;
    const CSystemManager* manager = part ? part->GetSystemManager() : nullptr;
    const CStaff* staff = manager ? manager->GetNonOssiaStaff(row) : nullptr;
    if (!staff)
        return QString();
    return QStringLiteral("%1\t%2").arg(QString::fromStdString(staff->GetName()),
                                        QString::fromStdString(staff->GetAbbreviation()));
}

void CRelinkDlg::LoadRows()
{
    m_list->ResetContent();
    // Sized for kMaxStaves whatever the part holds, so IsChecked can look up any row below that
    // limit.
    m_checked.assign(kMaxStaves, 0);
    m_linkedCount = m_checkedCount = m_staffCount = 0;
    CPageSystem* line = m_editor ? m_editor->GetCurrentPageSystem() : nullptr;
    CPart* part = m_editor ? m_editor->GetCurrentPart() : nullptr;
    const CSystemManager* manager = part ? part->GetSystemManager() : nullptr;
    if (line && manager) {
        // Both counts start equal, so applying untouched ticks passes the count check in
        // ApplyRelink.
        m_linkedCount = m_checkedCount = line->CountVisibleStaves();
        m_staffCount = std::min(manager->GetNonOssiaStaffCount(), kMaxStaves);
        for (int row = 0; row < m_staffCount; ++row)
            m_list->AddString(FormatRow(row));
        for (int n = 0; n < m_linkedCount; ++n) {
            const CPageStaff* shown = line->GetVisibleStaff(n);
            // A staff without a usable index becomes -1 or falls outside the range and is passed
            // over, which keeps the write below inside m_checked.
            const int index = shown && shown->GetStaff() ? manager->GetNonOssiaIndex(shown->GetStaff()) : -1;
            if (index >= 0 && index < kMaxStaves)
                m_checked[static_cast<std::size_t>(index)] = 1;
        }
    }
    // Runs even when nothing was loaded: with no staves PlaceBoxes hides all the boxes.
    PlaceBoxes();
}

void CRelinkDlg::PlaceBoxes()
{
    m_placing = true;
    const int top = std::max(0, m_list->GetTopIndex());
    // With 14 staves and row 6 on top, min(14 - 6, 10) gives 8: boxes 0 to 7 stand for rows 6 to
    // 13, and boxes 8 and 9 are hidden.
    const int shown = std::min(m_staffCount - top, kBoxes);
    for (int k = 0; k < kBoxes; ++k) {
        QCheckBox* box = Box(k);
        if (k >= shown) {
            box->hide();
            continue;
        }
        const QRect cell = m_list->CellRect(top + k, 0);
        // The cell is in the list's viewport coordinates and the box lives in the strip, a sibling
        // of the list, so the point goes up to the dialog and down again. Only its y is used.
        const QPoint at = m_boxStrip->mapFrom(this, m_list->viewport()->mapTo(this, cell.topLeft()));
        box->setGeometry(0, at.y(), kStripWidth, std::max(cell.height(), 12));
        box->setChecked(IsChecked(top + k));
        box->show();
    }
    m_placing = false;
}

void CRelinkDlg::OnBox(int k, bool checked)
{
    if (m_placing)
        return;
    // Must use the same top row as PlaceBoxes: with row 6 on top, box 2 means row 8.
    const int row = std::max(0, m_list->GetTopIndex()) + k;
    if (row >= m_staffCount)
        return;
    int& flag = m_checked[static_cast<std::size_t>(row)];
    // Without a real change the count must not move, or it would drift away from the flags.
    if ((flag != 0) == checked)
        return;
    flag = checked ? 1 : 0;
    m_checkedCount += checked ? 1 : -1;
    // Selecting the row can emit Scrolled, which runs PlaceBoxes and sets the boxes from
    // m_checked. The flag is therefore stored first; otherwise the new tick would be drawn over
    // with the old value.
    m_list->SetCurSel(row);
    SetPending(true);
}

int CRelinkDlg::ApplyToCode() const
{
    return m_applyTo->currentData().toInt();
}

bool CRelinkDlg::ApplyRelink()
{
    if (m_checkedCount != m_linkedCount) {
        // If the line shows 4 staves and 3 are ticked, the message asks for more ticks with a
        // difference of 1; with 6 ticked it asks to untick 2.
        const unsigned message = m_checkedCount < m_linkedCount ? kCheckMoreMessage : kUncheckMessage;
        const int difference = std::abs(m_checkedCount - m_linkedCount);
        platform::MessageBox(
            QString::fromStdString(platform::LoadString(message)).arg(difference).toStdString(),
            platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    CPageSystem* line = m_editor ? m_editor->GetCurrentPageSystem() : nullptr;
    CPart* part = m_editor ? m_editor->GetCurrentPart() : nullptr;
    COperationTransaction* transaction = m_editor ? m_editor->GetTransaction() : nullptr;
    if (!line || !part || !transaction)
        return false;
    // Cleared only after the checks above, so a refused relink leaves the edit pending.
    SetPending(false);
    // Collected from the top down, so the line receives the row indices in ascending order.
    std::vector<int> indices;
    for (int row = 0; row < m_staffCount; ++row)
        if (IsChecked(row))
            indices.push_back(row);
    // Everything up to End belongs to one undo step, including the long chunks and spanning
    // objects that follow the relinked staves.
    transaction->Begin(kRelinkStep);
    line->RelinkStaves(indices.data(), static_cast<int>(indices.size()), *transaction, ApplyToCode());
    // The measures changed staff: the slurs, hairpins, tuplets, beams and lines anchored in them go to the staff
    // that holds them now, so that they are saved with it and deleted with it.
    part->RelinkLongChunks(*transaction);
    part->RefreshSpanningObjects(*transaction);
    part->ForwardToSystemManager4(*transaction);
    transaction->End();
    return true;
}

bool CRelinkDlg::ApplyChanges()
{
    const bool applied = ApplyRelink();
    if (m_editor) {
        m_editor->SyncWithScore();
        m_editor->UpdateDocumentViews();
    }
    return applied;
}

void CRelinkDlg::accept()
{
    // A refused relink returns before the base class accepts, so the dialog stays open with the
    // user's ticks intact.
    if (!ApplyRelink())
        return;
    if (m_editor)
        m_editor->SyncWithScore();
    CEMFPrevNextDialog::accept();
}

// False means that nothing was tried: no line, no transaction, or a neighbour of another width.
// True means that a merge was attempted, even if it was then aborted.
bool CRelinkDlg::MergeWithNeighbour(bool next)
{
    CPageSystem* line = m_editor ? m_editor->GetCurrentPageSystem() : nullptr;
    COperationTransaction* transaction = m_editor ? m_editor->GetTransaction() : nullptr;
    if (!line || !transaction)
        return false;
    // Checked before Begin, so a refused merge opens no transaction.
    if (next ? !line->IsSameWidthAsNext() : !line->IsSameWidthAsPrev())
        return false;
    // The editor cannot be null from here on, because the line was obtained through it.
    CPart* part = m_editor->GetCurrentPart();
    transaction->Begin(kMergeStep);
    if (next) {
        // A merge that fails part-way is taken back whole.
        if (line->RelinkWithNext(*transaction)) {
            if (part)
                part->RelinkLongChunks(*transaction);
            transaction->End();
        } else {
            transaction->Abort();
        }
    } else {
        // Measures of the merged column may change staff: their spanning objects follow them.
        if (line->RelinkWithPrev(*transaction) && part)
            part->RelinkLongChunks(*transaction);
        transaction->End();
    }
    m_editor->SyncWithScore();
    InvalidateEditorView();
    UpdateNavButtons(true);
    // The merge may have changed what the line shows, so the ticks and both counts are read
    // afresh.
    LoadRows();
    return true;
}

void CRelinkDlg::Navigate(int buttonId)
{
    const bool lineButton = buttonId == kPrevSystem || buttonId == kNextSystem;
    if (lineButton && m_mergeWith->isChecked()) {
        // Asked first because the merge ends in LoadRows, which discards ticks not yet applied.
        if (CanLeave())
            MergeWithNeighbour(buttonId == kNextSystem);
        return;
    }
    CEMFPrevNextDialog::Navigate(buttonId);
}
