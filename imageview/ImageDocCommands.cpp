// The commands of the page-image document (Edit, View and the image tool box) and the dialogs they run.
#include <QString>

#include "image/ImageInfoDlg.h"
#include "image/ImgOps.h"
#include "image/RotateDlg.h"
#include "image/ThresholdDlg.h"
#include "imageview/ImageDoc.h"
#include "platform/CommandTarget.h"
#include "platform/ModalResult.h"

namespace {

// The tool and line-width ids are two unbroken runs, and a command's offset from the first id of
// its run is the value itself: 370 to 375 give tools 0 to 5 of `Tool`, 950 to 960 give items 0 to
// 10 of `kLineWidths`. Renumbering or adding ids must keep that match.
enum : unsigned {
    kDeletePage = 365,
    kNextPage = 32808,
    kPreviousPage = 32807,
    kUndo = 57643,
    kRedo = 57644,
    kInvert = 32771,
    kRotateAny = 141,
    kRotateLeft = 142,
    kRotateRight = 143,
    kFirstTool = 370,
    kLastTool = 375,
    kPenBlack = 32798,
    kPenWhite = 32802,
    kPenToggle = 33173,
    kModeTransparent = 32797,
    kModeOpaque = 32801,
    kConvertToBw = 34107,
    kImageInformation = 32815,
    kFirstLineWidth = 950,
    kLastLineWidth = 960,
    kSave = 57603,
    kSaveAs = 57604,
};

constexpr int kPreviewResult = CThresholdDlg::kPreviewId;

}  // namespace

// The result tells only whether the id belongs to the document, not whether the command worked:
// results such as that of `DeleteCurrentPage` are dropped and true is returned all the same.
bool CImageDoc::OnCommand(unsigned id)
{
    if (id >= kFirstTool && id <= kLastTool) {
        SetTool(static_cast<int>(id - kFirstTool));
        return true;
    }
    if (id >= kFirstLineWidth && id <= kLastLineWidth) {
        SetLineWidthItem(static_cast<int>(id - kFirstLineWidth));
        return true;
    }
    switch (id) {
    case kDeletePage: DeleteCurrentPage(); return true;
    case kNextPage: NextPage(1); return true;
    case kPreviousPage: NextPage(-1); return true;
    case kUndo: Undo(); return true;
    case kRedo: Redo(); return true;
    case kInvert: InvertCurrentPage(); return true;
    case kRotateAny: RotateAny(); return true;
    case kRotateLeft:
    case kRotateRight: {
        // A positive angle turns the content counter-clockwise, on every kind of page.
        RotateCurrentPage(id == kRotateLeft ? 90.0 : -90.0, true, true);
        // Runs whether or not the rotation succeeded.
        ResetTransientTool();
        return true;
    }
    case kPenBlack:
        m_penColor = 0;
        ResetTransientTool();
        return true;
    case kPenWhite:
        m_penColor = kWhite;
        ResetTransientTool();
        return true;
    case kPenToggle:
        // The exclusive or swaps black and white: 0 becomes 0xFFFFFF and the next toggle gives 0
        // again. Another colour would turn into its complement.
        m_penColor ^= kWhite;
        ResetTransientTool();
        return true;
    case kModeTransparent:
        m_selectionMode = CImageDoc::kTransparent;
        UpdateAllViews();
        return true;
    case kModeOpaque:
        m_selectionMode = CImageDoc::kOpaque;
        UpdateAllViews();
        return true;
    case kConvertToBw: ConvertToBlackAndWhite(); return true;
    case kImageInformation: ShowImageInformation(); return true;
    case kSave:
        // An empty path makes `DoSave` propose a save kind and ask for a name, so a truncated
        // document does not silently replace a file that has more pages.
        DoSave(m_truncated ? std::string() : GetPathName(), true);
        return true;
    case kSaveAs: DoSave(std::string(), true); return true;
    default: return false;
    }
}

// Sets the state of the same ids that `OnCommand` handles, so a new command needs a case in both.
bool CImageDoc::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    if (id >= kFirstTool && id <= kLastTool) {
        ui.enabled = true;
        ui.checked = static_cast<int>(id - kFirstTool) == m_tool ? 1 : 0;
        return true;
    }
    if (id >= kFirstLineWidth && id <= kLastLineWidth) {
        ui.enabled = true;
        return true;
    }
    const bool page = GetCurrentImage() != nullptr;
    switch (id) {
    // The last remaining page cannot be deleted by command.
    case kDeletePage: ui.enabled = m_count > 1; return true;
    case kNextPage: ui.enabled = m_current + 1 < m_count; return true;
    case kPreviousPage: ui.enabled = m_current > 0; return true;
    case kUndo: ui.enabled = m_undo != nullptr; return true;
    case kRedo: ui.enabled = m_redo != nullptr; return true;
    case kInvert:
    case kRotateAny:
    case kRotateLeft:
    // These commands stay disabled while a selection floats; `OnCommand` does not repeat that
    // test.
    case kRotateRight: ui.enabled = page && !m_floating; return true;
    case kPenBlack:
        ui.enabled = true;
        ui.checked = m_penColor == 0 ? 1 : 0;
        return true;
    case kPenWhite:
        ui.enabled = true;
        ui.checked = m_penColor == kWhite ? 1 : 0;
        return true;
    case kPenToggle:
        ui.enabled = true;
        // Checked for any colour but black, whereas the white item needs exactly `kWhite`.
        ui.checked = m_penColor != 0 ? 1 : 0;
        return true;
    case kModeTransparent:
        ui.enabled = IsCurrentPageBilevel();
        ui.checked = m_selectionMode == CImageDoc::kTransparent ? 1 : 0;
        return true;
    case kModeOpaque:
        ui.enabled = IsCurrentPageBilevel();
        ui.checked = m_selectionMode == CImageDoc::kOpaque ? 1 : 0;
        return true;
    case kConvertToBw: ui.enabled = page && !IsCurrentPageBilevel(); return true;
    case kImageInformation: ui.enabled = page; return true;
    case kSave:
    case kSaveAs: ui.enabled = page; return true;
    default: return false;
    }
}

