#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "undo/ScoreAtomOperation.h"

class CMeasure;
class CMeasureChunk;
class CMeasureSimplePosChunk;

// The operations on one measure chunk, addressed by the path part, staff, column, measure, chunk. Each keeps the
// old value for its inverse.

// Moves a chunk to a position in its measure (SetPosition); consecutive moves of one chunk fold together.
class COpMeasureChunkMove : public CScoreAtomOperation {
public:
    COpMeasureChunkMove(CMeasureChunk* chunk, std::int32_t position);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;
    bool CanMerge(const COperation& newer) const override;
    bool Merge(std::unique_ptr<COperation> newer) override;

private:
    COpMeasureChunkMove() = default;
    std::int32_t m_old = 0;
    std::int32_t m_new = 0;
};

// Moves a chunk into another measure at its current position (DetachFromMeasure, then AttachToMeasure).
class COpMeasureChunkChangeMeasure : public CScoreAtomOperation {
public:
    COpMeasureChunkChangeMeasure(CMeasureChunk* chunk, CMeasure* measure);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpMeasureChunkChangeMeasure() = default;
    CScorePath m_to;  // the measure the chunk goes to
};

// Shows or hides a chunk (SetHidden).
class COpHideChunk : public CScoreAtomOperation {
public:
    COpHideChunk(CMeasureChunk* chunk, bool hidden);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpHideChunk() = default;
    bool m_old = false;
    bool m_new = false;
};

// Sets the vertical word of a simple-position chunk; consecutive changes of one chunk fold together.
class COpMeasureChunkSimplePosPitch : public CScoreAtomOperation {
public:
    COpMeasureChunkSimplePosPitch(CMeasureSimplePosChunk* chunk, std::uint32_t word);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;
    bool CanMerge(const COperation& newer) const override;
    bool Merge(std::unique_ptr<COperation> newer) override;

private:
    COpMeasureChunkSimplePosPitch() = default;
    std::uint32_t m_old = 0;
    std::uint32_t m_new = 0;
};

// Sets the text a chunk carries besides its kind (SetText).
class COpMeasureChunkSetUncommonName : public CScoreAtomOperation {
public:
    COpMeasureChunkSetUncommonName(CMeasureChunk* chunk, std::string text);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpMeasureChunkSetUncommonName() = default;
    std::string m_old;
    std::string m_new;
};

// Takes a chunk out of its measure. The removed chunk is kept, with its id and all its state, by the operation and
// its inverse together until one of them puts it back or both are gone.
class COpMeasureChunkDel : public CScoreAtomOperation {
public:
    explicit COpMeasureChunkDel(CMeasureChunk* chunk);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

    // Where a removed chunk waits.
    struct Holder {
        std::unique_ptr<CMeasureChunk> chunk;
        ~Holder();
    };

private:
    friend class COpMeasureChunkIns;
    COpMeasureChunkDel() = default;
    std::shared_ptr<Holder> m_holder = std::make_shared<Holder>();
};

// Puts a chunk into a measure: a new chunk of a tag made with the recorded id at the position (the first time),
// or the chunk that its inverse COpMeasureChunkDel took out.
class COpMeasureChunkIns : public CScoreAtomOperation {
public:
    // A new chunk of `tag` (made by CreateMeasureChunk) with the id, at the position, with its creation parameter.
    COpMeasureChunkIns(CMeasure* measure, std::uint32_t tag, std::int32_t position, std::uint32_t id,
                       std::int32_t parameter);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpMeasureChunkDel;
    COpMeasureChunkIns() = default;
    std::shared_ptr<COpMeasureChunkDel::Holder> m_holder;
    std::uint32_t m_chunkId = 0;
    std::uint32_t m_tag = 0;
    std::int32_t m_position = 0;
    std::int32_t m_parameter = 0;
};
