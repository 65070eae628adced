/*
 * Offers a document's undo or redo steps as a popup list and carries out several of them in one
 * go. Open stores the document and command, fills the list from the operation stack and sizes the
 * popup. While the mouse moves, the list reports to OnListMouseMove, which words the line below; a
 * choice reaches OnSelectionChange, which runs the steps, refreshes the document and accepts. The
 * stored document pointer must stay valid for as long as the popup can be used.
 */
#include "editor/DialogUndoRedo.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>

#include "editor/MenuListBox.h"
#include "platform/Controls.h"
#include "platform/Strings.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "undo/OperationStack.h"

namespace {
// Texts of the line under the list: several or one step, for Undo and for Redo.
constexpr unsigned kUndoMany = 61600;
constexpr unsigned kRedoMany = 61601;
constexpr unsigned kUndoOne = 61602;
constexpr unsigned kRedoOne = 61603;
// Room under the list for the line of text, and the text's place and height, in pixels.
constexpr int kExtraHeight = 19;
constexpr int kTextGap = 8;
constexpr int kTextHeight = 14;
}  // namespace

CDialogUndoRedo::CDialogUndoRedo(QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint), m_list(new CMenuListBox(this, this)), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("dialog%1").arg(kDialogId));
    platform::SetControlId(m_list, kListId);
    platform::SetControlId(m_text, kTextId);
    m_text->setAlignment(Qt::AlignCenter);
    Populate(QRect(), 0);
}

void CDialogUndoRedo::Fill(const std::vector<std::string>& names)
{
    m_list->clear();
    for (const std::string& name : names)
        m_list->addItem(QString::fromStdString(name));
}

// Allows one row more than the list uses, plus kExtraHeight, for the text. With 20-pixel items and
// n = 3 the popup is 20 * 4 + 19 = 99 high, the list takes 60 and the text runs from 68 to 82.
void CDialogUndoRedo::Populate(const QRect& button, int n)
{
    n = std::clamp(n, 0, kMaxRows);
    const int item = m_list->GetItemHeight();
    setGeometry(button.left(), button.bottom(), kWidth, item * (n + 1) + kExtraHeight);
    m_list->setGeometry(0, 0, kWidth, n * item);
    m_text->setGeometry(0, n * item + kTextGap, kWidth, kTextHeight);
}

void CDialogUndoRedo::Open(CParlivento4Doc* document, int command, const QRect& button)
{
    m_document = document;
    // A null document is still stored, so OnSelectionChange does nothing afterwards, and the popup
    // is not shown.
    if (!document)
        return;
    const COperationStack& stack = document->GetUndoStack();
    Fill(stack.FillListBox(command));
    m_command = command;
    // Any command but kUndoCommand counts as redo. The count is capped before the cast to int, so
    // 40 steps size the popup for 15 rows.
    const std::size_t count = command == kUndoCommand ? stack.GetUndoCount() : stack.GetRedoCount();
    Populate(button, static_cast<int>(std::min<std::size_t>(count, kMaxRows)));
    show();
}

void CDialogUndoRedo::OnListMouseMove(int x, int y)
{
    if (x == 0) {
        m_text->clear();
        return;
    }
    // Only x = -1 carries a hover index. The index starts at 0, so y = 2 puts 3 in place of %i.
    if (x != -1)
        return;
    const bool undo = m_command == kUndoCommand;
    QString text;
    if (y == 0)
        text = QString::fromStdString(platform::LoadString(undo ? kUndoOne : kRedoOne));
    else
        text = QString::fromStdString(platform::LoadString(undo ? kUndoMany : kRedoMany))
                   .replace(QStringLiteral("%i"), QString::number(y + 1));
    m_text->setText(text);
}

void CDialogUndoRedo::OnSelectionChange()
{
    if (!m_document)
        return;
    const int hover = m_list->GetHoverIndex();
    if (hover < 0)
        return;
    COperationStack& stack = m_document->GetUndoStack();
    // The bound is inclusive because the hover index is zero-based: index 2 runs three steps, from
    // the top entry down.
    for (int n = 0; n <= hover; ++n) {
        if (m_command == kUndoCommand)
            stack.Undo();
        else
            stack.Redo();
    }
    if (CScore* score = m_document->GetScore()) {
        score->Repaginate();
        score->Repaginate();
    }
    // The updater is optional, and calling an empty std::function would throw. It runs after the
    // steps and repagination, so the views see the final score.
    if (m_updateViews)
        m_updateViews(*m_document);
    accept();
}

bool CDialogUndoRedo::event(QEvent* event)
{
    // The base class handles the event first, and its answer is returned whatever is done below.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) {
        // The first entry is selected and the text names one step as soon as the popup shows.
        m_list->TrackMouse(0, true);
    } else if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        // A click elsewhere closes the popup without a choice.
        reject();
    }
    return handled;
}
