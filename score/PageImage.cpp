/*
 * Finds the scanned image behind a score page, keeps it as a one-bit picture and draws it at a
 * given zoom. Loading tries several places for the file, decodes the one page wanted and reduces
 * it to black and white; rendering then scales that picture, or draws a framed notice when no page
 * was loaded. The list holds images by index, with null for a place without one, and its reading
 * from a score file loads each named image on the way.
 */
#include "score/PageImage.h"

#include <algorithm>
#include <vector>
#include <filesystem>
#include <system_error>

#include <QPainter>

#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "image/ImgQt.h"
#include "platform/Strings.h"
#include "core/EnfStream.h"

namespace {
constexpr double kPageUnitsPerInch = 9144.0;
constexpr double kMetresPerInch = 0.0254;
constexpr double kFitBelowDpi = 100.0;
constexpr unsigned kImageNotFound = 46035;

// True when the path names a regular file (never a FIFO or a device, which could hang a load).
bool IsRegularFile(const std::string& path)
{
    // With an error code the test answers false for a path it cannot examine, where the other form
    // would throw.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

// The part of a stored path after its last "\" or "/".
std::string FileNamePart(const std::string& path)
{
    // Both separators count, whichever comes last: "C:\scans/p1.tif" gives "p1.tif".
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The page made black and white: grey and colour pages at their automatic threshold.
ImgBitmap* ToBilevel(ImgBitmap* page)
{
    // Takes over the bitmap it is given: the result is the same bitmap, a new one with the old
    // deleted, or null. The caller must go on with the result alone.
    const int kind = ImgGetKind(page);
    if (kind == IMG_KIND_BILEVEL)
        return page;
    if (kind == IMG_KIND_RGB)
        page = ImgRgbToGreyReplace(page);
    // Colour pages have become grey by now, so what stops here is a failed conversion or a kind
    // that is not handled.
    if (!page || ImgGetKind(page) != IMG_KIND_GREY) {
        ImgDelete(page);
        return nullptr;
    }
    ImgBitmap* bilevel = ImgNewEmpty();
    if (!bilevel || ImgGreyToBilevel(bilevel, page, ImgAutoThreshold(page)) != IMG_OK) {
        ImgDelete(bilevel);
        bilevel = nullptr;
    } else {
        // The resolution has to be carried over before the grey page is deleted below.
        ImgCopyResolution(bilevel, page);
    }
    ImgDelete(page);
    return bilevel;
}
}  // namespace

CPageImage::CPageImage(std::string fileName, int pageIndex) : m_fileName(std::move(fileName)), m_pageIndex(pageIndex)
{
}

bool CPageImage::Load(const std::string& fallbackFolder)
{
    // Reset first, so that each early return leaves the image marked as not loaded and its page
    // count as -1, meaning unknown.
    m_loaded = false;
    m_pageCount = -1;
    if (m_fileName.empty())
        return false;
    std::string path = m_fileName;
    if (!IsRegularFile(path)) {
        // A path stored with backslashes is tried with forward slashes before the fallback folder.
        // For "C:\scans\p1.tif" and the folder "/scores" the order is the stored path,
        // "C:/scans/p1.tif", then "/scores/p1.tif".
        std::string slashed = m_fileName;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        const std::string found =
            fallbackFolder.empty() ? std::string() : (std::filesystem::path(fallbackFolder) / FileNamePart(m_fileName)).string();
        if (IsRegularFile(slashed)) {
            path = slashed;
        } else if (IsRegularFile(found)) {
            path = found;
            // Only a find in the fallback folder changes the stored name, which is then what the
            // list compares and writes. A path that merely needed its slashes turned keeps its
            // stored form.
            m_fileName = found;
        } else {
            return false;
        }
    }
    // The pages are counted from their headers and only this page is decoded: a score of the pages of one file
    // loaded the whole file for each of them.
    std::vector<ImgPageInfo> pages;
    if (ImgSurveyFile(path, &pages) != IMG_OK)
        return false;
    // Set before the page index is checked, so the count is known even when the wanted page lies
    // outside the file.
    m_pageCount = static_cast<int>(pages.size());
    ImgBitmap* copy = nullptr;
    if (m_pageIndex >= 0 && m_pageIndex < m_pageCount) {
        int code = 0;
        copy = ImgLoadFilePage(path, m_pageIndex, ImgPageRequest(), &code);
    }
    if (!copy)
        return false;
    // Pixels per metre become pixels per inch: 11811 * 0.0254 is about 300. It is read before
    // ToBilevel, which may delete this bitmap, and the horizontal value serves both directions.
    m_resolution = ImgGetXPelsPerMeter(copy) * kMetresPerInch;
    copy = ToBilevel(copy);
    if (copy && MakeBitmap(copy))
        m_loaded = true;
    ImgDelete(copy);
    return m_loaded;
}

bool CPageImage::MakeBitmap(const ImgBitmap* image)
{
    m_bitmap = QImage();
    // The size is stored in the members here, for Render to scale by.
    if (!image || ImgGetSize(image, &m_width, &m_height) <= 0 || m_width <= 0)
        return false;
    m_bitmap = ImgToQImage(image);
    if (m_bitmap.isNull())
        return false;
    // Pages from Load are bilevel by now and skip this; other kinds are brought to one colour
    // format.
    if (ImgGetKind(image) != IMG_KIND_BILEVEL)
        m_bitmap = m_bitmap.convertToFormat(QImage::Format_RGB32);
    return true;
}

QImage CPageImage::Render(double zoom, std::int32_t pageWidth, std::int32_t pageHeight) const
{
    if (m_loaded && m_width > 0 && m_height > 0) {
        // Page units per image pixel. At 300 dpi this is 30.48, so 2550 pixels span 77724 units,
        // and zoom 1 (a hundredth of a pixel per unit) draws them 777 pixels wide.
        double scale = kPageUnitsPerInch / m_resolution;
        // A low or absent resolution is not used: the image is fitted into the page by the smaller
        // ratio, which keeps its proportions. This also replaces the infinite scale that a
        // resolution of 0 gives above.
        if (m_resolution < kFitBelowDpi)
            scale = std::min(static_cast<double>(pageWidth) / m_width, static_cast<double>(pageHeight) / m_height);
        // At least one pixel each way, since a QImage of size 0 is a null image.
        const int w = std::max(1, static_cast<int>(scale * m_width * zoom / 100));
        const int h = std::max(1, static_cast<int>(scale * m_height * zoom / 100));
        return m_bitmap.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_Mono);
    }
    const int w = std::max(1, static_cast<int>(zoom * pageWidth / 100));
    const int h = std::max(1, static_cast<int>(zoom * pageHeight / 100));
    // The notice is made at one bit per pixel from the start: a page seen closely is tens of thousands of pixels
    // a side, too large for a colour picture. Only the text is drawn in colour, on a picture of its own size.
    QImage notice(w, h, QImage::Format_Mono);
    // From here on pixels are set by index into this table: 0 is white, 1 is black.
    notice.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    notice.fill(0);
    for (int x = 0; x < w; ++x) {
        notice.setPixel(x, 0, 1);
        notice.setPixel(x, h - 1, 1);
    }
    for (int y = 0; y < h; ++y) {
        notice.setPixel(0, y, 1);
        notice.setPixel(w - 1, y, 1);
    }
    constexpr int kLargestTextWidth = 4096;  // pixels: wider than any line of the notice at a readable size
    constexpr int kLargestTextHeight = 1024;
    // Two pixels are left free on each side, the outer one being the frame. A notice 200 pixels
    // wide has 196 for text, in columns 2 to 197; at 4 pixels or fewer either way there is no
    // text.
    const int textWidth = std::min(w - 4, kLargestTextWidth);
    const int textHeight = std::min(h - 4, kLargestTextHeight);
    if (textWidth > 0 && textHeight > 0) {
        QImage words(textWidth, textHeight, QImage::Format_RGB32);
        words.fill(Qt::white);
        {
            // The inner block ends the painter before the picture's pixels are read.
            QPainter painter(&words);
            painter.setPen(Qt::black);
            QString text = QString::fromStdString(platform::LoadString(kImageNotFound));
            text.replace(QLatin1String("%s"), QString::fromStdString(m_fileName));
            // Page indexes count from 0, the notice from 1.
            text.replace(QLatin1String("%i"), QString::number(m_pageIndex + 1));
            painter.drawText(QRect(0, 0, textWidth, textHeight), Qt::AlignLeft | Qt::AlignTop, text);
        }
        for (int y = 0; y < textHeight; ++y) {
            // An RGB32 row is an array of QRgb, and reading it directly avoids a call per pixel.
            // The grey edges of smoothed letters turn black below 128 and stay white otherwise.
            const QRgb* row = reinterpret_cast<const QRgb*>(words.constScanLine(y));
            for (int x = 0; x < textWidth; ++x)
                if (qGray(row[x]) < 128)
                    notice.setPixel(x + 2, y + 2, 1);
        }
    }
    return notice;
}

// ---- CPageImageList ----

CPageImageList::CPageImageList(const CPageImageList& other)
{
    *this = other;
}

CPageImageList& CPageImageList::operator=(const CPageImageList& other)
{
    // Without this test, clearing the entries would empty the source as well.
    if (this == &other)
        return *this;
    m_entries.clear();
    // Each image is copied, as the list is its sole owner; empty places are copied as empty, so
    // that indexes keep their meaning.
    for (const auto& entry : other.m_entries)
        m_entries.push_back(entry ? std::make_unique<CPageImage>(*entry) : nullptr);
    return *this;
}

bool CPageImageList::operator==(const CPageImageList& other) const
{
    if (GetCount() != other.GetCount())
        return false;
    for (int i = 0; i < GetCount(); ++i) {
        const CPageImage* a = GetAt(i);
        const CPageImage* b = other.GetAt(i);
        // Unequal when just one of the two places is empty. Whether the images are loaded plays no
        // part.
        if (!a != !b || (a && (a->GetFileName() != b->GetFileName() || a->GetPageIndex() != b->GetPageIndex())))
            return false;
    }
    return true;
}

const CPageImage* CPageImageList::GetAt(int index) const
{
    // Null stands both for an index out of range and for an empty place.
    return index >= 0 && index < GetCount() ? m_entries[static_cast<std::size_t>(index)].get() : nullptr;
}

bool CPageImageList::SetAt(int index, const std::string& fileName, int pageIndex, const std::string& fallbackFolder)
{
    if (index < 0)
        return false;
    // The places between are left empty: setting index 3 in a list of one gives four places, with
    // 1 and 2 null.
    if (index >= GetCount())
        m_entries.resize(static_cast<std::size_t>(index) + 1);
    auto& entry = m_entries[static_cast<std::size_t>(index)];
    entry.reset();
    // An empty name just clears the place, and that counts as success.
    if (fileName.empty())
        return true;
    entry = std::make_unique<CPageImage>(fileName, pageIndex);
    // The entry stays when loading fails, so its name is still written out and Render draws the
    // notice for it.
    return entry->Load(fallbackFolder);
}

QImage CPageImageList::Render(int index, double zoom, std::int32_t pageWidth, std::int32_t pageHeight) const
{
    const CPageImage* entry = GetAt(index);
    // An empty place gives a null image, unlike an image that failed to load, which gives the
    // notice.
    return entry ? entry->Render(zoom, pageWidth, pageHeight) : QImage();
}

bool CPageImageList::AllLoaded() const
{
    // Empty places do not count against the result, and an empty list counts as loaded.
    return std::all_of(m_entries.begin(), m_entries.end(), [](const auto& entry) { return !entry || entry->IsLoaded(); });
}

void CPageImageList::GetEntryMarks(std::vector<int>& marks) const
{
    marks.resize(m_entries.size(), 0);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i])
            marks[i] = 0;
    }
}

