// Where score objects take their memory: the arena of a load while its scope lives, the heap otherwise; the room
// of an arena's growing blocks never overlaps, and the arena goes with the last of its objects.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ObjectArena.h"
#include "core/EnfStream.h"
#include "core/TypeTags.h"
#include "notation/NoteChunk.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/ScoreGenerator.h"

namespace {

TEST(ObjectArena, RoomOfEverySizeStaysApartAcrossTheGrowingBlocks)
{
    CObjectArena* arena = CObjectArena::Create();
    // Sizes below, at and past the first block and past a quarter of the last small one (a block of its own), in
    // enough rounds to fill the small blocks and go on into huge ones.
    const std::vector<std::size_t> sizes = {8, 24, 136, 4096, 5000, 70000, 40, 300000, 16};
    std::vector<std::pair<unsigned char*, std::size_t>> taken;
    {
        CObjectArena::CScope scope(arena);
        for (int round = 0; round < 120; ++round) {
            for (const std::size_t size : sizes) {
                auto* room = static_cast<unsigned char*>(CObjectArena::Allocate(size));
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(room) % alignof(void*), 0u) << size;
                for (std::size_t i = 0; i < size; ++i)
                    room[i] = static_cast<unsigned char>(taken.size() + i);
                taken.emplace_back(room, size);
            }
        }
    }
    EXPECT_EQ(arena->GetLiveCount(), taken.size());
    // Every piece still holds what was written into it: no later piece took any of its room.
    for (std::size_t k = 0; k < taken.size(); ++k) {
        const auto [room, size] = taken[k];
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < size; ++i)
            wrong += room[i] != static_cast<unsigned char>(k + i) ? 1 : 0;
        EXPECT_EQ(wrong, 0u) << "piece " << k << " of " << size << " bytes";
    }
    CObjectArena::ReleaseOwner(arena);
    // The pieces hold the arena now; the last one freed takes it (the leak sanitizer reports a block left over).
    for (const auto& [room, size] : taken)
        CObjectArena::Free(room, size);
}

// A large model's blocks are huge pages (aligned to 2 MB); when its arena goes they serve the next arena, which
// finds its memory mapped already.
TEST(ObjectArena, AClosedArenasHugeBlocksServeTheNextArena)
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} * 1024 * 1024;
    constexpr std::size_t kObjectBytes = 1016;  // with its header, 1 KB
    // Fills a new arena with 6 MB of objects; answers the huge pages that hold the objects past the first
    // megabyte, which the small blocks (half a megabyte in all) cannot hold.
    const auto fill = [] {
        CObjectArena* arena = CObjectArena::Create();
        std::set<std::uintptr_t> hugeBlocks;
        std::vector<void*> objects;
        {
            CObjectArena::CScope scope(arena);
            for (int i = 0; i < 6 * 1024; ++i) {
                objects.push_back(CObjectArena::Allocate(kObjectBytes));
                if (i >= 1024)
                    hugeBlocks.insert(reinterpret_cast<std::uintptr_t>(objects.back()) / kHugePage * kHugePage);
            }
        }
        CObjectArena::ReleaseOwner(arena);
        for (void* object : objects)
            CObjectArena::Free(object, kObjectBytes);
        return hugeBlocks;
    };
    const std::set<std::uintptr_t> first = fill();
    EXPECT_GE(first.size(), 2u);
    EXPECT_EQ(fill(), first);
}

TEST(ObjectArena, ScoreObjectsComeFromTheArenaOnlyInsideAScope)
{
    CObjectArena* arena = CObjectArena::Create();
    std::unique_ptr<CScoreObject> inside;
    std::unique_ptr<CNoteChunk> note;
    std::vector<CScoreObject*, CObjectArenaAllocator<CScoreObject*>> list;
    {
        CObjectArena::CScope scope(arena);
        inside = std::make_unique<CScoreObject>(MakeTag("note"), 1);
        note = std::make_unique<CNoteChunk>(7, 0, 0);
        list.reserve(4);
        EXPECT_EQ(arena->GetLiveCount(), 3u) << "two objects and the list's room";
    }
    auto outside = std::make_unique<CScoreObject>(MakeTag("note"), 2);
    list.reserve(64);  // grown on the heap: the arena's room given back
    EXPECT_EQ(arena->GetLiveCount(), 2u);
    CObjectArena::ReleaseOwner(arena);
    // The objects outlive the owner and stay whole.
    EXPECT_EQ(inside->GetId(), 1u);
    EXPECT_EQ(note->GetTag(), MakeTag("note"));
    EXPECT_EQ(arena->GetLiveCount() + 1, 2u) << "the count reads one short once the owner has let go";
    inside.reset();
    note.reset();  // the last: the arena goes (the address sanitizer reports a freed block touched after)
    EXPECT_EQ(outside->GetId(), 2u);
}

// A loaded score's objects, notes waiting for their stems and events' pending voices come from the load's arena:
// a score read and written again reads and writes the same bytes (a load gives the objects fresh ids in file
// order, so the second writing is the one to compare), and each goes whole with its arena (the leak sanitizer
// reports an arena left over, the address sanitizer a freed block touched).
TEST(ObjectArena, ALoadedScoreWritesAsItWasReadAndGoesWithItsArena)
{
    CEnfWriter generated;
    {
        CParlivento4Doc made;
        made.SetScore(std::make_unique<CScore>());
        testsupport::ScoreGeneratorOptions options;
        options.staves = 2;
        options.columns = 6;
        testsupport::GenerateScore(*made.GetScore(), options);
        made.GetScore()->SaveEnf(generated, false);
    }
    // Loads `from` into a document of its own and writes the loaded score into `to`.
    const auto loadAndWrite = [](const CEnfWriter& from, CEnfWriter& to) {
        CParlivento4Doc document;
        document.SetScore(std::make_unique<CScore>());
        CEnfReader reader(from, &document);
        std::string error;
        ASSERT_TRUE(reader.ReadFileHeader());
        ASSERT_TRUE(document.GetScore()->ReadRecords(reader, &error)) << error;
        document.GetScore()->SaveEnf(to, false);
    };
    CEnfWriter once;
    loadAndWrite(generated, once);
    CEnfWriter twice;
    loadAndWrite(once, twice);
    const std::vector<std::uint8_t> first(once.GetBuffer(), once.GetBuffer() + once.GetLength());
    const std::vector<std::uint8_t> second(twice.GetBuffer(), twice.GetBuffer() + twice.GetLength());
    EXPECT_EQ(first.size(), generated.GetLength());
    EXPECT_TRUE(first == second);
}

}  // namespace
