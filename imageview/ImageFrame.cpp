/*
 * Puts an image view into a child frame: Make returns null for a document that is not a CImageDoc,
 * and the constructor runs the view's first OnUpdate itself.
 */
#include "imageview/ImageFrame.h"

#include "imageview/ImageDoc.h"
#include "imageview/ImageView.h"

CImageFrame::CImageFrame(CMultiExtDocTemplate& docTemplate, CImageDoc& document, QWidget* parent)
    : CChildFrame(docTemplate, document, kViewKind, parent), m_view(new CImageView(&document))
{
    setWidget(m_view);
    m_view->OnUpdate();
}

CChildFrame* CImageFrame::Make(CMultiExtDocTemplate& docTemplate, platform::Document& document)
{
    auto* image = dynamic_cast<CImageDoc*>(&document);
    if (image == nullptr)
        return nullptr;
    return new CImageFrame(docTemplate, *image);
}
