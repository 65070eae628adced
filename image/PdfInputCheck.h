#pragma once

// What the PDF conversion checks before it renders anything: that the file is a PDF (its header), and that the
// pages the interpreter's survey reports are pages the image library will take, alone and all together.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Leading bytes a PDF header may follow, as PDF readers allow.
inline constexpr std::size_t kPdfMaxLeadingBytes = 1024;

// The offset of the header "%PDF-" in the file, when it starts within the first kPdfMaxLeadingBytes bytes;
// none (with the reason, naming the file) when the file cannot be read or has no such header.
std::optional<std::uint64_t> FindPdfHeader(const std::string& path, std::string* reason);

// One page as the survey reports it: its MediaBox's size in points times its UserUnit.
struct PdfPageExtent {
    double width = 0;
    double height = 0;
};

// Reads the survey's output lines; none when they do not hold a count and one well-formed line for every page in
// order (a page without a box counts as the largest default paper, 612 x 842 points).
std::optional<std::vector<PdfPageExtent>> ParsePdfSurvey(const std::vector<std::string>& lines);

// One page line of the survey, when it is the well-formed line of page `expectedPage`.
std::optional<PdfPageExtent> ParsePdfSurveyPage(const std::string& line, long expectedPage);

// The pages of one file taken one by one, as the survey reports them, against the limits of the image library:
// each page at most one page image, all of them at most what one load may hold. Refuses from the first page
// that passes a limit, so that a survey can be stopped there.
class PdfPageBudget {
public:
    PdfPageBudget(int dpi, std::string pdfPath);
    // False (and the refusal set) when this page passes a limit.
    bool Add(const PdfPageExtent& page);
    std::size_t Pages() const { return m_pages; }
    // Why the pages are refused, naming the file; empty while they are accepted.
    const std::string& Refusal() const { return m_refusal; }

private:
    int m_dpi;
    std::string m_pdfPath;
    std::size_t m_pages = 0;
    std::int64_t m_bytes = 0;
    std::string m_refusal;
};

// Why pages rendered at `dpi` would be refused by the image library (a page beyond the size of one page image,
// or all of them beyond what one load may hold), naming the file; empty when they are accepted.
std::string CheckPdfPages(const std::vector<PdfPageExtent>& pages, int dpi, const std::string& pdfPath);
