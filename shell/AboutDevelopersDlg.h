#pragma once

#include <QDialog>
#include <QString>

class CLinkStatic;
class QPlainTextEdit;
class QPushButton;

// "Publisher": the credits behind the About box's picture, six pages shown one at a time. Next turns the page; the
// third page names the developers in the caption, the sixth the music, where Next becomes OK and closes. A
// double-click on the text with Shift held turns it into its stored form (see StoredForm), selected and copied,
// for whoever edits the credits.
class CAboutDevelopersDlg final : public QDialog {
public:
    static constexpr int kDialogId = 199;
    static constexpr int kTextId = 1152;
    static constexpr int kLinkId = 1153;  // the toolkit's home, shown with the page of the free software
    static constexpr int kPageCount = 6;

    explicit CAboutDevelopersDlg(QWidget* parent = nullptr);

    int GetPage() const { return m_page; }
    // The text of page `page` (1 to kPageCount).
    static QString PageText(int page);
    // The stored form of a credit text: every character from the space up combined with a one-byte key by
    // exclusive or, then backslash, carriage return and line feed written as the escapes "\\", "\r" and "\n".
    static QString StoredForm(const QString& text);
    // Shift+double-click on the text: it becomes its stored form, selected and on the clipboard.
    void ShowStoredForm();

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowNextPage();

    int m_page = 0;
    QPlainTextEdit* m_text;  // owned (Qt child)
    QPushButton* m_next;     // owned (Qt child)
    CLinkStatic* m_link;     // owned (Qt child)
};
