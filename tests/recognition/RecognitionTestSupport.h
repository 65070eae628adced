#pragma once

// Shared helpers of the recognition tests: pages drawn pixel by pixel in working polarity (clear bit ink), and a
// recogniser with its run tables built from a page.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Progress.h"
#include "image/ImgBitmap.h"
#include "recognition/PageMask.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "recognition/RunImage.h"

class CSymbolStages;
#include "tests/support/PageMaker.h"

namespace recogtest {

// A page whose pixel (x, y) is ink where `ink` says so; the row padding is paper unless `paddingInk`.
ImgBitmapPtr MakePage(int width, int height, int dpi, const std::function<bool(int x, int y)>& ink,
                      bool paddingInk = false);

// A page, its job, run tables and its mask built over the staves of `table`.
struct TMaskedPage {
    TMaskedPage(ImgBitmapPtr picture, const TStaveTable& table)
        : image(std::move(picture)), runs(&geometry, &sixth, &unit), mask(&runs)
    {
        job.image = image.get();
        // The run image reads the page's geometry as the recogniser keeps it.
        int width = 0, height = 0;
        ImgGetSize(image.get(), &width, &height);
        geometry.width = static_cast<std::uint16_t>(width);
        geometry.height = static_cast<std::uint16_t>(height);
        geometry.bytesPerRow = static_cast<std::uint16_t>(((width + 31) >> 3) & 0xFFFC);
        mask.Build(job, table, 3);
    }
    bool Ink(int x, int y) const { return (ImgGetRow(job.image, y)[x >> 3] & (0x80 >> (x & 7))) == 0; }

    ImgBitmapPtr image;
    TRecogPageJob job;
    TPageGeometry geometry;
    std::int16_t sixth = 50, unit = 4;
    CRunImage runs;
    CPageMask mask;
};

// A level stave from xStart to xEnd with control points at both ends, its top line at row `top`.
TStaveRecord LevelStave(int xStart, int xEnd, int top, int spacing, int columnInk);

// The ink pixels of a run record, one entry per position up to its last boundary.
std::vector<bool> DecodeRecord(const std::int16_t* record);

// A recogniser set up on a page (which it keeps alive) with both run tables built.
struct TPreparedPage {
    ImgBitmapPtr image;
    std::unique_ptr<CRecogPage> page = std::make_unique<CRecogPage>();
};
TPreparedPage Prepare(ImgBitmapPtr image);

// A progress row that never asks to stop and shows nothing.
class CQuietRow : public IProgress {
public:
    void Step(int) override {}
    void PushStage(int) override {}
    int PopStage() override { return 0; }
    void SetStatusText(const std::string&) override {}
    bool IsCancelRequested() const override { return false; }
};

// A plain PBM picture ("P1", width, height, then 0 for paper and 1 for ink) as rows of ink; empty when it cannot be
// read.
std::vector<std::vector<bool>> ReadPlainPbm(const std::string& path);

// A drawn sign's box as a recognition rectangle: its pixels included (left and top rounded down, right and bottom
// up).
TShortRect ShortOf(const testsupport::TSignBox& box);
// Whether a found rectangle holds the centre of a drawn sign's box.
bool CoversCentre(const TShortRect& found, const testsupport::TSignBox& truth);

// A page of the engraved corpus (tests/data/engraved/pages/SET/PIECE/page-N.tif) in working polarity; null when
// it cannot be read.
ImgBitmapPtr EngravedPage(const std::string& set, const std::string& piece, int page);
// The same page with a recogniser set up on it and its run tables and staves built; nothing when the page cannot
// be read or its tables not built.
std::optional<TPreparedPage> PrepareEngravedPage(const std::string& set, const std::string& piece, int page);
// The same page as the recognition batch reads it: when its staves are turned (the table measures a skew), the
// page turned back by that skew and prepared once more, as the batch retries a turned page.
std::optional<TPreparedPage> PrepareEngravedPageAsRecognised(const std::string& set, const std::string& piece,
                                                             int page);
// The same page with every stave's measures set as the symbol stages have them (head widths from the stave's
// height); nothing when PrepareEngravedPage gives nothing.
std::optional<TPreparedPage> PrepareEngravedStaves(const std::string& set, const std::string& piece, int page);
// The index in the stave table of the stave StaveAt finds; -1 when none.
int StaveIndexAt(CRecogPage& page, int x, int top);
// The stave of a recogniser's table whose top line lies within an eighth of its height of row `top` at column x;
// null when none does.
const TStaveRecord* StaveAt(CRecogPage& page, int x, int top);

// The whole recognition of a drawn page by a fresh recogniser whose localizer set runs `stages` (its default
// stages when null), with a recording builder and a quiet progress row; expects the page recognised and returns
// the builder's log.
std::vector<std::string> RecognizeWithStages(const testsupport::TDrawnPage& drawn, CSymbolStages* stages);

}  // namespace recogtest
