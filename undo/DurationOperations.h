#pragma once

#include <cstdint>
#include <memory>

#include "undo/ScoreAtomOperation.h"

class CDurationChunk;
class CVerticalEventChunk;

// The operations on a stem or rest that the vertical events use: a parameter by kind, the voice slot, the fixed
// voice, and the move into another event. A duration object is addressed through its event's measure, the
// event's id and its own id.

// Sets a parameter by kind (CDurationChunk::SetParam).
class COpStemParamChg : public CScoreAtomOperation {
public:
    COpStemParamChg(CDurationChunk* chunk, int kind, std::int32_t value);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpStemParamChg() = default;
    int m_kind = 0;
    std::int32_t m_new = 0;
    std::int32_t m_old = 0;
};

// Moves the object into another slot of its event; the chunk of that slot, if any, takes the old slot.
class COpDurationChunkVoice : public CScoreAtomOperation {
public:
    COpDurationChunkVoice(CDurationChunk* chunk, int voice);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpDurationChunkVoice() = default;
    int m_new = 0;
    int m_old = 0;
};

// Sets the voice the user fixed for the object (-1 for none).
class COpDurationChunkPermanentVoice : public CScoreAtomOperation {
public:
    COpDurationChunkPermanentVoice(CDurationChunk* chunk, int voice);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpDurationChunkPermanentVoice() = default;
    int m_new = -1;
    int m_old = -1;
};

// Moves the object out of its event into a slot of another event (-1: the first free one).
class COpDurationChunkChangeVe : public CScoreAtomOperation {
public:
    COpDurationChunkChangeVe(CDurationChunk* chunk, CVerticalEventChunk* target, int slot);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpDurationChunkChangeVe() = default;
    CScorePath m_to;  // the target event (levels 0 to 4)
    int m_slot = -1;
    int m_oldSlot = -1;
};

// Makes an empty stem (kind 0) or rest (kind 1) with the recorded id and code in a slot of the event.
class COpStemIns : public CScoreAtomOperation {
public:
    COpStemIns(CVerticalEventChunk* event, int slot, int kind, std::int32_t code, std::uint32_t id);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpStemDel;
    COpStemIns() = default;
    int m_voice = -1;
    std::int32_t m_code = 4;
    int m_kind = 0;
};

// Takes the stem (with its notes) or rest out of its event and deletes it.
class COpStemDel : public CScoreAtomOperation {
public:
    explicit COpStemDel(CDurationChunk* chunk);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpStemIns;
    COpStemDel() = default;
    int m_voice = -1;
    int m_kind = 0;
    std::int32_t m_code = 4;
};

// Shows or hides a stem or rest.
class COpHideDurationChunk : public CScoreAtomOperation {
public:
    COpHideDurationChunk(CDurationChunk* chunk, bool hidden);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpHideDurationChunk() = default;
    bool m_old = false;
    bool m_new = false;
};
