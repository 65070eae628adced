#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Document;
}
class CChildFrame;

// A document template: it makes the documents of one kind, opens files into them, owns them while they are
// open, and makes their child frames. Its document string (string-table entry of the resource id) holds, split
// at "\n": window title, document name, new-file name, filter name, filter extensions (several separated by
// ";"), file-type id and file-type name. A template accepts every extension of its list and finds an open
// document by its path.
class CMultiExtDocTemplate {
public:
    // The confidences of MatchDocType.
    enum Confidence { kNoMatch = 0, kForeign = 3, kNative = 4, kAlreadyOpen = 5 };

    using DocumentFactory = std::function<std::unique_ptr<platform::Document>()>;
    // Makes a frame with its view for a document of this template (the frame is not shown yet).
    using FrameFactory = std::function<CChildFrame*(CMultiExtDocTemplate&, platform::Document&)>;
    // Puts a new frame into the main frame and shows it.
    using FrameHost = std::function<void(CChildFrame*)>;

    CMultiExtDocTemplate(unsigned resourceId, DocumentFactory createDocument, FrameFactory createFrame);
    virtual ~CMultiExtDocTemplate();
    CMultiExtDocTemplate(const CMultiExtDocTemplate&) = delete;
    CMultiExtDocTemplate& operator=(const CMultiExtDocTemplate&) = delete;

    unsigned GetResourceId() const { return m_resourceId; }
    // Field `index` (0-6) of the document string; empty when it is missing.
    std::string GetDocString(int index) const;

    // How well this template opens `path`: kAlreadyOpen with that document when a document of this template has
    // the same file open (paths compared canonically and exactly), kNative when the extension is one of the
    // template's, else kForeign.
    Confidence MatchDocType(const std::string& path, platform::Document*& document) const;

    // Opens `path` into a new document, or makes a new document without a path when `path` is empty; answers
    // the document, or null when its new or open step failed (the document is then deleted). With `makeVisible`
    // a frame with its view is made and handed to the frame host.
    platform::Document* OpenDocumentFile(const std::string& path, bool makeVisible = true);

    // Another frame for an open document; the frames of a document with several frames are numbered 1, 2, ...
    CChildFrame* CreateNewFrame(platform::Document& document);
    void SetFrameHost(FrameHost host) { m_frameHost = std::move(host); }

    const std::vector<std::unique_ptr<platform::Document>>& GetDocuments() const { return m_documents; }
    std::vector<CChildFrame*> GetFrames(const platform::Document& document) const;
    // Closes the document without saving: its close step runs, its frames close, and it is deleted.
    void CloseDocument(platform::Document& document);
    // Closes every document of this template.
    void CloseAllDocuments();

    // Called by a frame that closes; the last frame of a document closes the document.
    void OnFrameClosing(CChildFrame* frame);
    // Called by a frame's destructor.
    void OnFrameDestroyed(CChildFrame* frame);

private:
    void UpdateFrameCounts(const platform::Document& document);

    unsigned m_resourceId;
    DocumentFactory m_createDocument;
    FrameFactory m_createFrame;
    FrameHost m_frameHost;
    std::vector<std::unique_ptr<platform::Document>> m_documents;
    std::vector<CChildFrame*> m_frames;  // not owned: the frames of this template's documents
};

// The template of score documents; it differs from the others only by its class, so that code can tell it.
class CParliventoMultiDocTemplate final : public CMultiExtDocTemplate {
public:
    using CMultiExtDocTemplate::CMultiExtDocTemplate;
};

// The canonical form of a path for comparisons: the absolute path with symbolic links resolved when the file
// exists, else the cleaned absolute path.
std::string CanonicalPath(const std::string& path);
