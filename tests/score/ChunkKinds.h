#pragma once

// Minimal notation kinds for the score-model tests: a dynamics-like symbol with one vertical word and a vertical
// event that carries only its time. The real kinds come with the notation objects.

#include <memory>

#include "score/Chunk.h"
#include "core/TypeTags.h"
#include "score/EnfRecordFactory.h"
#include "core/EnfStream.h"

namespace scoretest {

// A symbol with a vertical word ("dyns") and one own field, a volume byte.
class SymbolChunk : public CMeasureSimplePosChunk {
public:
    explicit SymbolChunk(std::uint32_t id) : CMeasureSimplePosChunk(MakeTag("dyns"), id) {}
    void Read(CEnfReader& reader) override
    {
        CMeasureSimplePosChunk::Read(reader);
        volume = reader.ReadU8();
    }
    void WriteBody(CEnfWriter& writer, int mode) const override
    {
        CMeasureSimplePosChunk::WriteBody(writer, mode);
        writer.WriteU8(volume);
    }
    // Refuses positions beyond `limit` (or, when `exact` is set, every other position) and proposes `limit`
    // (or `exact`) instead.
    bool CanPlaceAt(std::int32_t position, std::int32_t* alternative) const override
    {
        if (exact >= 0) {
            if (alternative)
                *alternative = exact;
            return position == exact;
        }
        if (position <= limit)
            return true;
        if (alternative)
            *alternative = limit;
        return false;
    }

    std::uint8_t volume = 0;
    std::int32_t limit = 32768;
    std::int32_t exact = -1;
};

// A plain measure chunk ("brth") that refuses positions beyond `limit` and proposes `limit` instead.
class PlainChunk : public CMeasureChunk {
public:
    explicit PlainChunk(std::uint32_t id) : CMeasureChunk(MakeTag("brth"), id) {}
    bool CanPlaceAt(std::int32_t position, std::int32_t* alternative) const override
    {
        if (alternative)
            *alternative = limit;
        return position <= limit;
    }
    std::int32_t limit = 32768;
};

// A vertical event ("vert") with a time and nothing else.
class EventChunk : public CMeasureChunk {
public:
    explicit EventChunk(std::uint32_t id, std::int32_t time = 0) : CMeasureChunk(MakeTag("vert"), id), time(time) {}
    std::int32_t GetEventTime() const override { return time; }
    void Read(CEnfReader& reader) override
    {
        CMeasureChunk::Read(reader);
        time = static_cast<std::int32_t>(reader.ReadU32());
    }
    void WriteBody(CEnfWriter& writer, int mode) const override
    {
        CMeasureChunk::WriteBody(writer, mode);
        writer.WriteU32(static_cast<std::uint32_t>(time));
    }

    std::int32_t time = 0;
};

template <class T>
std::unique_ptr<T> MakeAt(std::uint32_t id, std::int32_t position)
{
    auto chunk = std::make_unique<T>(id);
    chunk->SetPosition(position);
    return chunk;
}

// The registry of the score tree plus the test kinds.
inline CEnfRecordRegistry TestRegistry()
{
    CEnfRecordRegistry registry = CEnfRecordRegistry::Default();
    registry.Register(MakeTag("dyns"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<SymbolChunk>(id); });
    registry.Register(MakeTag("vert"), [](std::uint32_t id, std::uint32_t) { return std::make_unique<EventChunk>(id); });
    return registry;
}

}  // namespace scoretest
