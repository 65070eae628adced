#pragma once

// A thumbnail control placed on dialogs: a page image reduced by a whole factor and centred in the control. A
// bilevel page is not stretched: each thumbnail pixel is a grey level from the share of ink in its block, so that
// one-pixel staff lines stay visible at small sizes. The control also finds the part of a page that holds music
// (for the scan dialog's automatic frame) and draws a crop frame over the thumbnail.
//
// The control owns its thumbnail picture and its own image holder, which holds a copy only when a caller asked it
// to keep one.

#include <cstdint>
#include <string>

#include <QImage>
#include <QWidget>

#include "image/Gear.h"
#include "image/GearHandles.h"

struct ImgBitmap;

class CPreviewWnd : public QWidget {
public:
    explicit CPreviewWnd(QWidget* parent = nullptr);
    ~CPreviewWnd() override;

    // Shows an image; 0 for a null image, one without pixels, or when no thumbnail could be made; else 1.
    int ShowImage(const ImgBitmap* image);
    // Shows the gear's image (read as bilevel, working polarity: clear bits are ink). With `keep` the control's
    // own gear takes a copy fitted to the control. 1, or 0 without an image.
    int ShowGear(CGear& gear, bool keep);
    int ShowImageHandle(GearHandle handle, bool keep);
    // Page `page` (from 1) of a file; an empty path removes the thumbnail and answers 0.
    int ShowFilePage(const std::string& path, int page);
    // Removes the thumbnail.
    void Clear();

    // The area of the kept image that holds music, in thumbnail pixels (right and bottom inclusive); true when
    // it is not empty.
    bool DetectContentArea(GearRect* area);

    void SetFramed(bool framed);
    // The crop frame in thumbnail pixels; all zero: none.
    void SetCropRect(const GearRect& rect);
    GearRect GetCropRect() const { return m_crop; }
    static bool IsRectZero(const GearRect& rect);

    bool HasThumbnail() const { return m_hasThumbnail; }
    const QImage& GetThumbnail() const { return m_thumbnail; }
    int GetScale() const { return m_scale; }
    QPoint GetOrigin() const { return m_origin; }
    bool HoldsCopy() const { return m_holdsCopy; }
    const CGear& GetGear() const { return m_gear; }

    // The reduction factor that fits an image of `imageSize` into a client area of `clientSize`: at least 1.
    static int ComputeScale(QSize clientSize, QSize imageSize);
    // The grey thumbnail of a 1-bit picture: rows of `stride` bytes, most significant bit first, in memory order
    // bottom-up; ink is the set bits when `inkIsSet`, else the clear bits.
    static QImage RenderBilevelThumbnail(const std::uint8_t* bits, int width, int height, int stride, int scale,
                                         bool inkIsSet);
    // One pass of the search for the music on a 1-bit picture read top-down (`row(y)` gives row y): the rectangle
    // shrinks to the columns and rows whose share of set pixels lies strictly between 0.005 and 0.995. True when
    // it changed; an empty result leaves the rectangle as it was and answers false.
    using RowReader = const std::uint8_t* (*)(const void* context, int y);
    static bool FindContent(GearRect& rect, const void* context, RowReader row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool RenderThumbnail(const ImgBitmap* image);
    void DeleteThumbnail();

    bool m_holdsCopy = false;
    QSize m_imageSize;
    int m_scale = 1;
    QPoint m_origin;
    bool m_framed = false;
    bool m_hasThumbnail = false;
    QImage m_thumbnail;
    GearRect m_crop;
    CGear m_gear;
};
