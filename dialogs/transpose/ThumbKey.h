#pragma once

#include <QWidget>

// The Transpose dialog's picture of a staff with a clef and a key signature, in the music font: the one the type
// changes is drawn in the text colour, the other in grey; a pitch change shows an empty face.
class CThumbKey : public QWidget {
public:
    explicit CThumbKey(QWidget* parent = nullptr);

    void SetContent(int type, int clef, int key);
    int GetClef() const { return m_clef; }
    int GetKey() const { return m_key; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_type = 1;
    int m_clef = 1;
    int m_key = 0;
};
