#pragma once

// The page mask: wipes found symbols out of the page picture itself so that the second symbol pass sees only what
// is left. It works in place on the page job's picture (working polarity: a set bit is paper, a clear bit ink;
// rows stored bottom-up, row r from the top at (height - r - 1) × bytes per row), keeps the staff lines as small
// boxes that it can protect from erasing or paint back as solid bands, and re-encodes the run tables from the
// changed picture. A member of the page's localizer set; owns only its boxes.

#include <cstdint>
#include <vector>

#include "image/ImgBitmap.h"
#include "recognition/PageGeometry.h"
#include "recognition/symbols/LocRect.h"

class CRunImage;
struct TRecogPageJob;
struct TStaveTable;

class CPageMask {
public:
    explicit CPageMask(CRunImage* runImage) : m_runImage(runImage) {}

    // Prepares the mask for the job's page: bits and geometry from its picture, and the staff-line boxes of every
    // stave, each segment between control points split into 2^level pieces, each piece a box reaching a tenth of
    // the stave's column ink above and below its line. Protection is on afterwards (boxes are not erased).
    void Build(TRecogPageJob& job, const TStaveTable& table, int level);
    // A new copy of the job's picture; null when there is none or memory ran out.
    ImgBitmapPtr CopyPageDib() const;
    // Puts `picture` in the job and works on it from now on; returns the picture the job held before.
    ImgBitmap* SwapPageDib(ImgBitmap* picture);
    // Non-zero: erasing clears the staff-line boxes too.
    void SetEnabled(int flag) { m_protectionOff = static_cast<std::uint8_t>(flag != 0 ? 1 : 0); }

    // Sets row r's pixels [a, b) to paper (see the definition for the protected boxes).
    void EraseRowSpan(int r, int a, int b);
    void EraseRect(const TLocRect& rect);
    // A slanted band: left x with its top and bottom rows there, right x with its top and bottom rows there.
    void EraseBand(int xL, int tL, int bL, int xR, int tR, int bR);
    // Every box painted as ink: rows top to bottom inclusive, columns [left, right).
    void PaintStaffLineBoxes();
    // Both run tables re-encoded from the current picture; false when they could not be built.
    bool RebuildRuns();
    // Releases the boxes; not built.
    void Free();

    bool IsBuilt() const { return m_built != 0; }
    int GetChunkWidth() const { return m_chunkWidth; }
    const std::vector<TLocRect>& GetBoxes() const { return m_boxes; }

private:
    std::uint8_t* Row(int r) const { return m_bits + static_cast<std::size_t>(m_height - r - 1) * m_bytesPerRow; }
    // Sets (paper) or clears (ink) pixels [a, b) of row r: bit by bit at the ends, whole bytes between.
    void FillSpan(int r, int a, int b, bool paper);
    void Attach(ImgBitmap* picture);

    std::int32_t m_built = 0;
    TRecogPageJob* m_job = nullptr;  // not owned
    CRunImage* m_runImage;           // the recogniser's; not owned
    std::uint8_t* m_bits = nullptr;  // the job's current picture's rows; not owned
    int m_bytesPerRow = 0;
    int m_height = 0;
    std::vector<TLocRect> m_boxes;  // sorted by top, for the protected erase
    int m_maxBoxHeight = 0;
    int m_chunkWidth = 1;
    std::uint8_t m_protectionOff = 0;
    TPageGeometry m_geometry;
};
