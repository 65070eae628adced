// The drawing side of the score editor: the pages that meet the clip, the rows drawn as active, the overlay of the
// marker and the ghost note, the stem-direction hint, the picture of a region for the clipboard and the mapping of
// a score point to the scanned page image.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <QPainter>

#include "editor/PaletteSet.h"
#include "editor/ScoreEditor.h"
#include "editor/SelectionRect.h"
#include "image/ImgDib.h"
#include "image/ImgQt.h"
#include "platform/Ui.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/QPainterDevice.h"
#include "score/ChunkRef.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/System.h"
#include "core/SettingsOwners.h"

namespace {

// Application setting whose low two bits choose the voice colours.
constexpr std::int32_t kVoiceColourSetting = 160;
// Mode bits under which every row is active and no stem hint is given.
constexpr std::uint32_t kHandOrZoom = EditMode::kHand | EditMode::kZoom;
// Staff-step codes of the own staff: bottom line, top line, and the range in which the ghost note shows.
constexpr std::int32_t kBottomLineCode = 0x88000;
// Eight steps above the bottom line: five lines enclose four spaces, and each line or space is one
// step.
constexpr std::int32_t kTopLineCode = 0x88008;
// From this code upwards the stem hint is down, unless the mode inverts it. The middle line,
// 0x88004, still gives up.
constexpr std::int32_t kFirstStemUpCode = 0x88005;
// Eleven steps below the bottom line; the highest code is nineteen above it, which is eleven above
// the top line, so the range is symmetric about the staff.
constexpr std::int32_t kLowestGhostCode = 0x87FF5;
constexpr std::int32_t kHighestGhostCode = 0x88013;
// The ghost of a note added to a chord stands this many page units left of the chord's x.
constexpr std::int32_t kChordGhostOffset = 4;
// Messages of the picture of a region.
constexpr unsigned kPictureTooLargeText = 64760;
// Used for a picture that could not be made as well as for one the clipboard did not take.
constexpr unsigned kPictureNoMemoryText = 64761;

// The 40-byte header of a 24-bit bottom-up DIB of the picture's size, and its rows (blue, green, red, each row
// padded to four bytes), as the clipboard's "CF_DIB" holds them.
void MakeDib24(const QImage& picture, std::vector<std::uint8_t>& header, std::vector<std::uint8_t>& bits)
{
    // The conversion fixes the source layout at three bytes per pixel in the order red, green,
    // blue, which the copy loop below depends on.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const std::size_t width = static_cast<std::size_t>(rgb.width());
    const std::size_t height = static_cast<std::size_t>(rgb.height());
    // Three bytes per pixel, rounded up to a multiple of four: a picture 5 pixels wide has 15
    // bytes of colour and rows of 16.
    const auto rowSize = static_cast<std::size_t>(DibStride(rgb.width(), 24));
    // Fields not written below stay 0, among them the compression field, where 0 means plain
    // uncompressed rows.
    header.assign(40, 0);
    DibPut32(header.data(), kDibSize, 40);
    DibPut32(header.data(), kDibWidth, static_cast<std::uint32_t>(width));
    // A positive height declares the rows bottom-up, so it has to agree with the reversed row
    // order of the loop.
    DibPut32(header.data(), kDibHeight, static_cast<std::uint32_t>(height));
    DibPut16(header.data(), kDibPlanes, 1);
    DibPut16(header.data(), kDibBitCount, 24);
    DibPut32(header.data(), kDibSizeImage, static_cast<std::uint32_t>(rowSize * height));
    // Zero-filling also settles the padding bytes at the end of each row, which the loop does not
    // write.
    bits.assign(rowSize * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
        // Rows are read from the last to the first: for a height of 3, target rows 0, 1, 2 come
        // from source rows 2, 1, 0.
        const std::uint8_t* source = rgb.constScanLine(static_cast<int>(height - 1 - y));
        std::uint8_t* target = bits.data() + y * rowSize;
        for (std::size_t x = 0; x < width; ++x) {
            // Red and blue change places, since the DIB stores blue first.
            target[3 * x] = source[3 * x + 2];
            target[3 * x + 1] = source[3 * x + 1];
            target[3 * x + 2] = source[3 * x];
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Drawing

void CScoreEditor::Draw(IPaintDevice* device, const QRect& clip, bool printing)
{
    if (!m_score)
        return;
    // Done before painting begins, so the pages are not laid out again in the middle of a paint.
    ValidateIfStale();
    m_printing = printing;
    // The flag is the same for printing, preview and region pictures; DrawOverlay passes false, as
    // it is for the screen alone.
    m_painter.BeginPaint(device, printing || IsPreviewMode() || m_renderingPicture);
    const IPropertiesOwner* document = m_score->GetDocumentSettings();
    m_painter.SetRehearsalLetters(document && document->GetOptionInt(kRehearsalLettersOption) == 1);
    // Without a setting set the painter keeps the voice colour choice it had. Otherwise any of the
    // two low bits turns the colours on: 0 or 4 gives off, 1, 2 or 3 gives on.
    if (AppProperties().GetSettingSet())
        m_painter.SetVoiceColours((AppProperties().GetSettingColor(kVoiceColourSetting) & 3) != 0);
    m_score->DrawPages(m_painter, this, &clip);
    // The open text comes after the pages so that it lies over them; the flag tells it from the
    // parked one.
    if (m_text)
        m_text->Draw(m_painter, true);
    if (m_parkedText)
        m_parkedText->Draw(m_painter, false);
    m_painter.EndPaint();
    m_printing = false;
}

void CScoreEditor::DrawOverlay(IPaintDevice* device)
{
    // Unlike Draw, the overlay does not validate a stale layout but skips drawing, so the marker
    // and ghost are not placed from outdated geometry.
    if (IsStale())
        return;
    m_painter.BeginPaint(device, false);
    if (CLayoutRect* marked = m_marked.Get())
        marked->DrawChunk(m_painter, m_markerRow, 0, marked->extra);
    if (m_preview.IsShown() && m_previewRow) {
        if (const CPainterStaff* geometry = m_painter.FindStaffGeometry(m_previewRow))
            m_preview.DrawNew(geometry->xOrigin, m_previewRow);
    }
    if (m_band && m_bandShown) {
        // The rubber band: a dotted outline from the anchor to the pointer.
        const HitPoint anchor = m_band->GetAnchor();
        const HitPoint current = m_band->GetCurrent();
        // The pen and brush are saved and put back, so the band's dotted style does not leak into
        // later drawing on this device.
        const TPen pen = device->GetPen();
        const TBrush brush = device->GetBrush();
        device->SetPen(TPen{0, 1, kPenDot});
        device->SetBrush(TBrush{0xFFFFFF, true});
        // Taking the smaller and larger of each coordinate gives a proper rectangle whichever way
        // the band was dragged.
        device->DrawRectangle(std::min(anchor.deviceX, current.deviceX), std::min(anchor.deviceY, current.deviceY),
                              std::max(anchor.deviceX, current.deviceX), std::max(anchor.deviceY, current.deviceY));
        device->SetPen(pen);
        device->SetBrush(brush);
    }
    m_painter.EndPaint();
}

bool CScoreEditor::CanEditStaff(const CPageStaff* staff) const
{
    // The tests go from strongest to weakest, and the first that applies decides. Preview and
    // region pictures come first, so there every row is drawn as active whatever tool or dialog is
    // open.
    if (IsPreviewMode() || m_renderingPicture)
        return true;
    if (IsControllerEditing())
        return false;
    if (staff != m_staff && m_palettes.IsStickyToolMode())
        return false;
    if (!AppProperties().GetOptionBool(kShowActiveStaffOption))
        return true;
    // While one of these dialogs is open, activity goes by the whole row system and not by the
    // single staff.
    if (m_lineDialog || m_spacingDialog)
        return staff && staff->GetPageSystem() == m_system;
    if (staff == m_staff)
        return true;
    // For a row other than the current one, only the hand or zoom mode or running playback makes
    // it active.
    return (m_palettes.GetMode() & kHandOrZoom) != 0 || (m_view && m_view->IsPlaying());
}

// ---------------------------------------------------------------------------------------------------------------
// Picture of a region

QImage CScoreEditor::RenderRegion(const QRect& corners)
{
    const int left = std::min(corners.left(), corners.right());
    const int right = std::max(corners.left(), corners.right());
    const int top = std::min(corners.top(), corners.bottom());
    const int bottom = std::max(corners.top(), corners.bottom());
    // Widened before subtracting, because two corners far apart could overflow 32 bits; the area
    // product below needs the same room.
    const std::int64_t width = static_cast<std::int64_t>(right) - left;
    const std::int64_t height = static_cast<std::int64_t>(bottom) - top;
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        width * height > kMaxPicturePixels)
        return QImage();
    QImage picture(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB888);
    if (picture.isNull())
        return picture;
    picture.fill(Qt::white);
    QPainter qp(&picture);
    // Moves the region's upper left corner to the picture's origin: with left 300 and top 200, the
    // point (310, 205) lands on pixel (10, 5).
    qp.translate(-left, -top);
    CQPainterDevice device(qp);
    // Set only around Draw, which reads it for the painter and, through CanEditStaff, for the
    // activity of the rows. It must be cleared again, or later screen drawing would be treated as
    // a picture.
    m_renderingPicture = true;
    Draw(&device, QRect(QPoint(left, top), QPoint(right, bottom)));
    m_renderingPicture = false;
    // Painting is finished before the image is handed to the caller.
    qp.end();
    return picture;
}

bool CScoreEditor::CopyRegionAsPicture(const QRect& corners)
{
    const std::int64_t width = std::abs(static_cast<std::int64_t>(corners.right()) - corners.left());
    const std::int64_t height = std::abs(static_cast<std::int64_t>(corners.bottom()) - corners.top());
    // An empty region fails silently; the two other failures show a message.
    if (width == 0 || height == 0)
        return false;
    // Repeats the limits of RenderRegion so that an oversized region gets its own message. A null
    // picture after this point means that the image could not be created.
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels) {
        platform::MessageBox(kPictureTooLargeText, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    const QImage picture = RenderRegion(corners);
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> bits;
    if (!picture.isNull())
        MakeDib24(picture, header, bits);
    if (picture.isNull() || bits.empty() || !CopyDibToClipboard(header, bits)) {
        platform::MessageBox(kPictureNoMemoryText, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Ghost note and stem hint

bool CScoreEditor::NoteToolActive() const
{
    return m_palettes.FindSelectedTool(PaletteTool::kNote2_1, PaletteTool::kNote1_128) != 0;
}

void CScoreEditor::UpdateInsertionPreview(QPoint device)
{
    ValidateIfStale();
    const bool wasShown = m_preview.IsShown();
    // Hidden first and shown again only if all conditions hold, so an early failure cannot leave
    // an old ghost behind.
    m_preview.Show(false);
    const std::uint32_t mode = m_palettes.GetMode();
    const bool cluster = m_palettes.IsToolActive(PaletteTool::kCluster);
    bool shown = (mode & EditMode::kInsert) && !IsControllerEditing() && (NoteToolActive() || cluster) &&
                 device.x() >= 0 && device.y() >= 0 && m_staff;
    const CPainterStaff* geometry = m_staff ? m_painter.FindStaffGeometry(m_staff) : nullptr;
    if (shown && geometry) {
        const std::int32_t left = geometry->xOrigin;
        const std::int32_t right = left + m_staff->GetRowWidth();
        CHitPoint point = MakeHitPoint(device);
        const CLayoutRect* hot = m_hot.Get();
        if (hot && hot->chunk) {
            // Over an element the ghost snaps to that element's x, 4 units to the left, instead of
            // following the pointer. zoomedX must be recomputed from the new x to stay in step
            // with it.
            point.x = left + hot->refX - kChordGhostOffset;
            point.zoomedX = m_painter.Scale(point.x);
        } else if (cluster) {
            // The cluster tool adds to an existing element, so away from one there is no ghost.
            shown = false;
            m_previewEraseSkip = 1;
        }
        const std::int32_t code = shown ? StaffStepAt(m_staff, point.zoomedY) : 0;
        // The range is tested on the snapped x, not on the pointer's own.
        shown = shown && point.x >= left && point.x <= right && code >= kLowestGhostCode && code <= kHighestGhostCode;
        if (shown) {
            // Counts down once per shown move: after a release sets it to 3, three such moves
            // bring it to 0.
            if (m_previewEraseSkip > 0)
                --m_previewEraseSkip;
            m_preview.MoveTo(point);
            m_preview.Show(true);
            m_previewRow = m_staff;
        }
    }
    // The overlay is repainted also when the ghost has just vanished, otherwise its last picture
    // would stay on the screen.
    if (m_view && (wasShown || m_preview.IsShown()))
        m_view->UpdateOverlay();
}

void CScoreEditor::UpdateStemHint(std::int32_t deviceY)
{
    const std::uint32_t mode = m_palettes.GetMode();
    if (mode & kHandOrZoom)
        return;
    if (!ValidateIfStale() || !m_staff)
        return;
    const bool above = StaffStepAt(m_staff, deviceY) >= kFirstStemUpCode;
    // The invert mode flips the result: code 0x88006 gives down normally and up when inverted.
    const bool down = (mode & EditMode::kInvertStem) ? !above : above;
    // The mode flag itself is the remembered state, so the cursor is refreshed only when the
    // direction changes, not on each mouse move.
    if (down == ((mode & EditMode::kStemDown) != 0))
        return;
    m_palettes.ModifyModeFlags(EditMode::kStemDown, down ? EditMode::kStemDown : 0);
    if (m_view)
        m_view->RefreshCursor();
}

// ---------------------------------------------------------------------------------------------------------------
// Score point to image point

QPoint CScoreEditor::ScoreToImagePoint(QPoint device, int& image)
{
    // An image of -1 tells the caller that there is no mapping; the returned point is then the
    // input unchanged and is not an image position.
    image = -1;
    if (!ValidateIfStale() || !m_staff)
        return device;
    const CHitPoint point = MakeHitPoint(device);
    std::int32_t offset = 0;
    const CMeasure* measure = m_staff->HitTestMeasure(point.x, offset, false);
    if (!measure)
        return device;
    const CChunkRef& reference = measure->GetChunkRef();
    if (reference.IsEmpty())
        return device;
    // The offset within the measure is scaled by the laid-out width of its column; a measure
    // without a column counts as width 0 and is turned away below.
    const std::int64_t width = measure->GetSystem() ? measure->GetSystem()->GetLaidOutWidth() : 0;
    m_painter.SelectStaff(m_staff);
    const std::int64_t bottomY = m_painter.StaffStepToY(kBottomLineCode);
    const std::int64_t topY = m_painter.StaffStepToY(kTopLineCode);
    // A column without width or a staff without height maps nowhere.
    if (width == 0 || bottomY == topY)
        return device;
    // Linear across the measure: with reference edges 100 and 300, a width of 400 and an offset of
    // 100, x is 100 + 200 * 100 / 400 = 150. The 64-bit products keep large coordinates from
    // overflowing.
    const std::int64_t x = reference.left + (static_cast<std::int64_t>(reference.right) - reference.left) * offset / width;
    // Measured up from the bottom line: with staff lines at 200 and 160, reference edges 500 and
    // 420 and a pointer at 180, y is 500 - 20 * 80 / 40 = 460. Points above or below the staff
    // continue on the same scale, without clamping.
    const std::int64_t y = reference.bottom - (bottomY - device.y()) *
                                                  (static_cast<std::int64_t>(reference.bottom) - reference.top) /
                                                  (bottomY - topY);
    // Set last, once a point can really be given, so each early return leaves -1.
    image = reference.page;
    return QPoint(static_cast<int>(x), static_cast<int>(y));
}
