// A bounded run of the recognition fuzz target in the test build: page files that ended the program with a
// segmentation fault during File > Recognize... (a row below the page read through a null row record), the
// starting pages of the fuzz target (tests/data/recognition-pages, made by tools/make_recognition_seeds.py), Group 4
// files with two bytes of their data changed, and pages made from the starting pages' bytes damaged in many seeded
// ways. Each is recognised as File > Recognize... recognises a page file (the batch with one worker) and is
// recognised into a score or passed over; the sanitizers of the test build watch every stage. A fault on a worker
// thread would take every document of the running program with it: the batch catches exceptions only. The same
// pages run under libFuzzer for as long as asked in scripts/fuzz.sh (kind "recognition").
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "score/Score.h"
#include "tests/support/TestFolders.h"
#include "tools/RecognitionProbe.h"
#include "tools/RecognitionRun.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A copy of a page file with the bytes at a third and two thirds of its length changed: inside the Group 4 data
// of a one-page file whose directory follows the data (the reader takes what decodes, and the rest of the page
// comes out as streaks of noise).
fs::path WithTwoBytesChanged(const fs::path& file, const fs::path& folder)
{
    std::vector<std::uint8_t> bytes = ReadBytes(file);
    bytes[bytes.size() / 3] ^= 0x5A;
    bytes[2 * bytes.size() / 3] ^= 0xC3;
    const fs::path changed = folder / ("changed-" + file.filename().string());
    WriteBytes(changed, bytes);
    return changed;
}

// One damage of a page's bytes, chosen by `random`: a byte flipped or set to an edge value, a piece cut out or
// repeated, the end cut off or bytes added (which damage the drawn page's rows).
void Damage(std::vector<std::uint8_t>& bytes, std::mt19937& random)
{
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    if (bytes.empty()) {
        bytes.push_back(static_cast<std::uint8_t>(random()));
        return;
    }
    switch (pick(6)) {
    case 0:
        bytes[pick(bytes.size())] = static_cast<std::uint8_t>(random());
        break;
    case 1: {
        const std::uint8_t values[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
        bytes[pick(bytes.size())] = values[pick(sizeof values)];
        break;
    }
    case 2: {
        const std::size_t at = pick(bytes.size());
        bytes.erase(bytes.begin() + static_cast<long>(at),
                    bytes.begin() + static_cast<long>(at + pick(std::min<std::size_t>(14, bytes.size() - at)) + 1));
        break;
    }
    case 3: {
        const std::size_t at = pick(bytes.size());
        const std::size_t length = pick(std::min<std::size_t>(14, bytes.size() - at)) + 1;
        const std::vector<std::uint8_t> piece(bytes.begin() + static_cast<long>(at),
                                              bytes.begin() + static_cast<long>(at + length));
        bytes.insert(bytes.begin() + static_cast<long>(pick(bytes.size())), piece.begin(), piece.end());
        break;
    }
    case 4:
        bytes.resize(pick(bytes.size()));
        break;
    default:
        for (int i = 0; i < 3; ++i)
            bytes.push_back(static_cast<std::uint8_t>(random()));
        break;
    }
}

// recog_eval's --option=ID:VALUE reaches bool settings as well as int ones (a bool setting was left alone before).
TEST(RecognitionOptions, AnOptionSetsBoolAndIntSettings)
{
    EXPECT_FALSE(recogeval::AcceptanceOptions().implied);
    EXPECT_TRUE(recogeval::AcceptanceOptions({{518, 1}}).implied);
    EXPECT_FALSE(recogeval::AcceptanceOptions({{517, 0}}).triplets);
    EXPECT_EQ(recogeval::AcceptanceOptions({{525, 3}}).joinVoices, 3);
}

class RecognitionFuzz : public ::testing::Test {
protected:
    recogeval::CFactorySettings settings;
    const TRecogOptions options = recogeval::AcceptanceOptions();
    const fs::path folder = testsupport::FreshOutputFolder("recognition-fuzz");
};

// Page files as the user hands them to File > Recognize...: the page with note-like blobs by its bottom edge that
// ended the program, and Group 4 files with two bytes changed.
TEST_F(RecognitionFuzz, HostilePageFilesAreRecognisedOrPassedOver)
{
    const fs::path hostile = testsupport::TestDataFile("hostile/recognition-rest-ink-null-row.tif");
    const ImgBitmapPtr drawn =
        recognitionprobe::PageFromBytes(ReadBytes(testsupport::TestDataFile("recognition-pages/staves-and-heads.bin")));
    ASSERT_TRUE(drawn);
    const fs::path drawnFile = folder / "staves-and-heads.tif";
    ASSERT_TRUE(recognitionprobe::RecognizePage(*drawn, drawnFile, options).score) << "the drawn page is music";
    struct TCase {
        const char* what;
        fs::path file;
    };
    const TCase cases[] = {
        {"twelve staves with blobs by the bottom edge", hostile},
        {"the same with two bytes of its data changed", WithTwoBytesChanged(hostile, folder)},
        {"a drawn page with two bytes of its data changed", WithTwoBytesChanged(drawnFile, folder)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const recogeval::TPageRecognition result = recogeval::RecognizeTiffPage(c.file.string(), 1, options);
        if (result.score) {
            EXPECT_GT(result.score->GetPartCount(), 0);
        }
    }
}

// The starting pages, then pages from their bytes damaged one to four times, 60 in all.
TEST_F(RecognitionFuzz, StartingPagesAndTheirDamagedCopiesAreRecognisedOrPassedOver)
{
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const fs::directory_entry& entry : fs::directory_iterator(testsupport::TestDataFile("recognition-pages")))
        if (entry.path().extension() == ".bin")
            seeds.push_back(ReadBytes(entry.path()));
    ASSERT_GE(seeds.size(), 4u);
    std::sort(seeds.begin(), seeds.end());
    std::mt19937 random(20261217);
    int recognised = 0, passed = 0;
    for (std::size_t round = 0; round < seeds.size() + 40; ++round) {
        std::vector<std::uint8_t> bytes = seeds[round % seeds.size()];
        if (round >= seeds.size()) {
            const int damages = 1 + static_cast<int>(random() % 4);
            for (int d = 0; d < damages; ++d)
                Damage(bytes, random);
        }
        const ImgBitmapPtr page = recognitionprobe::PageFromBytes(bytes);
        ASSERT_TRUE(page) << "round " << round;
        const recogeval::TPageRecognition result = recognitionprobe::RecognizePage(*page, folder / "page.tif", options);
        (result.score ? recognised : passed) += 1;
    }
    // Both answers occur: the pages reach the stages that read music, and the ones that give up.
    EXPECT_GT(recognised, 0);
    EXPECT_GT(passed, 0);
}

}  // namespace
