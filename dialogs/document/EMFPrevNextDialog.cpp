/*
 * Moves the score editor by part, page or system from inside an open dialog and supports editing
 * table cells with controls laid over them. Navigate runs a fixed sequence of virtual steps:
 * CanLeave may stop the move, the editor moves and is repainted, and OnNavigated lets a derived
 * dialog load the new place. BeginCellEdit and EndCellEdit form a pair: the first disables the
 * list while a cell's control is open, the second restores it. The pending flag records unapplied
 * edits, and ConfirmPendingChanges settles them.
 */
#include "dialogs/document/EMFPrevNextDialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/SettingsOwners.h"
#include "dialogs/document/ScrollListBox.h"
#include "editor/ScoreEditor.h"
#include "platform/CheckedMessageBox.h"
#include "platform/Controls.h"
#include "platform/Strings.h"

namespace {
constexpr unsigned kAppTitle = 57344;
constexpr unsigned kPendingQuestion = 112;
constexpr unsigned kDoNotShowAgain = 30;
constexpr unsigned kApplyText = 24634;
constexpr unsigned kDiscardText = 24650;
constexpr unsigned kCancelText = 24603;
constexpr int kAnswerApply = 6;
constexpr int kAnswerDiscard = 7;
constexpr int kAnswerCancel = 2;

const char* const kNavTexts[6] = {"<< Prev Pa&rt", "<< Prev Pag&e", "<< Prev S&ystem",
                                  "Next &System >>", "Next Pa&ge >>", "Next &Part >>"};
}  // namespace

CEMFPrevNextDialog::CEMFPrevNextDialog(int dialogId, QWidget* parent) : QDialog(parent)
{
    setProperty("dialogId", dialogId);
}

QBoxLayout* CEMFPrevNextDialog::NavigationRow()
{
    // The row is built once; a later call gets the same layout, so the six buttons are not made
    // twice.
    if (m_navRow)
        return m_navRow;
    m_navRow = new QHBoxLayout;
    for (int k = 0; k < 6; ++k) {
        auto* button = new QPushButton(QString::fromUtf8(kNavTexts[k]), this);
        // Without this a focused button in a dialog would become the default one and take the
        // Enter key.
        button->setAutoDefault(false);
        platform::SetControlId(button, kPrevPart + k);
        connect(button, &QPushButton::clicked, this, [this, k] { Navigate(kPrevPart + k); });
        m_nav[static_cast<std::size_t>(k)] = button;
        m_navRow->addWidget(button);
    }
    return m_navRow;
}

void CEMFPrevNextDialog::OnInitDialog()
{
    UpdateNavButtons(true);
}

int CEMFPrevNextDialog::DoModal()
{
    OnInitDialog();
    return exec();
}

void CEMFPrevNextDialog::UpdateNavButtons(bool ask)
{
    // An entry of m_nav is null until NavigationRow has been called, so a dialog without that row
    // passes through here unharmed.
    for (int k = 0; k < 6; ++k) {
        QPushButton* button = m_nav[static_cast<std::size_t>(k)];
        if (!button)
            continue;
        bool enabled = false;
        if (ask && m_editor) {
            switch (kPrevPart + k) {
            case kPrevPart: enabled = m_editor->CanGoPrevPart(); break;
            case kPrevPage: enabled = m_editor->CanGoPrevPage(); break;
            case kPrevSystem: enabled = m_editor->CanGoPrevSystem(); break;
            case kNextSystem: enabled = m_editor->CanGoNextSystem(); break;
            case kNextPage: enabled = m_editor->CanGoNextPage(); break;
            default: enabled = m_editor->CanGoNextPart(); break;
            }
        }
        button->setEnabled(enabled);
    }
}

void CEMFPrevNextDialog::Navigate(int buttonId)
{
    // This has to come before the editor moves, since pending edits belong to the place the editor
    // is about to leave.
    if (!CanLeave())
        return;
    if (m_editor) {
        switch (buttonId) {
        case kPrevPart: m_editor->GoPrevPart(); break;
        case kPrevPage: m_editor->GoPrevPage(); break;
        case kPrevSystem: m_editor->GoPrevSystem(); break;
        case kNextSystem: m_editor->GoNextSystem(); break;
        case kNextPage: m_editor->GoNextPage(); break;
        case kNextPart: m_editor->GoNextPart(); break;
        default: break;
        }
        InvalidateEditorView();
        OnNavigated();
    }
    // The new place may be the first or last of its kind, so the buttons are worked out again.
    UpdateNavButtons(true);
}

