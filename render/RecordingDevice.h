#pragma once

#include <vector>

#include "render/PaintDevice.h"

// A paint device that draws nothing and records every drawing call with the selected pen, brush, text colour
// and raster mode, so tests check what was drawn where by geometry.
class CRecordingDevice : public CPaintDeviceState {
public:
    enum EKind { kRectangle, kLine, kPolyline, kPolygon, kText, kImage, kClip, kClearClip, kInvert, kEllipse, kBezier };

    // One drawing call. `rect` holds the rectangle (left, top, right, bottom with the right and bottom edges
    // excluded) or an ellipse's box, the line's end points as its corners, or the image's target; `points` a
    // polyline, polygon or the points of Bezier curves.
    struct TCall {
        EKind kind = kRectangle;
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        QPolygon points;
        QFont font;
        QString text;
        QRegion region;
        int rotation = 0;  // degrees counter-clockwise of a text
        TPen pen;
        TBrush brush;
        COLORREF textColour = 0;
        std::int32_t rasterMode = kRopCopyPen;
    };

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

    const std::vector<TCall>& Calls() const { return m_calls; }
    // The calls of one kind, in order.
    std::vector<TCall> CallsOf(EKind kind) const;
    void Clear() { m_calls.clear(); }

private:
    TCall& Add(EKind kind);

    std::vector<TCall> m_calls;
};
