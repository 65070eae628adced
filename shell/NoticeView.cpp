/*
 * Shows a document title in bold above a centred notice, both escaped so that markup characters in
 * them appear as plain text.
 */
#include "shell/NoticeView.h"

CNoticeView::CNoticeView(const QString& documentTitle, const QString& notice, QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMargin(24);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setText(QStringLiteral("<p><b>%1</b></p><p>%2</p>").arg(documentTitle.toHtmlEscaped(), notice.toHtmlEscaped()));
}
