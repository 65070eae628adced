#pragma once

#include <QMdiSubWindow>

#include "platform/CommandTarget.h"

class CMultiExtDocTemplate;
namespace platform {
class Document;
}

// The child frame of a document inside the main frame: the frame of MIDI documents and the base of the score
// frame (CEMFFrame). It shows one view of its document, titled by the document's title, ":" and the frame's
// window number when the document has several frames, and a suffix that other code may set. The main frame's
// MDI area owns the frame; the frame points to its document and template (neither owned).
class CChildFrame : public QMdiSubWindow, public platform::CommandTarget {
    Q_OBJECT
public:
    // `viewKind`: 1 score, 2 MIDI, 4 image (as the application's view-kind masks).
    CChildFrame(CMultiExtDocTemplate& docTemplate, platform::Document& document, int viewKind,
                QWidget* parent = nullptr);
    ~CChildFrame() override;

    platform::Document* GetDocument() const { return m_document; }
    CMultiExtDocTemplate* GetTemplate() const { return m_template; }
    int GetViewKind() const { return m_viewKind; }
    // The view that has the focus in this frame (the frame's only view here).
    virtual QWidget* GetActiveView() const { return widget(); }

    int GetWindowNumber() const { return m_windowNumber; }
    void SetWindowNumber(int number);
    const QString& GetTitleSuffix() const { return m_titleSuffix; }
    void SetTitleSuffix(const QString& suffix);
    // Sets the window title from the document (see the class comment) when `addToTitle`; longer titles are cut
    // at 515 characters before the number and suffix are appended, which are left out when they would not fit.
    void OnUpdateFrameTitle(bool addToTitle = true);

    // The template calls this when it deletes the document, so the frame closes without touching it.
    void ForgetDocument() { m_document = nullptr; }
    // The template calls this when it is deleted before its frames.
    void ForgetTemplate()
    {
        m_document = nullptr;
        m_template = nullptr;
    }

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Called when the frame is about to close, while its document still exists and before the save question:
    // views write back what is being typed into them.
    virtual void EndViewEditing() {}

private:
    CMultiExtDocTemplate* m_template;  // not owned
    platform::Document* m_document;    // not owned; null once the document is gone
    int m_viewKind;
    int m_windowNumber = 0;
    QString m_titleSuffix;
};
