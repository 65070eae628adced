/*
 * Supplies the class-specific parts of a shared change of begin and end values. The constructors
 * pass the current values as the old ones, and the template's Execute calls Cast to pick the right
 * kind of spanning object, then Apply to write both values.
 */
#include "undo/ChangeLineOperations.h"

#include "notation/DynamicsChunkData.h"
#include "notation/TempoChunkData.h"
#include "score/Part.h"

COpAccelBeginEndValues::COpAccelBeginEndValues(CTempoChunkData* data, std::int32_t begin, std::int32_t end)
    : TBeginEndOperation(data, data->GetBeginValue(), data->GetEndValue(), begin, end)
{
}

void COpAccelBeginEndValues::Apply(CTempoChunkData& data, std::int32_t begin, std::int32_t end)
{
    data.SetBeginValue(begin);
    data.SetEndValue(end);
}

CTempoChunkData* COpAccelBeginEndValues::Cast(CLongChunkData* chunk)
{
    // An object of another class under that id gives null, which makes Execute fail before Apply
    // is reached.
    return dynamic_cast<CTempoChunkData*>(chunk);
}

COpDynamicsBeginEndVelocity::COpDynamicsBeginEndVelocity(CDynamicsChunkData* data, std::int32_t begin,
                                                         std::int32_t end)
    : TBeginEndOperation(data, data->GetBeginVelocity(), data->GetEndVelocity(), begin, end)
{
}

void COpDynamicsBeginEndVelocity::Apply(CDynamicsChunkData& data, std::int32_t begin, std::int32_t end)
{
    data.SetBeginVelocity(begin);
    data.SetEndVelocity(end);
}

CDynamicsChunkData* COpDynamicsBeginEndVelocity::Cast(CLongChunkData* chunk)
{
    return dynamic_cast<CDynamicsChunkData*>(chunk);
}