void CImageDoc::RotateAny()
{
    if (GetCurrentImage() == nullptr)
        return;
    CRotateDlg dialog;
    if (dialog.DoModal() != platform::kIdOk)
        return;
    // Whole degrees, truncated toward zero; a turn below one degree does nothing.
    const int angle = static_cast<int>(dialog.GetAngle());
    if (angle == 0)
        return;
    const int mode = dialog.GetMode();
    // Mode 1 rotates with `expand` set and mode 0 without it; any other value leaves the page
    // alone.
    if (mode != 0 && mode != 1)
        return;
    RotateCurrentPage(angle, mode == 1, true);
}

// Runs the threshold dialog in a loop, since Preview ends `DoModal` just as OK does. A preview
// stands in the page's slot only until the dialog returns, so each conversion starts from the
// source page and never from an earlier preview.
void CImageDoc::ConvertToBlackAndWhite()
{
    ImgBitmapPtr* slot = GetCurrentSlot();
    if (slot == nullptr || IsCurrentPageBilevel())
        return;
    // The mask keeps the starting threshold within 0 to 255.
    const int initial = ImgAutoThreshold(slot->get()) & 0xFF;
    // The source page is held here while a preview stands in its slot.
    ImgBitmapPtr source;
    bool previewShown = false;
    CThresholdDlg dialog;
    dialog.SetThreshold(initial);
    dialog.HideText();
    for (;;) {
        const int result = dialog.DoModal();
        // Must come before the result is examined: Preview and OK both convert from the slot, and
        // cancelling has to leave the source there. On the first pass `source` is null and nothing
        // moves.
        if (source)
            *slot = std::move(source);  // the preview goes, the source page is back
        if (result == kPreviewResult) {
            CImageBusy busy;
            ImgBitmapPtr preview(ImgNewEmpty());
            if (!preview || ImgGreyToBilevel(preview.get(), slot->get(), dialog.GetThreshold()) != IMG_OK)
                return;
            // The source leaves its slot only after the conversion succeeded; assigning the
            // preview first would destroy it. Neither the undo image nor the modified flag is
            // touched for a preview.
            source = std::move(*slot);
            *slot = std::move(preview);
            previewShown = true;
            UpdateAllViews();
            continue;
        }
        if (result == platform::kIdOk) {
            CImageBusy busy;
            // Taken while the slot holds the source page again, so the undo step records that page
            // and not a preview.
            if (!TakeUndoSnapshot())
                return;
            ImgBitmapPtr converted(ImgNewEmpty());
            if (!converted || ImgGreyToBilevel(converted.get(), slot->get(), dialog.GetThreshold()) != IMG_OK)
                return;
            *slot = std::move(converted);
            SetModifiedFlag();
            UpdateAllViews();
            ResetTransientTool();
            return;
        }
        // The slot already has its source back, but the views were last updated with the preview
        // and need another update.
        if (previewShown)
            UpdateAllViews();
        return;
    }
}

void CImageDoc::ShowImageInformation()
{
    const ImgBitmap* page = GetCurrentImage();
    if (page == nullptr)
        return;
    // Declared outside the block below because `shown` may point into it until the dialog closes.
    ImgBitmapPtr thresholded;
    const ImgBitmap* shown = page;
    // The dialog is given a bilevel image; for a grey page that is a temporary copy made at the
    // automatic threshold, and the document's page stays as it is.
    if (!IsCurrentPageBilevel()) {
        thresholded.reset(ImgNewEmpty());
        if (!thresholded || ImgGreyToBilevel(thresholded.get(), page, ImgAutoThreshold(page)) != IMG_OK)
            return;
        shown = thresholded.get();
    }
    CImageInfoDlg dialog;
    dialog.SetImage(shown);
    // The depth comes from the page itself, as the thresholded copy would hide that the source is
    // grey.
    dialog.SetSourceDepth(ImgGetBitDepth(page));
    // Pages count from 0 inside the document and from 1 for the user, so index 0 is passed as page
    // 1.
    dialog.SetFileAndPage(GetPathName(), m_current + 1);
    dialog.DoModal();
}
