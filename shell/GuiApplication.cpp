/*
 * Keeps an exception thrown while handling an event from leaving the event loop.
 */
#include "shell/GuiApplication.h"

#include "shell/Parlivento4App.h"

bool CGuiApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCriticalError();
        return true;
    }
}
