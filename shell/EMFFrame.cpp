/*
 * Hosts a score document's views in a splitter and adds what the splitter does not do itself: the
 * split command, equal rows on resizing and the minute timer. Construction installs the splitter
 * and then asks it for the first view. Commands other than the split go on to CChildFrame.
 */
#include "shell/EMFFrame.h"

#include <QTimer>

#include "editor/Parlivento4View.h"
#include "shell/Parlivento4Doc.h"

#include <algorithm>

#include <QApplication>
#include <QResizeEvent>
#include <QStyle>

namespace {

constexpr unsigned kSplitCommand = 57653;
constexpr int kMinRowHeight = 20;

}  // namespace

CEMFFrame::CEMFFrame(CMultiExtDocTemplate& docTemplate, platform::Document& document,
                     CEMFSplitter::ViewFactory createView, QWidget* parent)
    : CChildFrame(docTemplate, document, 1, parent), m_splitter(new CEMFSplitter(std::move(createView)))
{
    setWidget(m_splitter);
    // The splitter's constructor makes no view; until this call GetActiveView has no pane to
    // return.
    m_splitter->CreateFirstView();
    // The one-minute timer of the score's view: each tick is one autosave tick of the document.
    auto* minute = new QTimer(this);
    connect(minute, &QTimer::timeout, this, [this] {
        // The frame holds a general platform document, so the tick reaches it only if it is a
        // score document.
        if (auto* score = dynamic_cast<CParlivento4Doc*>(GetDocument()))
            score->OnTimer(1);
    });
    minute->start(kMinuteMs);
}

bool CEMFFrame::OnCommand(unsigned id)
{
    if (id == kSplitCommand) {
        // SplitRow refuses when two rows exist; the command counts as handled either way.
        m_splitter->SplitRow(m_splitter->height() / 2);
        return true;
    }
    return CChildFrame::OnCommand(id);
}

bool CEMFFrame::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    if (id == kSplitCommand) {
        ui.enabled = m_splitter->GetRowCount() < CEMFSplitter::kMaxRows;
        return true;
    }
    return CChildFrame::OnUpdateCommand(id, ui);
}

void CEMFFrame::resizeEvent(QResizeEvent* event)
{
    CChildFrame::resizeEvent(event);
    // A minimised frame has no useful height to share out.
    if (!isMinimized())
        KeepRowsEqual();
}

void CEMFFrame::KeepRowsEqual()
{
    if (m_splitter->GetRowCount() != CEMFSplitter::kMaxRows)
        return;
    // The split bar takes its own height; the rest is shared evenly, the upper row never below 20 pixels.
    const int total = std::max(0, m_splitter->height() - m_splitter->handleWidth());
    // With 400 pixels to share each row gets 200; with 30 the upper row keeps 20 and the lower
    // gets 10.
    const int upper = std::max(kMinRowHeight, total / 2);
    m_splitter->setSizes({upper, std::max(0, total - upper)});
}

void CEMFFrame::EndViewEditing()
{
    // A pane that is not a CParlivento4View is passed over.
    for (int row = 0; row < m_splitter->GetRowCount(); ++row) {
        if (auto* view = dynamic_cast<CParlivento4View*>(m_splitter->GetView(row)))
            view->EndTextEditing();
    }
}
