#pragma once

#include "shell/ChildFrame.h"

class CImageDoc;
class CImageView;

// The child frame of a page-image document: one image view (view kind 4), made by the page-image template.
class CImageFrame final : public CChildFrame {
    Q_OBJECT
public:
    static constexpr int kViewKind = 4;

    CImageFrame(CMultiExtDocTemplate& docTemplate, CImageDoc& document, QWidget* parent = nullptr);

    CImageView* GetImageView() const { return m_view; }

    // The template's frame factory: a frame with a view of the document, which shows its first page.
    static CChildFrame* Make(CMultiExtDocTemplate& docTemplate, platform::Document& document);

private:
    CImageView* m_view;  // owned by the frame (its widget)
};
