#pragma once

// The image holder: one page image in the working polarity (set bits are the paper) with how it is shown: a zoom
// in percent, the display rectangle in device pixels, the source rectangle in image pixels, a reduced bilevel
// copy used for drawing below 100 percent and the raster operation of stretched drawing. Views, thumbnails, the
// scanner front end and recognition hold their pages in one and pass them on as image handles.
//
// A gear owns its image and its display copy. Its own handle is the address of its image field: lent, never
// freed with `GearFree`.

#include <cstdint>
#include <string>

#include <QSize>

#include "image/GearHandles.h"

class QPainter;

class CGear {
public:
    // Raster operations of stretched drawing (the values of the Windows interface they stand for).
    enum : std::uint32_t {
        kSrcCopy = 0x00CC0020,
        kSrcPaint = 0x00EE0086,
        kSrcAnd = 0x008800C6,
        kSrcInvert = 0x00660046,
        kNotSrcCopy = 0x00330008,
    };
    // Save code of `SaveToFile` for an uncompressed page; any other code writes CCITT Group 4.
    static constexpr std::uint32_t kSaveUncompressed = 40;

    // An empty gear; resets the process-wide scan frame.
    CGear();
    virtual ~CGear();
    CGear(const CGear&) = delete;
    CGear& operator=(const CGear&) = delete;

    // Frees both images; 0.
    int ClearImages();
    // Page `page` (from 1) of a BMP or TIFF file, made bilevel (grey pages at the automatic threshold, or at the
    // user's choice when `ask` is set) and normalised. 0, -1 when the file cannot be opened, -2010 when no page can
    // be read, -2006 for a page outside the file.
    int LoadPage(const std::string& path, int page, bool ask);
    // Writes the page in file polarity: code 40 uncompressed, any other CCITT Group 4. With `append` and an
    // existing file, the page is added after the file's pages, which are kept as they are. The held image is
    // unchanged afterwards. 0 or -1.
    int SaveToFile(const std::string& path, std::uint32_t code, bool append);
    // Holds a copy of the handle's image (colour table included); 0, or -1 for an empty handle.
    int SetImageFromHandle(GearHandle handle);
    // A copy of the other gear's image with its zoom and rectangles.
    int CopyFrom(const CGear& other);

    int GetImageInfo(int* width, int* height, int* bitsPerPixel) const;
    // Bits per pixel (0 without an image); the size in `size`.
    int GetImageSize(QSize* size) const;
    std::uint8_t* GetBitmapInfoHeader() const;
    std::uint8_t* GetBits() const;
    bool IsBilevelUncompressed() const;
    // The gear's own handle: the address of its image field (not owned by the caller).
    GearHandle GetHandle() { return &m_image; }
    const ImgBitmap* GetImage() const { return m_image; }
    const ImgBitmap* GetDisplayCopy() const { return m_displayCopy; }
    int GetStatus() const { return m_status; }

    // Source rectangle from the image size; display rectangle sized by the zoom.
    void UpdateRects();
    int SetZoom(int zoom);
    int GetZoom() const { return m_zoom; }
    // Display rectangle = `rect` moved by (dx, dy); the zoom follows its width. -1 for an empty rectangle or
    // no image.
    int SetDisplayRect(const GearRect& rect, int dx, int dy);
    int GetDisplayRect(GearRect* rect) const;
    GearRect GetSourceRect() const { return m_sourceRect; }
    // Fits the page into a client area of `client` size, centred across the longer free direction.
    int FitToWindow(QSize client, GearRect* rect, int* zoom);
    // Draws the visible part of the page on `painter`. `client` is the size of the window's client area (an
    // empty size: not a window, the whole page at the zoom is drawn); zoom -1 uses the gear's own zoom and
    // display rectangle. With `pin`, a reduced page narrower than the window is drawn from its right part.
    int Draw(QPainter& painter, QSize client, int zoom, bool pin);
    // Turns the page (exact: whole degrees into a page large enough; else shears in place), keeping colour
    // entries 0 and 1.
    int Rotate(double degrees, bool exact);

    // Kept for the gear's users; the gear's own drawing does not read them.
    int SetColors(const std::uint8_t* first, const std::uint8_t* second, int mode);
    std::uint32_t GetFirstColor() const { return m_firstColor; }
    std::uint32_t GetSecondColor() const { return m_secondColor; }
    int GetColorMode() const { return m_colorMode; }
    int SetOption(int value);
    int GetOption() const { return m_option; }
    void SetRasterOp(std::uint32_t op) { m_rasterOp = op; }
    std::uint32_t GetRasterOp() const { return m_rasterOp; }

private:
    void RebuildDisplayCopy();
    void FreeDisplayCopy();

    int m_status = 0;
    int m_zoom = 100;
    ImgBitmap* m_image = nullptr;        // owned; null when empty
    ImgBitmap* m_displayCopy = nullptr;  // owned; the reduced page for zooms below 100, else null
    std::uint32_t m_firstColor = 0;
    std::uint32_t m_secondColor = 0xFFFFFF;
    int m_colorMode = 0;
    GearRect m_displayRect;
    GearRect m_sourceRect;
    int m_option = 0;
    std::uint32_t m_rasterOp = kSrcCopy;
};
