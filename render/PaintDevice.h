#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QString>

// A colour as the stored settings hold it: red in the low byte, then green, then blue.
using COLORREF = std::uint32_t;

// Builds a COLORREF from its three components.
constexpr COLORREF MakeColorRef(int red, int green, int blue)
{
    return static_cast<COLORREF>(red & 0xFF) | (static_cast<COLORREF>(green & 0xFF) << 8) |
           (static_cast<COLORREF>(blue & 0xFF) << 16);
}

// Pen styles of the drawing stacks (the values the stored forms use).
enum EPenStyle : std::int32_t { kPenSolid = 0, kPenDash = 1, kPenDot = 2, kPenNull = 5 };

// Raster (mix) modes: copy is the ordinary one; exclusive-or draws a figure that a second drawing removes.
enum ERasterMode : std::int32_t { kRopXorPen = 7, kRopCopyPen = 13 };

// A pen: its colour, width in device units (0 = the thinnest line the device draws) and style.
struct TPen {
    COLORREF colour = 0;
    std::int32_t width = 0;
    std::int32_t style = kPenSolid;
    bool operator==(const TPen&) const = default;
};

// A solid brush; `null` brushes fill nothing.
struct TBrush {
    COLORREF colour = 0xFFFFFF;
    bool null = false;
    bool operator==(const TBrush&) const = default;
};

// Where the painter draws: one interface over screens, printers, PDF files and images (QPainterDevice) and a
// recording device for tests. The device keeps the selected pen, brush, text colour and raster mode like a
// drawing context; the score painter's stacks push and pop them. Coordinates are device units. Text is written
// with its baseline at y and its left edge at x: the painter does the alignment, so every device places text
// alike.
class IPaintDevice {
public:
    virtual ~IPaintDevice() = default;

    virtual TPen GetPen() const = 0;
    virtual void SetPen(const TPen& pen) = 0;
    virtual TBrush GetBrush() const = 0;
    virtual void SetBrush(const TBrush& brush) = 0;
    virtual COLORREF GetTextColor() const = 0;
    virtual void SetTextColor(COLORREF colour) = 0;
    virtual std::int32_t GetRasterMode() const = 0;
    virtual void SetRasterMode(std::int32_t mode) = 0;

    // The rectangle from (left, top) to (right, bottom), the right and bottom edges excluded: filled with the
    // brush and outlined with the pen.
    virtual void DrawRectangle(int left, int top, int right, int bottom) = 0;
    virtual void DrawLine(QPoint from, QPoint to) = 0;
    // Connected lines through the points (closed when the last point equals the first) in the pen.
    virtual void DrawPolyline(const QPolygon& points) = 0;
    // A polygon filled with the brush and outlined with the pen.
    virtual void DrawPolygon(const QPolygon& points) = 0;
    // The ellipse inside the box from (left, top) to (right, bottom), right and bottom excluded: filled with the
    // brush and outlined with the pen.
    virtual void DrawEllipse(int left, int top, int right, int bottom) = 0;
    // Cubic Bezier curves in the pen: the first point, then three points (two controls and the end) per curve.
    virtual void DrawBezier(const QPolygon& points) = 0;
    // Text in the text colour, baseline at y, left edge at x.
    virtual void DrawText(int x, int y, const QFont& font, const QString& text) = 0;
    // The same turned by `degrees` counter-clockwise about (x, y): with 90 the baseline runs upward.
    virtual void DrawRotatedText(int x, int y, const QFont& font, const QString& text, int degrees) = 0;
    // Part (sourceX, sourceY, width, height) of the image at (x, y), leaving out pixels of the transparent colour.
    virtual void DrawImage(int x, int y, const QImage& image, int sourceX, int sourceY, int width, int height,
                           COLORREF transparent) = 0;
    // Restricts drawing to the region until ClearClip.
    virtual void SetClip(const QRegion& region) = 0;
    virtual void ClearClip() = 0;
    // Inverts the region through a grey pattern (the overlay of a drag frame).
    virtual void InvertRegion(const QRegion& region) = 0;

    // The advance width of the text in the font, device units.
    virtual double TextAdvance(const QFont& font, const QString& text) const;
    // The ascent and descent of the font, device units.
    virtual double FontAscent(const QFont& font) const;
    virtual double FontDescent(const QFont& font) const;
    // The black box of the text as written at (0, 0): y downward, the baseline at 0.
    virtual QRectF TextBox(const QFont& font, const QString& text) const;
};

// The selected pen, brush, text colour and raster mode that every device keeps alike.
class CPaintDeviceState : public IPaintDevice {
public:
    TPen GetPen() const override { return m_pen; }
    void SetPen(const TPen& pen) override { m_pen = pen; }
    TBrush GetBrush() const override { return m_brush; }
    void SetBrush(const TBrush& brush) override { m_brush = brush; }
    COLORREF GetTextColor() const override { return m_textColour; }
    void SetTextColor(COLORREF colour) override { m_textColour = colour; }
    std::int32_t GetRasterMode() const override { return m_rasterMode; }
    void SetRasterMode(std::int32_t mode) override { m_rasterMode = mode; }

protected:
    TPen m_pen;
    TBrush m_brush;
    COLORREF m_textColour = 0;
    std::int32_t m_rasterMode = kRopCopyPen;
};
