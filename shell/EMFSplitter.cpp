/*
 * Keeps one or two views stacked and remembers which one last had the focus. Views come from the
 * factory given at construction, but none exists until CreateFirstView; SplitRow and DeleteView
 * then move between one and two rows. Each change of the rows ends in NumberRows, so the views'
 * row properties match their positions.
 */
#include "shell/EMFSplitter.h"

#include <algorithm>

#include <QApplication>

CEMFSplitter::CEMFSplitter(ViewFactory createView, QWidget* parent)
    : QSplitter(Qt::Vertical, parent), m_createView(std::move(createView))
{
    setChildrenCollapsible(false);
    // The focus may sit in a child deep inside a view, hence the ancestor test. When it leaves the
    // views or the program, the last pane stays active.
    m_focusFollower = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (int row = 0; row < count(); ++row)
            if (now && (now == widget(row) || widget(row)->isAncestorOf(now)))
                m_activePane = widget(row);
    });
}

CEMFSplitter::~CEMFSplitter()
{
    disconnect(m_focusFollower);
}

QWidget* CEMFSplitter::GetActivePane() const
{
    return m_activePane ? m_activePane : widget(0);
}

QWidget* CEMFSplitter::NewView() const
{
    QWidget* view = m_createView ? m_createView() : nullptr;
    if (view)
        view->setMinimumSize(kMinPaneSize, kMinPaneSize);
    return view;
}

bool CEMFSplitter::CreateFirstView()
{
    QWidget* view = count() == 0 ? NewView() : nullptr;
    if (view == nullptr)
        return false;
    addWidget(view);
    m_activePane = view;
    NumberRows();
    return true;
}

bool CEMFSplitter::SplitRow(int upperHeight)
{
    QWidget* view = count() == 1 ? NewView() : nullptr;
    if (view == nullptr)
        return false;
    const int total = height();
    insertWidget(0, view);
    // The inner max keeps the upper bound from falling below the lower one, as std::clamp
    // requires. At height 300 a request for 295 becomes 290, leaving 10 for the lower row.
    const int upper = std::clamp(upperHeight, kMinPaneSize, std::max(kMinPaneSize, total - kMinPaneSize));
    setSizes({upper, std::max(kMinPaneSize, total - upper)});
    m_activePane = view;
    view->setFocus();
    NumberRows();
    return true;
}

bool CEMFSplitter::DeleteView(int row)
{
    if (count() != kMaxRows || row < 0 || row >= kMaxRows)
        return false;
    QWidget* view = widget(row);
    // The active pane moves to the other view before the deletion, while 1 - row still finds it
    // and no dangling pointer can remain.
    if (m_activePane == view)
        m_activePane = widget(1 - row);
    delete view;
    NumberRows();
    return true;
}

void CEMFSplitter::NumberRows()
{
    for (int row = 0; row < count(); ++row) {
        widget(row)->setProperty("splitterRow", row);
        widget(row)->setProperty("splitterRows", count());
    }
}
