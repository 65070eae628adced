/*
 * Decides from a text survey of a PDF's pages whether their images would stay within the library's
 * size limits at a given resolution. ParsePdfSurvey finds the page count, then has
 * ParsePdfSurveyPage turn each page line into a width and height in points. CheckPdfPages feeds
 * those extents in page order to a PdfPageBudget, which keeps a running byte total and the first
 * refusal. FindPdfHeader works apart from this, on the first bytes of the file itself.
 */
#include "image/PdfInputCheck.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>

#include "image/GhostscriptLibrary.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"

namespace {

constexpr std::string_view kPdfHeader = "%PDF-";
constexpr double kPointsPerInch = 72.0;
// A page without a MediaBox gets the interpreter's default paper; this bounds both defaults (A4 and Letter).
constexpr PdfPageExtent kDefaultPaper{612, 842};
// More pages than this are not surveyed line by line (the page images they would make exceed any load).
constexpr long kMaxSurveyPages = 1 << 20;

// Pixels across `points` at `dpi`, rounded up; none when not a finite size.
std::optional<std::uint64_t> Pixels(double points, int dpi)
{
    // For example, 595 points at 200 dpi come to 1652.8 and count as 1653 pixels.
    const double pixels = std::ceil(std::fabs(points) * dpi / kPointsPerInch);
    // The bound keeps the cast below defined and lets two results be multiplied in 64 bits without
    // overflow. An extent that overflowed to infinity in the survey arithmetic ends here too.
    if (!std::isfinite(pixels) || pixels > static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::nullopt;
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(pixels));
}

// Accepts a token only when strtod consumes all of it, so "12pt" fails, as do values out of range,
// infinities and NaN.
bool ReadNumber(std::istringstream& in, double* value)
{
    std::string token;
    if (!(in >> token))
        return false;
    const char* start = token.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    *value = std::strtod(start, &end);
    return end != start && *end == '\0' && errno == 0 && std::isfinite(*value);
}

}  // namespace

// One page line: "PVPAGE <n> <x0> <y0> <x1> <y1> U <unit>" or "PVPAGE <n> none U <unit>".
std::optional<PdfPageExtent> ParsePdfSurveyPage(const std::string& line, long expectedPage)
{
    std::istringstream in(line);
    std::string tag;
    long page = 0;
    if (!(in >> tag >> page) || tag != kSurveyPageTag || page != expectedPage)
        return std::nullopt;
    PdfPageExtent extent = kDefaultPaper;
    std::string next;
    // The token after the page number is either "none" or the first coordinate; the saved position
    // lets that coordinate be read again as a number.
    const std::streampos boxStart = in.tellg();
    if (in >> next && next != "none") {
        in.seekg(boxStart);
        double box[4];
        for (double& value : box)
            if (!ReadNumber(in, &value))
                return std::nullopt;
        // Corners may come in either order: the differences can be negative until fabs below. A
        // box of 0 0 612 792 with unit 2 gives 1224 x 1584 points.
        extent = {box[2] - box[0], box[3] - box[1]};
    }
    double unit = 0;
    if (!(in >> next) || next != "U" || !ReadNumber(in, &unit) || (in >> next))
        return std::nullopt;
    extent.width = std::fabs(extent.width * unit);
    extent.height = std::fabs(extent.height * unit);
    return extent;
}

std::optional<std::uint64_t> FindPdfHeader(const std::string& path, std::string* reason)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *reason = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // Sized so that a header starting exactly kPdfMaxLeadingBytes into the file is still found
    // whole.
    std::string start(kPdfMaxLeadingBytes + kPdfHeader.size(), '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    // A file shorter than the window is no error: only the bytes really read are searched.
    start.resize(static_cast<std::size_t>(in.gcount()));
    const std::size_t at = start.find(kPdfHeader);
    if (at == std::string::npos) {
        *reason = path + ": not a PDF file (no \"%PDF-\" header in its first " +
                  std::to_string(kPdfMaxLeadingBytes) + " bytes)";
        return std::nullopt;
    }
    return at;
}

