#pragma once

#include "shell/ChildFrame.h"
#include "shell/EMFSplitter.h"

// The child frame of a score document: its views live in a splitter of at most two rows (CEMFSplitter). While
// there are two rows, resizing keeps them at equal heights. The first score frame opens maximised.
class CEMFFrame final : public CChildFrame {
    Q_OBJECT
public:
    CEMFFrame(CMultiExtDocTemplate& docTemplate, platform::Document& document, CEMFSplitter::ViewFactory createView,
              QWidget* parent = nullptr);

    CEMFSplitter& GetSplitter() const { return *m_splitter; }
    QWidget* GetActiveView() const override { return m_splitter->GetActivePane(); }

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void EndViewEditing() override;

private:
    static constexpr int kMinuteMs = 60000;

    void KeepRowsEqual();

    CEMFSplitter* m_splitter;  // owned as the frame's widget
};
