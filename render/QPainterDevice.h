#pragma once

#include <array>

#include "render/PaintDevice.h"

class QPainter;

// The paint device over a QPainter, whatever it paints on: a widget, a QImage, a QPrinter or a PDF writer. The
// QPainter is not owned and must stay active while the device is used; the device keeps its own pen, brush,
// text colour and raster mode and hands them to the QPainter as each call needs them. Texts are shaped once per
// thread, font and kind of target, and then drawn by their glyph indices: a page draws the same few glyphs and
// words in a few sizes again and again, page after page, and shaping them (font matching, itemizing, the shaper)
// costs more than drawing them. On raster targets each text in a large size is also drawn once into a picture per
// colour and then copied, since filling large glyph outlines again is slower still. What is kept outlives the
// device (see TextCacheOfThisThread in the source), within a bound on the pictures' memory.
class CQPainterDevice : public CPaintDeviceState {
public:
    explicit CQPainterDevice(QPainter& painter);

    void DrawRectangle(int left, int top, int right, int bottom) override;
    void DrawLine(QPoint from, QPoint to) override;
    void DrawPolyline(const QPolygon& points) override;
    void DrawPolygon(const QPolygon& points) override;
    void DrawEllipse(int left, int top, int right, int bottom) override;
    void DrawBezier(const QPolygon& points) override;
    void DrawText(int x, int y, const QFont& font, const QString& text) override;
    void DrawRotatedText(int x, int y, const QFont& font, const QString& text, int degrees) override;
    void DrawImage(int x, int y, const QImage& image, int sourceX, int sourceY, int width, int height,
                   COLORREF transparent) override;
    void SetClip(const QRegion& region) override;
    void ClearClip() override;
    void InvertRegion(const QRegion& region) override;
    double TextAdvance(const QFont& font, const QString& text) const override;
    double FontAscent(const QFont& font) const override;
    double FontDescent(const QFont& font) const override;
    QRectF TextBox(const QFont& font, const QString& text) const override;

private:
    void ApplyPen();
    void ApplyBrush();
    void ApplyRasterMode();
    // Whether texts in the font may be drawn from pictures on the painter as it stands.
    bool CanUsePictures(const QFont& font) const;
    // What tells targets apart for shaping: the kind of paint device and its logical resolution.
    const std::array<int, 3>& TargetKey() const;

    QPainter& m_painter;  // not owned
    mutable std::array<int, 3> m_targetKey{};
    mutable bool m_targetKnown = false;
};

// The QColor of a COLORREF.
QColor ToQColor(COLORREF colour);
// A Qt colour as a COLORREF (red in the low byte, top byte 0).
COLORREF ToColorRef(const QColor& colour);