void CPageImageList::AppendFrom(CPageImageList& other)
{
    // The images move without being loaded again, entry i landing at the old count plus i. The
    // other list keeps its length, but its places are now empty.
    for (auto& entry : other.m_entries)
        m_entries.push_back(std::move(entry));
}

void CPageImageList::Write(CEnfWriter& writer) const
{
    // Count and page index are stored in 16 bits, so they must stay below 65536 to be read back
    // unchanged.
    writer.WriteU16(static_cast<std::uint16_t>(m_entries.size()));
    for (const auto& entry : m_entries) {
        // An empty place is written as an empty name and page 0, which keeps the later entries at
        // their indexes.
        writer.WriteStdString(entry ? entry->GetFileName() : std::string());
        writer.WriteU16(static_cast<std::uint16_t>(entry ? entry->GetPageIndex() : 0));
    }
}

void CPageImageList::Read(CEnfReader& reader)
{
    m_entries.clear();
    const std::string path = reader.GetPath();
    // The folder of the score file is where images are looked for when their stored paths lead
    // nowhere.
    const std::string folder = path.empty() ? std::string() : std::filesystem::path(path).parent_path().string();
    const std::uint16_t count = reader.ReadU16();
    for (std::uint16_t i = 0; i < count && !reader.HasFailed(); ++i) {
        const std::string name = reader.ReadStdString();
        const std::uint16_t page = reader.ReadU16();
        // The page number was read even for an empty name, to stay in step with Write. An entry
        // cut short by a read failure is dropped, while an image that cannot be loaded does not
        // stop the reading. The list grows only up to the last named entry.
        if (!name.empty() && !reader.HasFailed())
            SetAt(i, name, page, folder);
    }
}
