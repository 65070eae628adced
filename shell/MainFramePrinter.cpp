// The printer that the main frame keeps for the run, and Print Setup on it.
#include <QPageSetupDialog>
#include <QPrinter>

#include "shell/MainFrame.h"

QPrinter& CMainFrame::GetPrinter()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

int CMainFrame::OnPrintSetup()
{
    QPageSetupDialog dialog(&GetPrinter(), this);
    dialog.setProperty("dialogId", 57606);
    return dialog.exec();
}
