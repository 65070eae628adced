#pragma once

#include <cstdint>
#include <memory>

#include "undo/ScoreAtomOperation.h"

class CLongChunkData;

// The operations that change one value of a spanning data object. Each addresses the object through its staff
// (part and staff ids) with the object's id in the chunk entry, finds it again in the staff's list on every
// execution, applies the value with the object's plain setter, and undoes itself with the same class and the old
// and new values exchanged. Execute fails when the object is not in the staff.

// Base of the value operations: the staff-data address and the look-up.
class CLongChunkDataOperation : public CScoreAtomOperation {
protected:
    CLongChunkDataOperation() = default;
    // Addresses `data` through its staff.
    explicit CLongChunkDataOperation(CLongChunkData* data);
    // Resolves the path and finds the data object in the staff's list; null when either fails.
    CLongChunkData* FindData();
};

// Sets a numbered property (SetProperty; property 0 is the main value). Consecutive changes of the same property of
// one object fold into one operation.
class COpLongChunkProperty : public CLongChunkDataOperation {
public:
    COpLongChunkProperty(CLongChunkData* data, int index, std::int32_t value);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;
    bool CanMerge(const COperation& newer) const override;
    bool Merge(std::unique_ptr<COperation> newer) override;

private:
    COpLongChunkProperty() = default;
    int m_index = 0;
    std::int32_t m_old = 0;
    std::int32_t m_new = 0;
};

// Sets the voice whose chunks the object acts on (SetVoice), then collects its members again.
class COpLongChunkVoice : public CLongChunkDataOperation {
public:
    COpLongChunkVoice(CLongChunkData* data, int voice);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpLongChunkVoice() = default;
    int m_old = -1;
    int m_new = -1;
};

// Sets the vertical position word (SetBasePitch). Consecutive changes of one object fold into one operation, so
// that a drag is undone in one move.
class COpLongChunkBasePitchEx : public CLongChunkDataOperation {
public:
    COpLongChunkBasePitchEx(CLongChunkData* data, std::int32_t word);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;
    bool CanMerge(const COperation& newer) const override;
    bool Merge(std::unique_ptr<COperation> newer) override;

private:
    COpLongChunkBasePitchEx() = default;
    std::int32_t m_new = 0;
    std::int32_t m_old = 0;
};
