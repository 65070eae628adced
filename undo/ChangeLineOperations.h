#pragma once

#include <cstdint>
#include <memory>

#include "score/Staff.h"
#include "undo/ScoreAtomOperation.h"

class CDynamicsChunkData;
class CTempoChunkData;

// The value changes of the gradual tempo and dynamics changes. Each addresses its data object by its staff (part
// and staff ids) with the object's id in the chunk entry, finds it in the staff's list of spanning objects, and
// is undone by the same class with old and new values exchanged.

// A begin and an end value of a data object of class TData, set through TSelf::Apply.
template <class TSelf, class TData>
class TBeginEndOperation : public CScoreAtomOperation {
public:
    bool Execute() override
    {
        if (!EnsureResolved())
            return false;
        auto* staff = Target<CStaff>(CScorePath::kStaff);
        const std::uint32_t id = GetPath().ids[CScorePath::kChunk];
        // The cast is the derived class's, made where TData is complete: this header only declares it.
        TData* data = staff ? TSelf::Cast(staff->FindLongChunkById(id)) : nullptr;
        if (!data)
            return false;
        TSelf::Apply(*data, m_newBegin, m_newEnd);
        return true;
    }
    std::unique_ptr<COperation> CreateInverse() const override
    {
        auto inverse = std::unique_ptr<TSelf>(new TSelf());
        CopyAddressTo(*inverse);
        inverse->m_oldBegin = m_newBegin;
        inverse->m_oldEnd = m_newEnd;
        inverse->m_newBegin = m_oldBegin;
        inverse->m_newEnd = m_oldEnd;
        return inverse;
    }

protected:
    TBeginEndOperation() = default;
    TBeginEndOperation(TData* data, std::int32_t oldBegin, std::int32_t oldEnd, std::int32_t begin, std::int32_t end)
        : m_oldBegin(oldBegin), m_oldEnd(oldEnd), m_newBegin(begin), m_newEnd(end)
    {
        SetPathFromStaff(data->GetStaff());
        SetPathId(CScorePath::kChunk, data->GetId());
    }

private:
    std::int32_t m_oldBegin = 0;
    std::int32_t m_oldEnd = 0;
    std::int32_t m_newBegin = 0;
    std::int32_t m_newEnd = 0;
};

// Sets the begin and end tempo (percent) of a tempo change line.
class COpAccelBeginEndValues : public TBeginEndOperation<COpAccelBeginEndValues, CTempoChunkData> {
public:
    COpAccelBeginEndValues(CTempoChunkData* data, std::int32_t begin, std::int32_t end);
    static void Apply(CTempoChunkData& data, std::int32_t begin, std::int32_t end);
    static CTempoChunkData* Cast(CLongChunkData* chunk);

private:
    friend class TBeginEndOperation<COpAccelBeginEndValues, CTempoChunkData>;
    COpAccelBeginEndValues() = default;
};

// Sets the begin and end velocity of a written dynamics line or a hairpin.
class COpDynamicsBeginEndVelocity : public TBeginEndOperation<COpDynamicsBeginEndVelocity, CDynamicsChunkData> {
public:
    COpDynamicsBeginEndVelocity(CDynamicsChunkData* data, std::int32_t begin, std::int32_t end);
    static void Apply(CDynamicsChunkData& data, std::int32_t begin, std::int32_t end);
    static CDynamicsChunkData* Cast(CLongChunkData* chunk);

private:
    friend class TBeginEndOperation<COpDynamicsBeginEndVelocity, CDynamicsChunkData>;
    COpDynamicsBeginEndVelocity() = default;
};
