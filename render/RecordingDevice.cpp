/*
 * Turns drawing calls into entries of one growing list instead of painting them. The drawing
 * methods go through Add, which stamps a new entry with its kind and the pen, brush, text colour
 * and raster mode selected at that moment, and then fill in their own geometry. Later changes of
 * the drawing state therefore leave earlier entries as they were.
 */
#include "render/RecordingDevice.h"

// The returned reference points into the vector, so it must be used up before the next Add, which
// may move the entries.
CRecordingDevice::TCall& CRecordingDevice::Add(EKind kind)
{
    TCall& call = m_calls.emplace_back();
    call.kind = kind;
    call.pen = m_pen;
    call.brush = m_brush;
    call.textColour = m_textColour;
    call.rasterMode = m_rasterMode;
    return call;
}

void CRecordingDevice::DrawRectangle(int left, int top, int right, int bottom)
{
    TCall& call = Add(kRectangle);
    call.left = left;
    call.top = top;
    call.right = right;
    call.bottom = bottom;
}

void CRecordingDevice::DrawLine(QPoint from, QPoint to)
{
    TCall& call = Add(kLine);
    call.left = from.x();
    call.top = from.y();
    call.right = to.x();
    call.bottom = to.y();
}

void CRecordingDevice::DrawPolyline(const QPolygon& points)
{
    Add(kPolyline).points = points;
}

void CRecordingDevice::DrawPolygon(const QPolygon& points)
{
    Add(kPolygon).points = points;
}

void CRecordingDevice::DrawEllipse(int left, int top, int right, int bottom)
{
    TCall& call = Add(kEllipse);
    call.left = left;
    call.top = top;
    call.right = right;
    call.bottom = bottom;
}

void CRecordingDevice::DrawBezier(const QPolygon& points)
{
    Add(kBezier).points = points;
}

void CRecordingDevice::DrawText(int x, int y, const QFont& font, const QString& text)
{
    TCall& call = Add(kText);
    call.left = x;
    call.top = y;
    call.font = font;
    call.text = text;
}

void CRecordingDevice::DrawRotatedText(int x, int y, const QFont& font, const QString& text, int degrees)
{
    DrawText(x, y, font, text);
    // DrawText has just appended its entry, so the last one is this text.
    m_calls.back().rotation = degrees;
}

void CRecordingDevice::DrawImage(int x, int y, const QImage&, int sourceX, int sourceY, int width, int height,
                                 COLORREF)
{
    TCall& call = Add(kImage);
    call.left = x;
    call.top = y;
    // The target is kept as edges: x 10 with width 30 gives right 40. The picture itself and the
    // transparent colour are not recorded.
    call.right = x + width;
    call.bottom = y + height;
    call.points = QPolygon({QPoint(sourceX, sourceY)});
}

void CRecordingDevice::SetClip(const QRegion& region)
{
    Add(kClip).region = region;
}

void CRecordingDevice::ClearClip()
{
    Add(kClearClip);
}

void CRecordingDevice::InvertRegion(const QRegion& region)
{
    Add(kInvert).region = region;
}

// Returns copies, which stay valid after Clear or further drawing.
std::vector<CRecordingDevice::TCall> CRecordingDevice::CallsOf(EKind kind) const
{
    std::vector<TCall> result;
    for (const TCall& call : m_calls)
        if (call.kind == kind)
            result.push_back(call);
    return result;
}
