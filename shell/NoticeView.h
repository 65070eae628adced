#pragma once

#include <QLabel>

// A view that shows a notice in place of a document's contents: the pane of a document kind whose own view the
// program does not have yet. It says so, with the document's name, and offers nothing else.
class CNoticeView final : public QLabel {
    Q_OBJECT
public:
    CNoticeView(const QString& documentTitle, const QString& notice, QWidget* parent = nullptr);
};
