#pragma once

// A score frame's splitter for the score view's tests: made with its first view, shown, and run until every view
// had its first update.
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "editor/Parlivento4View.h"
#include "shell/EMFSplitter.h"
#include "shell/Parlivento4Doc.h"

namespace viewtest {

inline CParlivento4View* ViewOf(const CEMFSplitter& splitter, int row)
{
    return dynamic_cast<CParlivento4View*>(splitter.GetView(row));
}

// Runs the pending events until every view of the splitter had its first update (two seconds at most).
inline void Settle(const CEMFSplitter& splitter)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        bool all = true;
        for (int row = 0; row < splitter.GetRowCount(); ++row)
            all = all && ViewOf(splitter, row)->IsInitialised();
        if (all)
            break;
    }
    QCoreApplication::processEvents();
}

inline std::unique_ptr<CEMFSplitter> OpenSplitter(CParlivento4Doc& document)
{
    auto splitter = std::make_unique<CEMFSplitter>([&document] { return new CParlivento4View(&document); });
    splitter->resize(800, 600);
    splitter->CreateFirstView();
    splitter->show();
    Settle(*splitter);
    return splitter;
}

}  // namespace viewtest
