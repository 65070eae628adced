#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "undo/ScoreAtomOperation.h"

class CTrillChunkData;
class CTupletChunkData;

// The value changes of tuplets and trills. Each addresses its data object by its staff (part and staff ids) with
// the object's id in the chunk entry, finds it in the staff's list of spanning objects at every execution, and
// fails when the object is not there or is of another kind. The inverse is the same class with old and new
// values exchanged.

// One bracket word of a tuplet (index 0 the begin word, 1 the end word; another index changes nothing).
class COpTupletParam : public CScoreAtomOperation {
public:
    COpTupletParam(CTupletChunkData* tuplet, int index, std::int32_t word);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpTupletParam() = default;
    int m_index = 0;
    std::int32_t m_old = 0;
    std::int32_t m_new = 0;
};

// The two numbers and the text of a tuplet.
class COpTupletSetData : public CScoreAtomOperation {
public:
    COpTupletSetData(CTupletChunkData* tuplet, std::int32_t actual, std::int32_t normal, std::string text);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpTupletSetData() = default;
    std::int32_t m_newActual = 0;
    std::int32_t m_oldActual = 0;
    std::int32_t m_newNormal = 0;
    std::int32_t m_oldNormal = 0;
    std::string m_newText;
    std::string m_oldText;
};

// The accidental code of a trill's upper note.
class COpTrillChangeAccdt : public CScoreAtomOperation {
public:
    COpTrillChangeAccdt(CTrillChunkData* trill, std::uint8_t accidental);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpTrillChangeAccdt() = default;
    std::uint8_t m_new = 0;
    std::uint8_t m_old = 0;
};

// The value word of a trill. The old value is the whole word, so that undo brings back the bits above the speed
// as well.
class COpTrillChangeValue : public CScoreAtomOperation {
public:
    COpTrillChangeValue(CTrillChunkData* trill, std::int32_t value);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpTrillChangeValue() = default;
    std::int32_t m_new = 0;
    std::int32_t m_old = 0;
};
