#pragma once

#include <cstdint>
#include <memory>

#include "undo/ScoreAtomOperation.h"

class CBarlineChunk;
class CJumpChunk;

// The operations on barlines and on the jumps that hang on them. A barline is addressed by its part (level 0) and
// its own id (level 4) and looked up in the part on every execution; a jump additionally by its id (level 5)
// among its barline's jumps.
class CBarlineAtomOperation : public CScoreAtomOperation {
protected:
    CBarlineAtomOperation() = default;
    // Fills the path from the live barline (and the jump id, when not 0).
    void SetBarlinePath(CBarlineChunk* barline, std::uint32_t jumpId);
    // The barline of the path in its part; null when the part or the barline is gone.
    CBarlineChunk* FindBarline();
    // The jump of the path; null when it or its barline is gone.
    CJumpChunk* FindJump();
};

// Sets one parameter of a barline (CBarlineChunk::SetParam: kind, hidden, break kind, repeat count).
class COpBarlineParam : public CBarlineAtomOperation {
public:
    COpBarlineParam(CBarlineChunk* barline, int index, std::int32_t value);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpBarlineParam() = default;
    std::int32_t m_old = 0;
    std::int32_t m_new = 0;
    int m_index = 0;
};

// Sets the number (mask) of the alternative ending that starts at a barline and renumbers the part's measures.
class COpBarlineAltRepeatNum : public CBarlineAtomOperation {
public:
    COpBarlineAltRepeatNum(CBarlineChunk* barline, std::int32_t number);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpBarlineAltRepeatNum() = default;
    std::int32_t m_new = 0;
    std::int32_t m_old = 0;
};

// Sets whether an alternative ending closes at a barline and renumbers the part's measures.
class COpBarlineAltRepeatEnd : public CBarlineAtomOperation {
public:
    COpBarlineAltRepeatEnd(CBarlineChunk* barline, bool closes);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpBarlineAltRepeatEnd() = default;
    bool m_new = false;
    bool m_old = false;
};

// Creates a jump of a kind with a given id on a barline.
class COpJumpSymbolIns : public CBarlineAtomOperation {
public:
    COpJumpSymbolIns(CBarlineChunk* barline, std::uint32_t id, std::int32_t kind);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpJumpSymbolDel;
    COpJumpSymbolIns() = default;
    std::int32_t m_kind = 0;
};

// Detaches a jump from its barline and deletes it; keeps the kind for the re-creation.
class COpJumpSymbolDel : public CBarlineAtomOperation {
public:
    explicit COpJumpSymbolDel(CJumpChunk* jump);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpJumpSymbolIns;
    COpJumpSymbolDel() = default;
    std::int32_t m_kind = 0;
};

// Sets the position word and offset of a jump; consecutive moves of one jump fold together.
class COpJumpSymbolPos : public CBarlineAtomOperation {
public:
    COpJumpSymbolPos(CJumpChunk* jump, std::uint32_t word, std::int32_t offset);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;
    bool CanMerge(const COperation& newer) const override;
    bool Merge(std::unique_ptr<COperation> newer) override;

private:
    COpJumpSymbolPos() = default;
    std::uint32_t m_oldWord = 0;
    std::uint32_t m_newWord = 0;
    std::int32_t m_oldOffset = 0;
    std::int32_t m_newOffset = 0;
};

// Shows or hides a jump.
class COpHideJumpSymbol : public CBarlineAtomOperation {
public:
    COpHideJumpSymbol(CJumpChunk* jump, bool hidden);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpHideJumpSymbol() = default;
    bool m_old = false;
    bool m_new = false;
};
