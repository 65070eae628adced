#pragma once

#include <cstdint>
#include <memory>

#include "undo/ScoreAtomOperation.h"

class CNoteChunk;
class CStemChunk;

// The operations on note heads, addressed through the event's measure, the event, the stem and the note.

// Makes a note with the recorded id at the position word on the stem.
class COpNoteHeadIns : public CScoreAtomOperation {
public:
    COpNoteHeadIns(CStemChunk* stem, std::int32_t word, std::uint32_t id);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpNoteHeadDel;
    COpNoteHeadIns() = default;
    std::int32_t m_word = 0;
};

// Takes the note out of its stem and deletes it.
class COpNoteHeadDel : public CScoreAtomOperation {
public:
    explicit COpNoteHeadDel(CNoteChunk* note);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpNoteHeadIns;
    COpNoteHeadDel() = default;
    std::int32_t m_word = 0;
};

// Sets a note parameter by kind (0 accidental, 1 position word, 2 velocity, 3 head shape); consecutive changes of
// the same parameter of one note fold together.
class COpNoteHeadParam : public CScoreAtomOperation {
public:
    COpNoteHeadParam(CNoteChunk* note, int kind, std::int32_t value);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;
    bool CanMerge(const COperation& newer) const override;
    bool Merge(std::unique_ptr<COperation> newer) override;

private:
    COpNoteHeadParam() = default;
    std::int32_t m_new = 0;
    std::int32_t m_old = 0;
    int m_kind = 0;
};

// Moves a note to another stem.
class COpNoteHeadChgStem : public CScoreAtomOperation {
public:
    COpNoteHeadChgStem(CNoteChunk* note, CStemChunk* stem);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpNoteHeadChgStem() = default;
    CScorePath m_to;  // the destination stem (levels 0 to 5)
};
