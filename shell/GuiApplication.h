#pragma once

#include <QApplication>

// The program's Qt application: an exception that escapes the handling of any event is reported once with the
// critical-error message (ReportCriticalError) and the event counts as handled, so the program goes on.
class CGuiApplication final : public QApplication {
    Q_OBJECT
public:
    CGuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override;
};
