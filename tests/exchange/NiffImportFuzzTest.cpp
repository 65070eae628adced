// A bounded random-mutation run over the NIFF reader and import: files of every chunk kind the import reads,
// written by the program's writer, are damaged in many seeded ways (bytes flipped, runs copied, sizes changed,
// pieces cut out) and imported. Each must be refused with a message or imported into a whole grid; the sanitizers
// of the test build watch for reads out of bounds, leaks and undefined behaviour. The same reader runs under
// libFuzzer for as long as asked in scripts/fuzz.sh (kind "niff"), seeded from tests/data/niff.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/exchange/NiffImportFixture.h"
#include "tests/support/TestFolders.h"

using namespace niffimport_test;

namespace {

// A file with a chunk of every kind the import reads, over two systems.
std::string RichFile()
{
    NiffFile file;
    chk_FontDescr* font = file.root.NewChunk<chk_FontDescr>(file.fonts);
    font->SetShort(0, file.Text("Liberation Serif"));
    font->SetShort(2, 240);
    file.Page();
    for (int system = 0; system < 2; ++system) {
        file.System();
        for (int staff = 0; staff < 2; ++staff) {
            file.Staff(staff, -1, static_cast<std::int16_t>(300 + 1200 * system + 300 * staff));
            file.MeasureStart(0);
            file.Event(0);
            chk_Clef* clef = file.Add<chk_Clef>();
            clef->SetByte(0, 1);
            file.Add<chk_KeySgn>()->SetSignedByte(0, 10);
            chk_TimeSgn* time = file.Add<chk_TimeSgn>();
            time->SetByte(0, 3);
            time->SetByte(1, 4);
            file.Event(100);
            chk_Stem* stem = file.Stem();
            file.Short<tag_VoiceID>(stem, 1);
            chk_Tuplet* tuplet = file.Add<chk_Tuplet>();
            file.Short<tag_ID>(tuplet, 1);
            file.Short<tag_NumNodes>(tuplet, 2);
            tag_TupletDes* description = file.root.NewTag<tag_TupletDes>(tuplet);
            description->SetShort(0, 3);
            description->SetShort(4, 2);
            file.Note(4, 2);
            file.Add<chk_Accidental>()->SetByte(0, 2);
            file.Add<chk_AugmnDot>();
            chk_Slur* slur = file.Add<chk_Slur>();
            file.Short<tag_ID>(slur, 2);
            file.Short<tag_NumNodes>(slur, 2);
            file.Short<tag_NumNodes>(file.Add<chk_Tie>(), 2);
            chk_Ornament* trill = file.Add<chk_Ornament>();
            trill->SetShort(0, 7);
            file.Short<tag_NumNodes>(trill, 1);
            file.Short<tag_Width>(trill, 60);
            file.Event(400);
            file.Stem();
            chk_Beam* beam = file.Add<chk_Beam>();
            beam->SetByte(0, 1);
            file.Add<chk_Tuplet>();
            file.Short<tag_ID>(file.Add<chk_Tuplet>(), 1);
            file.Note(4, 4);
            chk_Slur* end = file.Add<chk_Slur>();
            file.Short<tag_ID>(end, 2);
            file.Add<chk_Articln>()->SetShort(0, 8);
            file.Event(600);
            chk_Rest* rest = file.Rest(12);
            file.Short<tag_RestCount>(rest, 3);
            file.Add<chk_Dynamic>()->SetByte(0, 5);
            chk_Tempo* tempo = file.Add<chk_Tempo>();
            tempo->SetShort(0, file.Text("Allegro"));
            chk_Hairpin* hairpin = file.Add<chk_Hairpin>();
            file.Place(hairpin, 0, 0);
            file.Short<tag_Width>(hairpin, 100);
            file.Short<tag_Height>(hairpin, 10);
            file.MeasureStart(900);
            file.Add<chk_Barline>()->SetByte(0, 1);
            file.Add<chk_RepeatSign>()->SetShort(0, 17);
        }
    }
    return file.Bytes();
}

// One damage of `bytes`, chosen by `random`.
void Damage(std::string& bytes, std::mt19937& random)
{
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    if (bytes.empty())
        return;
    switch (pick(5)) {
    case 0: // flip a byte
        bytes[pick(bytes.size())] = static_cast<char>(random());
        break;
    case 1: { // a small number at a place where sizes, counts and offsets live
        const std::size_t at = pick(bytes.size());
        const std::uint8_t values[] = { 0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE };
        bytes[at] = static_cast<char>(values[pick(sizeof values)]);
        break;
    }
    case 2: { // cut a piece out
        const std::size_t at = pick(bytes.size());
        bytes.erase(at, pick(std::min<std::size_t>(64, bytes.size() - at)) + 1);
        break;
    }
    case 3: { // repeat a piece
        const std::size_t at = pick(bytes.size());
        const std::size_t length = pick(std::min<std::size_t>(64, bytes.size() - at)) + 1;
        bytes.insert(pick(bytes.size()), bytes.substr(at, length));
        break;
    }
    default: // cut the end off
        bytes.resize(pick(bytes.size()));
        break;
    }
}

TEST(NiffImportFuzz, DamagedFilesAreRefusedOrImportedIntoAWholeGrid)
{
    const std::string rich = RichFile();
    {
        Imported whole(rich, "fuzz-seed");
        ASSERT_EQ(whole.result, 1);
        std::string why;
        ASSERT_TRUE(whole.Grid().CheckGrid(&why)) << why;
    }
    // Writes the seed beside the test output, where scripts/fuzz.sh can take it from.
    if (const char* folder = std::getenv("PARLIVENTO_NIFF_SEEDS")) {
        std::ofstream(std::filesystem::path(folder) / "rich.nif", std::ios::binary) << rich;
    }
    std::mt19937 random(20261214);
    int imported = 0;
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::string bytes = rich;
        const int damages = 1 + static_cast<int>(random() % 4);
        for (int d = 0; d < damages; ++d)
            Damage(bytes, random);
        Imported result(bytes, "fuzz");
        if (result.result) {
            ++imported;
            ASSERT_NE(result.part, nullptr) << "round " << round;
            std::string why;
            EXPECT_TRUE(result.Grid().CheckGrid(&why)) << "round " << round << ": " << why;
        } else {
            ++refused;
            EXPECT_FALSE(result.message.empty()) << "round " << round;
            EXPECT_EQ(result.Score().GetPartCount(), result.partsBefore) << "round " << round;
        }
    }
    // Both answers occur: the damages reach the reader's checks and the import's.
    EXPECT_GT(imported, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
