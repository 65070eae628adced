#pragma once

#include <QLabel>
#include <QString>

// A hyperlink in a dialog: its text underlined in pure blue, a pointing hand over it. A press and a release inside
// it open the link through the desktop (the program says so when the desktop cannot); without a link of its own it
// opens its text, as an e-mail address when the text holds an "@" after its first character.
class CLinkStatic : public QLabel {
public:
    explicit CLinkStatic(const QString& text, QWidget* parent = nullptr);

    void SetLink(const QString& link) { m_link = link; }
    // What a click opens.
    QString GetTarget() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_link;
    bool m_pressed = false;
};
