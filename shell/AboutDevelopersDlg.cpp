/*
 * Pages through a fixed array of credit texts in one read-only text box. The constructor builds
 * the widgets and calls ShowNextPage, which moves m_page from 0 to 1; from then on the Next button
 * arrives in accept, which either turns the page or, on the last one, closes the dialog. m_page is
 * the state behind all of this and only ShowNextPage changes it. An event filter on the text box
 * adds a side path that swaps the visible text for its encoded form and copies it.
 */
#include "shell/AboutDevelopersDlg.h"

#include <array>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Strings.h"
#include "shell/LinkStatic.h"
#include "shell/ProductName.h"
#include "shell/ShellArtwork.h"

namespace {

constexpr unsigned kDevelopersCaption = 246;  // "Developers"
constexpr unsigned kMusicCaption = 247;       // "Music"
constexpr unsigned kOkText = 24604;           // "OK"
constexpr char16_t kStoredKey = 0x5A;

// Entry 0 is page 1. The array size is tied to kPageCount, and ShowNextPage tests pages 2 and 3 by
// number, so inserting or moving a text means adjusting both.
constexpr std::array<const char*, CAboutDevelopersDlg::kPageCount> kPages = {
    "Parlivento\n\nPrinted music made editable: pages scanned or imaged are read by optical music recognition into "
    "a score that can be corrected, laid out, printed, played and exchanged with other music software.",
    "Built on free software:\n\nQt 6 (windows, drawing, printing)\nlibtiff (page images)\nPoppler and Ghostscript "
    "(PDF pages)\nSANE (scanners)\nFluidSynth with the TimGM6mb sound font (playback)\nRtMidi and ALSA (MIDI "
    "devices)\nGoogle Test and Google Benchmark (tests and figures)",
    "Recognition\n\nPage images, staves and barlines, symbols and measures: the Parlivento developers.",
    "Notation\n\nThe score, its editor, layout and printing: the Parlivento developers.",
    "MIDI and exchange\n\nPlayback, recording, MIDI files, MusicXML and NIFF: the Parlivento developers.",
    "Music\n\nThe music in the tests and the examples is in the public domain or comes with its licence in the "
    "folder that holds it.",
};

}  // namespace

CAboutDevelopersDlg::CAboutDevelopersDlg(QWidget* parent)
    : QDialog(parent), m_text(new QPlainTextEdit(this)), m_next(new QPushButton(QStringLiteral("Next"), this)),
      m_link(new CLinkStatic(QStringLiteral("https://www.qt.io/"), this))
{
    setProperty("dialogId", kDialogId);
    setWindowTitle(QStringLiteral("Publisher"));
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(AboutPicture().scaledToWidth(240, Qt::SmoothTransformation));
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    m_text->setProperty("ctrlId", kTextId);
    m_text->setReadOnly(true);
    m_text->setMinimumSize(360, 180);
    QPalette white = m_text->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    m_text->setPalette(white);
    // QPlainTextEdit receives its mouse events through the viewport, so a filter on the edit
    // itself would not see the double-click.
    m_text->viewport()->installEventFilter(this);
    layout->addWidget(m_text);
    m_link->setProperty("ctrlId", kLinkId);
    m_link->hide();
    layout->addWidget(m_link);
    auto* buttons = new QDialogButtonBox(this);
    m_next->setProperty("ctrlId", 1);
    m_next->setDefault(true);
    buttons->addButton(m_next, QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setProperty("ctrlId", 2);
    // Next has the accept role, so it lands in the override of accept and need not close the
    // dialog. Cancel goes to the inherited reject and closes from any page.
    connect(buttons, &QDialogButtonBox::accepted, this, &CAboutDevelopersDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAboutDevelopersDlg::reject);
    layout->addWidget(buttons);
    ShowNextPage();
}

QString CAboutDevelopersDlg::PageText(int page)
{
    // Page numbers start at 1 and the array at 0; a number outside 1 to 6 gives an empty string
    // instead of an index out of bounds.
    if (page < 1 || page > kPageCount)
        return {};
    return QString::fromUtf8(kPages[static_cast<std::size_t>(page - 1)]);
}

QString CAboutDevelopersDlg::StoredForm(const QString& text)
{
    QString stored;
    for (QChar c : text) {
        const char16_t code = c.unicode();
        // Codes below 32 skip the key, so line breaks reach the escapes below unchanged. The
        // escapes look at the combined character: 'a' (0x61) becomes 0x3B, a plain ';', while 'W'
        // (0x57) becomes 0x0D and is written as backslash and r.
        const QChar combined = code >= 32 ? QChar(static_cast<char16_t>(code ^ kStoredKey)) : c;
        if (combined == QLatin1Char('\\'))
            stored += QStringLiteral("\\\\");
        else if (combined == QLatin1Char('\r'))
            stored += QStringLiteral("\\r");
        else if (combined == QLatin1Char('\n'))
            stored += QStringLiteral("\\n");
        else
            stored += combined;
    }
    return stored;
}

void CAboutDevelopersDlg::ShowStoredForm()
{
    const QString stored = StoredForm(m_text->toPlainText());
    m_text->setPlainText(stored);
    m_text->selectAll();
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(stored);
}

void CAboutDevelopersDlg::ShowNextPage()
{
    // There is no upper check here: accept calls this only while m_page is below kPageCount.
    ++m_page;
    m_text->setPlainText(PageText(m_page));
    // The page of the free software it stands on links to the toolkit's home.
    m_link->setVisible(m_page == 2);
    // The caption stays until it is set again, so pages 4 and 5 keep the one from page 3.
    if (m_page == 3)
        setWindowTitle(QString::fromStdString(platform::LoadString(kDevelopersCaption)));
    if (m_page == kPageCount) {
        setWindowTitle(QString::fromStdString(platform::LoadString(kMusicCaption)));
        m_next->setText(QString::fromStdString(platform::LoadString(kOkText)));
    }
}

void CAboutDevelopersDlg::accept()
{
    // From page 5 this still turns to page 6; only the next accept closes.
    if (m_page >= kPageCount) {
        QDialog::accept();
        return;
    }
    ShowNextPage();
}

bool CAboutDevelopersDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested before the cast, which is valid only for mouse events. Returning
    // true keeps the event from the text box, whose own double-click handling would replace the
    // selection just made.
    if (watched == m_text->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier)) {
        ShowStoredForm();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
