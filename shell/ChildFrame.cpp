/*
 * Ties an MDI child window to its document and template, from its title to its closing. The close
 * command goes through close() and so through closeEvent, where the last frame may ask about
 * saving; after an accepted close the template hears from OnFrameClosing first and from the
 * destructor later. Either pointer may turn null before the frame goes, hence the tests before
 * they are used.
 */
#include "shell/ChildFrame.h"

#include <QCloseEvent>

#include "platform/Document.h"
#include "shell/CommandPictures.h"
#include "shell/MultiExtDocTemplate.h"

namespace {

constexpr int kTitleBuffer = 516;  // the title, its number and its suffix stay below this many characters
constexpr unsigned kCloseCommand = 57602;
constexpr unsigned kNewWindowCommand = 57648;

}  // namespace

CChildFrame::CChildFrame(CMultiExtDocTemplate& docTemplate, platform::Document& document, int viewKind,
                         QWidget* parent)
    : QMdiSubWindow(parent), m_template(&docTemplate), m_document(&document), m_viewKind(viewKind)
{
    // Without this a closed frame would only be hidden, and the destructor would not report to the
    // template.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(DocumentIcon());
}

CChildFrame::~CChildFrame()
{
    if (m_template)
        m_template->OnFrameDestroyed(this);
}

void CChildFrame::SetWindowNumber(int number)
{
    m_windowNumber = number;
    OnUpdateFrameTitle();
}

void CChildFrame::SetTitleSuffix(const QString& suffix)
{
    m_titleSuffix = suffix;
    OnUpdateFrameTitle();
}

void CChildFrame::OnUpdateFrameTitle(bool addToTitle)
{
    if (!addToTitle)
        return;
    QString title = m_document ? QString::fromStdString(m_document->GetTitle()) : windowTitle();
    title.truncate(kTitleBuffer - 1);
    if (m_windowNumber > 0) {
        const QString number = QStringLiteral(":%1").arg(m_windowNumber);
        // A title of 513 characters still takes ":2" (515 < 516), while one of 514 goes without
        // its number.
        if (title.size() + number.size() < kTitleBuffer)
            title += number;
    }
    if (title.size() + m_titleSuffix.size() < kTitleBuffer)
        title += m_titleSuffix;
    if (title != windowTitle())
        setWindowTitle(title);
}

bool CChildFrame::OnCommand(unsigned id)
{
    if (id == kCloseCommand) {
        close();
        return true;
    }
    if (id == kNewWindowCommand && m_document && m_template) {
        m_template->CreateNewFrame(*m_document);
        return true;
    }
    return false;
}

bool CChildFrame::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    if (id == kCloseCommand || id == kNewWindowCommand) {
        ui.enabled = m_document != nullptr;
        return true;
    }
    return false;
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // Text still being typed has to reach the document before SaveModified looks at it.
    EndViewEditing();
    // The last frame of a modified document asks whether to save it; a cancel keeps the frame open.
    if (m_template && m_document && m_template->GetFrames(*m_document).size() == 1 && !m_document->SaveModified()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    // The base class may still refuse the close, so the template is told only when the event stays
    // accepted.
    if (event->isAccepted() && m_template && m_document)
        m_template->OnFrameClosing(this);
}
