#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// The tempo dialog's live preview: the metronome mark (beat note with its dots, " = " and the tempo) drawn with the
// score's own painter at twelve pixels per staff space, so it looks as the mark will in the score.
class CTempoCtrl : public QWidget {
public:
    explicit CTempoCtrl(QWidget* parent = nullptr);

    void SetMark(int beatValue, int dots, int tempo, const QColor& colour);
    int GetBeatValue() const { return m_beatValue; }
    int GetDots() const { return m_dots; }
    int GetTempo() const { return m_tempo; }

    // The picture of the mark in a rectangle of `size` (the window's colour behind it).
    QImage Render(QSize size) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_beatValue = 4;
    int m_dots = 0;
    int m_tempo = 120;
    QColor m_colour;
};
