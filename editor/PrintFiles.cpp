#include "editor/PrintFiles.h"

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "core/PropertiesOwner.h"
#include "editor/ScoreEditor.h"
#include "image/TemporaryFile.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "render/GlyphTable.h"
#include "render/QPainterDevice.h"
#include "render/ScorePage.h"
#include "render/ScorePainter.h"
#include "score/Score.h"
#include "shell/MainFrame.h"

namespace {

constexpr unsigned kPdfNotWritten = 64120;  // The PDF file "%1" was not written.
constexpr unsigned kNoMusicFontToPrint = 64121;  // The pages are not printed: without the music font ... %1
constexpr double kUnitsPerInch = 9144.0;

// The sheet of a page: the paper of its page format (Letter, A4, ...), whatever the print zoom draws on it (the
// score is drawn at 0.97 of its size from the sheet's corner, see the print zoom). A size within a few points of a
// standard paper is that paper, so that a Letter page comes out as 612 x 792 points and an A4 page as 595 x 842.
QPageSize PaperOf(const CScorePage& page)
{
    return QPageSize(QSizeF(page.GetWidth() / kUnitsPerInch, page.GetHeight() / kUnitsPerInch), QPageSize::Inch,
                     QString(), QPageSize::FuzzyMatch);
}

}  // namespace

bool MusicFontReadyForPrinting()
{
    if (CMusicFont::Instance().IsLoaded())
        return true;
    QString text = QString::fromStdString(platform::LoadString(kNoMusicFontToPrint));
    text.replace(QStringLiteral("%1"), CMusicFont::Instance().GetError());
    platform::MessageBox(text.toStdString(), platform::Buttons::Ok, platform::Icon::Error);
    return false;
}

bool PrintScorePages(CScore& score, QPrinter& printer, int from, int to)
{
    if (!CMusicFont::Instance().IsLoaded())
        return false;
    const std::vector<CScorePage*> pages = score.GetAllPages();
    from = std::max(from, 1);
    to = std::min(to, static_cast<int>(pages.size()));
    if (from > to)
        return false;
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    printer.setPageSize(PaperOf(*pages[static_cast<std::size_t>(from - 1)]));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The print painter on the score's text styles at the printer's scale, every page placed at the canvas origin.
    CScorePainter printPainter(&score.GetTextStyles());
    printPainter.SetTextStyles(score.GetDocumentSettings());
    printPainter.SetZoom(CScorePainter::PrinterZoom(printer.logicalDpiX(), printer.logicalDpiY()));
    printPainter.ResetLayout(4);
    score.RegisterPagesWithPainter(printPainter);
    CQPainterDevice device(painter);
    const IPropertiesOwner* settings = score.GetDocumentSettings();
    bool printed = true;
    for (int number = from; number <= to; ++number) {
        CScorePage& page = *pages[static_cast<std::size_t>(number - 1)];
        if (number > from) {
            printer.setPageSize(PaperOf(page));
            if (!printer.newPage()) {
                printed = false;
                break;
            }
        }
        printPainter.BeginPaint(&device, true);
        printPainter.SetRehearsalLetters(settings &&
                                         settings->GetOptionInt(CScoreEditor::kRehearsalLettersOption) == 1);
        page.Draw(printPainter, nullptr, nullptr);
        printPainter.EndPaint();
    }
    painter.end();
    return printed && printer.printerState() != QPrinter::Error;
}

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