void CEMFPrevNextDialog::InvalidateEditorView()
{
    if (m_editor)
        m_editor->InvalidateView();
}

int CEMFPrevNextDialog::DlgUnitsToPixelsX(int units) const
{
    return platform::DialogUnitsToPixels(font(), QRect(0, 0, units, 0)).width();
}

// The control must already be a child of the dialog under this id; if none is found, nothing
// changes and the list stays enabled.
void CEMFPrevNextDialog::BeginCellEdit(CScrollListBox* list, int controlId, const QRect& cell)
{
    QWidget* control = platform::FindControl(this, controlId);
    if (!control)
        return;
    control->setGeometry(cell);
    control->show();
    control->raise();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    control->setFocus();
    control->update();
    if (list) {
        // With the list unselected and disabled, the user cannot move to another row while the
        // control covers a cell.
        list->SetCurSel(-1);
        list->setEnabled(false);
    }
}

void CEMFPrevNextDialog::EndCellEdit(CScrollListBox* list, int controlId, int row)
{
    // The row is replaced by deleting and inserting it, and selected further down once it is back
    // in place. A row out of range skips the replacement, but the control is still hidden and the
    // list enabled.
    if (list && row >= 0 && row < list->GetCount()) {
        list->DeleteString(row);
        list->InsertString(row, FormatRow(row));
    }
    if (QWidget* control = platform::FindControl(this, controlId))
        control->hide();
    if (list) {
        list->SetCurSel(row);
        list->setEnabled(true);
    }
}

QString CEMFPrevNextDialog::FormatRow(int)
{
    return QString();
}

bool CEMFPrevNextDialog::CanLeave()
{
    return true;
}

bool CEMFPrevNextDialog::ConfirmPendingChanges()
{
    if (!m_pending)
        return true;
    // A remembered answer replaces the question: 1 applies the changes and lets their result
    // decide, 2 goes on without applying; otherwise the user is asked.
    const int choice = AppProperties().GetOptionInt(kPendingOption);
    if (choice == 1)
        return ApplyChanges();
    if (choice == 2)
        return true;
    bool check = false;
    const int answer = CheckedMessageBoxTexts(kAppTitle, kPendingQuestion, kDoNotShowAgain,
                                              platform::LoadString(kApplyText), platform::LoadString(kDiscardText),
                                              platform::LoadString(kCancelText), &check);
    switch (answer) {
    case kAnswerApply:
        if (check)
            AppProperties().SetOptionInt(kPendingOption, 1);
        // A failed apply keeps the dialog where it is, so that the edits are not lost by the move.
        return ApplyChanges();
    case kAnswerDiscard:
        m_pending = 0;
        if (check)
            AppProperties().SetOptionInt(kPendingOption, 2);
        return true;
    case kAnswerCancel:
        return false;
    default:
        return true;
    }
}

void CEMFPrevNextDialog::OnNavigated() {}

bool CEMFPrevNextDialog::ApplyChanges()
{
    return true;
}

// The row is the list's selected one; the point only decides the column. A caller therefore has to
// make sure that the click fell on the selected row.
int CEMFPrevNextDialog::HitTestCell(CScrollListBox* list, QPoint point, QRect& cell) const
{
    const int row = list->GetCurSel();
    if (row < 0)
        return -1;
    const int column = list->ColumnAt(point.x());
    if (column < 0)
        return -1;
    QRect span = list->CellRect(row, column);
    // The list gives the cell in viewport coordinates, while the cell controls are children of the
    // dialog and need its coordinates.
    span.moveTopLeft(list->viewport()->mapTo(this, span.topLeft()));
    // The rectangle grows by 2 pixels on the left, above and below and loses 3 on the right: a
    // cell spanning x 50 to 149 becomes 48 to 146.
    cell = QRect(QPoint(span.left() - 2, span.top() - 2), QPoint(span.right() - 3, span.bottom() + 2));
    return column;
}
