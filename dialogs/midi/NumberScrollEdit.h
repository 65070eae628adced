#pragma once

#include <QObject>

class QLineEdit;
class QScrollBar;
class QString;

// Whether a text typed into a number edit of the MIDI dialogs may stand: digits only and not only zeros; the empty
// text passes while typing.
bool IsAcceptableNumberText(const QString& text);

// A whole number typed into an edit or moved with a horizontal scroll bar beside it (the tempo of the MIDI
// settings dialogs, the percentages of the velocity and duration dialog). While typing, a change that leaves
// anything but digits, or only zeros, is taken back with the error beep and the text selected; an empty text
// passes for the moment. Leaving the edit takes its leading digits as the value. A value below 1 becomes 1, one
// outside the bar's range widens the range. The bar moves by 1 a line and 10 a page. Both controls belong to the
// dialog that lays them out; this object only watches them.
class CNumberScrollEdit : public QObject {
public:
    CNumberScrollEdit(QLineEdit* edit, QScrollBar* scroll, int low, int high, int value, QObject* parent);

    int GetValue() const { return m_value; }
    // Takes the edit's text as leaving it does; false (the value kept, the beep sounded) when it is refused.
    bool Take();
    void SetValue(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnChanged();
    void OnAction(int action);
    void Show();

    QLineEdit* m_edit;     // not owned
    QScrollBar* m_scroll;  // not owned
    int m_value;
    QString m_accepted;
    bool m_showing = false;
};
