/*
 * Keeps the open documents of one kind and the frames that show them. OpenDocumentFile makes a
 * document, stores it in m_documents and has CreateNewFrame add a frame to m_frames, and closing
 * runs the other way, from the last frame or from CloseDocument. The template owns the documents
 * but not the frames, so the frames report their closing and destruction to it. Closing from
 * either side calls back into the template, so links are cut before anything is closed.
 */
#include "shell/MultiExtDocTemplate.h"

#include <algorithm>

#include <QFileInfo>
#include <QString>

#include "platform/Document.h"
#include "platform/Strings.h"
#include "shell/ChildFrame.h"
#include "shell/ShellLog.h"

std::string CanonicalPath(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    // Empty when the file does not exist; the absolute path then stands in, with symbolic links
    // left unresolved.
    const QString canonical = info.canonicalFilePath();
    return (canonical.isEmpty() ? QFileInfo(info.absoluteFilePath()).filePath() : canonical).toStdString();
}

CMultiExtDocTemplate::CMultiExtDocTemplate(unsigned resourceId, DocumentFactory createDocument,
                                           FrameFactory createFrame)
    : m_resourceId(resourceId), m_createDocument(std::move(createDocument)), m_createFrame(std::move(createFrame))
{
}

CMultiExtDocTemplate::~CMultiExtDocTemplate()
{
    // Frames may outlive the template, so each is told to drop it. Documents still open are then
    // deleted with m_documents, without their close step; CloseAllDocuments runs that step.
    for (CChildFrame* frame : m_frames)
        frame->ForgetTemplate();
    m_frames.clear();
}

std::string CMultiExtDocTemplate::GetDocString(int index) const
{
    const std::string text = platform::LoadString(m_resourceId);
    std::size_t start = 0;
    // Skips `index` line breaks. With "A\nB\nC", index 1 gives "B", index 2 gives "C" up to the
    // end of the text, and index 3 gives an empty string.
    for (int field = 0; field < index; ++field) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return {};
        start = end + 1;
    }
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

CMultiExtDocTemplate::Confidence CMultiExtDocTemplate::MatchDocType(const std::string& path,
                                                                      platform::Document*& document) const
{
    document = nullptr;
    const std::string canonical = CanonicalPath(path);
    for (const auto& open : m_documents) {
        // New documents that were never given a path are skipped.
        if (!open->GetPathName().empty() && CanonicalPath(open->GetPathName()) == canonical) {
            document = open.get();
            return kAlreadyOpen;
        }
    }
    const QString fileName = QFileInfo(QString::fromStdString(path)).fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return kForeign;
    // The extension keeps its dot, so the filters must have one too: "a.b.mid" gives ".mid" and
    // matches the filter ".mid" in either case.
    const QString extension = fileName.mid(dot);
    const QString filters = QString::fromStdString(GetDocString(4));
    for (const QString& filter : filters.split(u';', Qt::SkipEmptyParts))
        if (filter.compare(extension, Qt::CaseInsensitive) == 0)
            return kNative;
    return kForeign;
}

platform::Document* CMultiExtDocTemplate::OpenDocumentFile(const std::string& path, bool makeVisible)
{
    if (!m_createDocument)
        return nullptr;
    std::unique_ptr<platform::Document> document = m_createDocument();
    if (!document)
        return nullptr;
    if (path.empty()) {
        document->SetTitle(GetDocString(2));
        if (!document->OnNewDocument())
            return nullptr;
    } else {
        if (!document->OnOpenDocument(path))
            return nullptr;
        // Set only after opening succeeded. Nothing here looks for a document already open under
        // this path; MatchDocType answers that.
        document->SetPathName(CanonicalPath(path));
        qCInfo(lcShell).noquote() << "open:" << QString::fromStdString(document->GetPathName());
    }
    platform::Document* opened = document.get();
    m_documents.push_back(std::move(document));
    if (makeVisible)
        CreateNewFrame(*opened);
    return opened;
}

CChildFrame* CMultiExtDocTemplate::CreateNewFrame(platform::Document& document)
{
    if (!m_createFrame)
        return nullptr;
    CChildFrame* frame = m_createFrame(*this, document);
    if (frame == nullptr)
        return nullptr;
    // Must come before UpdateFrameCounts, which finds the frames through this list.
    m_frames.push_back(frame);
    UpdateFrameCounts(document);
    if (m_frameHost)
        m_frameHost(frame);
    return frame;
}

std::vector<CChildFrame*> CMultiExtDocTemplate::GetFrames(const platform::Document& document) const
{
    // A copy, so that callers can close frames while m_frames changes.
    std::vector<CChildFrame*> frames;
    for (CChildFrame* frame : m_frames)
        if (frame->GetDocument() == &document)
            frames.push_back(frame);
    return frames;
}

void CMultiExtDocTemplate::CloseDocument(platform::Document& document)
{
    const auto found = std::find_if(m_documents.begin(), m_documents.end(),
                                    [&](const auto& open) { return open.get() == &document; });
    if (found == m_documents.end())
        return;
    // Taken out of the list first, so a nested call for the same document finds nothing and
    // returns. The local pointer keeps the document alive until its close step has run.
    std::unique_ptr<platform::Document> closing = std::move(*found);
    m_documents.erase(found);
    for (CChildFrame* frame : GetFrames(document)) {
        // Done before close(), so that OnFrameClosing finds no document and does not start closing
        // it again.
        frame->ForgetDocument();
        frame->close();
    }
    closing->OnCloseDocument();
}

void CMultiExtDocTemplate::CloseAllDocuments()
{
    while (!m_documents.empty())
        CloseDocument(*m_documents.back());
}

void CMultiExtDocTemplate::OnFrameClosing(CChildFrame* frame)
{
    platform::Document* document = frame->GetDocument();
    if (document == nullptr)
        return;
    // Must come before the count, so that this frame is no longer among the document's frames
    // although it stays in m_frames until it is destroyed.
    frame->ForgetDocument();
    if (GetFrames(*document).empty())
        CloseDocument(*document);
    else
        UpdateFrameCounts(*document);
}

void CMultiExtDocTemplate::OnFrameDestroyed(CChildFrame* frame)
{
    std::erase(m_frames, frame);
}

void CMultiExtDocTemplate::UpdateFrameCounts(const platform::Document& document)
{
    const std::vector<CChildFrame*> frames = GetFrames(document);
    int number = 1;
    // A single frame gets 0, meaning no number; three frames get 1, 2 and 3, and closing the
    // second renumbers the rest 1 and 2.
    for (CChildFrame* frame : frames)
        frame->SetWindowNumber(frames.size() > 1 ? number++ : 0);
}
