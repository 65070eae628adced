#include "editor/PrintFiles.h"

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include "image/TemporaryFile.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "shell/MainFrame.h"

namespace {

constexpr unsigned kPdfNotWritten = 64120;  // The PDF file "%1" was not written.

}  // namespace

bool RunPrintDialog(QWidget* parent, int count, const std::function<void(QPrinter&, int from, int to)>& print)
{
    if (count <= 0)
        return false;
    CMainFrame* frame = GetMainFrame();
    std::unique_ptr<QPrinter> own;
    if (frame == nullptr)
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& printer = frame ? frame->GetPrinter() : *own;
    printer.setFromTo(1, count);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, count);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    int from = 1;
    int to = count;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    print(printer, from, to);
    return true;
}

bool WritePdfFile(const QString& path, const std::function<bool(const QString& temporary)>& write)
{
    // The file is made with the user's normal mode (0666 less the umask, or the former file's), not a private one.
    std::string temporary;
    const int descriptor = CreateTemporaryBeside(path.toStdString(), &temporary);
    bool written = descriptor >= 0;
    if (written) {
        ::close(descriptor);
        written = write(QString::fromStdString(temporary)) && QFileInfo(QString::fromStdString(temporary)).size() > 0;
    }
    if (written) {
        std::error_code error;
        std::filesystem::rename(temporary, path.toStdString(), error);
        written = !error;
    }
    if (!written && !temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    if (!written) {
        QString text = QString::fromStdString(platform::LoadString(kPdfNotWritten));
        text.replace(QStringLiteral("%1"), QDir::toNativeSeparators(path));
        platform::MessageBox(text.toStdString(), platform::Buttons::Ok, platform::Icon::Error);
    }
    return written;
}
