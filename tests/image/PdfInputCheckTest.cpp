// What the PDF conversion checks before rendering: the header of the file, the page survey's lines and the sizes
// the image library accepts.
#include "image/PdfInputCheck.h"

#include <fstream>

#include <gtest/gtest.h>

#include "image/ImgBitmap.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;

TEST(FindPdfHeader, AtMost1024LeadingBytes)
{
    const fs::path folder = testsupport::FreshOutputFolder("FindPdfHeader");
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::uint64_t> offset;
    };
    const Case cases[] = {
        {"plain", "%PDF-1.7\n...", 0},
        {"after 1024 bytes", std::string(1024, 'x') + "%PDF-1.4\n", 1024},
        {"after 1025 bytes", std::string(1025, 'x') + "%PDF-1.4\n", std::nullopt},
        {"after a PostScript line", "%!PS\n(x) print\n%PDF-1.4\n", 15},
        {"header cut short", "%PDF", std::nullopt},
        {"PostScript", "%!PS-Adobe-3.0\nshowpage\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string path = (folder / c.name).string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::string reason;
        EXPECT_EQ(FindPdfHeader(path, &reason), c.offset) << c.name;
        if (!c.offset) {
            EXPECT_NE(reason.find(path), std::string::npos) << reason;
            EXPECT_NE(reason.find("%PDF-"), std::string::npos) << reason;
        }
    }
    std::string reason;
    EXPECT_FALSE(FindPdfHeader((folder / "missing.pdf").string(), &reason));
    EXPECT_NE(reason.find("missing.pdf"), std::string::npos) << reason;
}

TEST(ParsePdfSurvey, CountThenOneLinePerPageInOrder)
{
    using Lines = std::vector<std::string>;
    const auto sizes = [](const Lines& lines) {
        std::vector<std::pair<double, double>> result;
        if (const auto pages = ParsePdfSurvey(lines))
            for (const PdfPageExtent& page : *pages)
                result.emplace_back(page.width, page.height);
        else
            result.emplace_back(-1, -1);
        return result;
    };
    using Sizes = std::vector<std::pair<double, double>>;
    const Sizes refused = {{-1, -1}};
    // Boxes of any corner order, the UserUnit, a page without a box, and warnings of the interpreter between.
    EXPECT_EQ(sizes({"   **** Warning: something", "PVPAGES 3", "PVPAGE 1 0 0 595 842 U 1",
                     "   **** Error: something else", "PVPAGE 2 100 842.5 0 0 U 2.5", "PVPAGE 3 none U 1"}),
              (Sizes{{595, 842}, {250, 2106.25}, {612, 842}}));
    EXPECT_EQ(sizes({"PVPAGES 0"}), Sizes{});
    EXPECT_EQ(sizes({}), refused);
    EXPECT_EQ(sizes({"PVPAGES 2", "PVPAGE 1 0 0 595 842 U 1"}), refused) << "a page missing";
    EXPECT_EQ(sizes({"PVPAGES 2", "PVPAGE 2 0 0 595 842 U 1", "PVPAGE 1 0 0 595 842 U 1"}), refused) << "order";
    EXPECT_EQ(sizes({"PVPAGES 1", "PVPAGE 1 0 0 595 U 1"}), refused) << "three numbers";
    EXPECT_EQ(sizes({"PVPAGES 1", "PVPAGE 1 0 0 595 842 9 U 1"}), refused) << "five numbers";
    EXPECT_EQ(sizes({"PVPAGES 1", "PVPAGE 1 0 0 /Foo 842 U 1"}), refused) << "a name";
    EXPECT_EQ(sizes({"PVPAGES 1", "PVPAGE 1 0 0 595 842 U nan"}), refused) << "no unit";
    EXPECT_EQ(sizes({"PVPAGES 1", "PVPAGE 1 0 0 1e999 842 U 1"}), refused) << "beyond a double";
    EXPECT_EQ(sizes({"PVPAGES -1"}), refused);
    EXPECT_EQ(sizes({"PVPAGES x"}), refused);
}

TEST(CheckPdfPages, EachPageAndAllTogetherWithinTheImageLibrarysLimits)
{
    const std::string pdf = "/music/score.pdf";
    const PdfPageExtent a4{595, 842};
    EXPECT_EQ(CheckPdfPages({a4, a4}, 350, pdf), "");
    EXPECT_NE(CheckPdfPages({}, 350, pdf).find("no page"), std::string::npos);

    // 200,000 points are 972,223 pixels at 350 dpi: within a side, far beyond a page's pixels.
    const std::string huge = CheckPdfPages({a4, {200000, 200000}}, 350, pdf);
    EXPECT_EQ(huge.rfind(pdf + ": page 2 measures 200000 x 200000 pt, 972223 x 972223 pixels at 350 dpi", 0), 0u)
        << huge;
    // One side beyond 2^20 pixels, the other a sliver.
    EXPECT_NE(CheckPdfPages({{216000, 1}}, 350, pdf).find("page 1 measures"), std::string::npos);
    // The largest square page that passes (32,764 pixels a side), and one point more.
    EXPECT_EQ(CheckPdfPages({{6740, 6740}}, 350, pdf), "");
    EXPECT_NE(CheckPdfPages({{6741, 6741}}, 350, pdf), "");
    EXPECT_NE(CheckPdfPages({{1e300, 1e300}}, 350, pdf), "");

    // All pages together: 6,000-point squares take 106 MB each as page images; 40 pass the 4 GB of one load, 41 not.
    const PdfPageExtent big{6000, 6000};
    EXPECT_EQ(CheckPdfPages(std::vector<PdfPageExtent>(40, big), 350, pdf), "");
    const std::string many = CheckPdfPages(std::vector<PdfPageExtent>(41, big), 350, pdf);
    EXPECT_EQ(many.rfind(pdf + ": its first 41 pages would already take more than the 4096 MB", 0), 0u) << many;
    // 20,000 A4 pages.
    EXPECT_NE(CheckPdfPages(std::vector<PdfPageExtent>(20000, a4), 350, pdf), "");
    EXPECT_EQ(CheckPdfPages(std::vector<PdfPageExtent>(2000, a4), 350, pdf), "");
}
