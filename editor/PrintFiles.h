#pragma once

#include <functional>

#include <QString>

class CScore;
class QPrinter;
class QWidget;

// The steps that the views' printing shares: the print dialog on the run's printer and a PDF file written
// through a temporary file beside it.

// Runs the print dialog for pages 1 to `count` on the main frame's printer (or on a printer of its own when
// there is no main frame) and, when accepted, calls `print` with the printer and the chosen page range. False
// when there is nothing to print or the dialog was cancelled.
bool RunPrintDialog(QWidget* parent, int count, const std::function<void(QPrinter&, int from, int to)>& print);

// Writes the PDF file `path`: `write` prints into the temporary file it is given (made with the user's normal
// mode beside the target) and answers whether it did; the file then takes the target's name. A failure leaves a
// former file as it was, removes the temporary file and is said with the file's name.
bool WritePdfFile(const QString& path, const std::function<bool(const QString& temporary)>& write);

// Prints pages `from` to `to` of the score (numbered from 1 over all its parts, clamped to the pages there are)
// on the printer, one page per sheet of the page's own paper, at the printer's resolution: the score's pages are
// registered with a print painter of their own for the time, so the caller lays them out for its own painter
// again afterwards. False when there is nothing to print or the printer fails.
// Prints nothing without the music font, which would leave the pages without notes and clefs.
bool PrintScorePages(CScore& score, QPrinter& printer, int from, int to);

// True when the music font is loaded; otherwise says that nothing is printed and why (the font file that failed)
// in a message, and answers false.
bool MusicFontReadyForPrinting();
