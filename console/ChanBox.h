#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

// The coloured channel indicator of a console track row: a box of the channel's colour showing the channel number
// (one-based, two places) in white or black, whichever reads on the colour. A click is handed to the owner with
// the box's id.
class CChanBox : public QWidget {
public:
    using TClickSink = std::function<void(int id)>;

    explicit CChanBox(QWidget* parent = nullptr);

    // Places the box at `rect` in `parent` under the id, in the colour, showing the channel.
    bool Create(int channel, const QColor& colour, const QRect& rect, QWidget* parent, int id);
    void SetColor(const QColor& colour);
    // A negative channel shows nothing.
    void SetChannel(int channel);
    void SetClickSink(TClickSink sink) { m_sink = std::move(sink); }

    QColor GetColor() const { return m_colour; }
    QColor GetTextColor() const { return m_textColour; }
    QString GetText() const;
    int GetChannel() const { return m_channel; }

    // White text on a colour whose R + 2 G + B is at most 384, black text on a lighter one.
    static QColor TextColorFor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_colour = Qt::black;
    QColor m_textColour = Qt::white;
    int m_channel = -1;
    TClickSink m_sink;
};