std::optional<std::vector<PdfPageExtent>> ParsePdfSurvey(const std::vector<std::string>& lines)
{
    std::size_t at = 0;
    long count = -1;
    for (; at < lines.size() && count < 0; ++at) {
        std::istringstream in(lines[at]);
        std::string tag;
        std::string rest;
        long found = -1;
        if (in >> tag && tag == kSurveyCountTag && in >> found && found >= 0 && !(in >> rest))
            count = found;
        // An excessive count returns one page more than the limit, all of default size, without
        // reading any page line.
        if (count > kMaxSurveyPages)
            return std::vector<PdfPageExtent>(static_cast<std::size_t>(kMaxSurveyPages) + 1, kDefaultPaper);
    }
    if (count < 0)
        return std::nullopt;
    std::vector<PdfPageExtent> pages;
    for (; at < lines.size() && static_cast<long>(pages.size()) < count; ++at) {
        if (lines[at].rfind(std::string(kSurveyPageTag) + " ", 0) != 0)
            continue;  // the interpreter's own warnings
        // Page lines must be numbered 1, 2, 3 and so on; a repeated, skipped or reordered page
        // voids the whole survey.
        const std::optional<PdfPageExtent> page = ParsePdfSurveyPage(lines[at], static_cast<long>(pages.size()) + 1);
        if (!page)
            return std::nullopt;
        pages.push_back(*page);
    }
    if (static_cast<long>(pages.size()) != count)
        return std::nullopt;
    return pages;
}

PdfPageBudget::PdfPageBudget(int dpi, std::string pdfPath) : m_dpi(dpi), m_pdfPath(std::move(pdfPath)) {}

bool PdfPageBudget::Add(const PdfPageExtent& page)
{
    // A refusal is final: later pages neither count nor replace its message.
    if (!m_refusal.empty())
        return false;
    ++m_pages;
    const std::optional<std::uint64_t> width = Pixels(page.width, m_dpi);
    const std::optional<std::uint64_t> height = Pixels(page.height, m_dpi);
    if (!width || !height || *width > static_cast<std::uint64_t>(kImgMaxSide) ||
        *height > static_cast<std::uint64_t>(kImgMaxSide) || *width * *height > kImgMaxPagePixels) {
        std::ostringstream size;
        size << page.width << " x " << page.height << " pt";
        if (width && height)
            size << ", " << *width << " x " << *height << " pixels at " << m_dpi << " dpi";
        m_refusal = m_pdfPath + ": page " + std::to_string(m_pages) + " measures " + size.str() +
                    ", more than a page image may hold (" + std::to_string(kImgMaxSide) + " pixels a side, " +
                    std::to_string(kImgMaxPagePixels) + " pixels); nothing was rendered";
        return false;
    }
    // The same measure as the TIFF reader's: bytes of 1-bit rows, each padded to 4 bytes.
    m_bytes += static_cast<std::int64_t>((*width + 31) / 32 * 4 * *height);
    // A page 1700 pixels wide takes 54 words, or 216 bytes, a row; with 2339 rows that is 505,224
    // bytes. Stopping at the first excess keeps the total at most one page above the limit.
    if (m_bytes > kImgMaxShellPixelBytes) {
        m_refusal = m_pdfPath + ": its first " + std::to_string(m_pages) + " pages would already take more than the " +
                    std::to_string(kImgMaxShellPixelBytes >> 20) +
                    " MB of page images one file may make; nothing was rendered";
        return false;
    }
    return true;
}

std::string CheckPdfPages(const std::vector<PdfPageExtent>& pages, int dpi, const std::string& pdfPath)
{
    if (pages.empty())
        return pdfPath + ": the file holds no page";
    PdfPageBudget budget(dpi, pdfPath);
    for (const PdfPageExtent& page : pages)
        if (!budget.Add(page))
            break;
    return budget.Refusal();
}
