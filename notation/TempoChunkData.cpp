#include "notation/TempoChunkData.h"

#include <memory>

#include "undo/ChangeLineOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kTempoLinePropertiesStep = 44108;  // "Accelerando/descelerando properties"
}

CTempoChunkData::CTempoChunkData(std::uint32_t tag, std::uint32_t id) : CLongChunkData(tag, id) {}

void CTempoChunkData::SetBeginEndValues(COperationTransaction& transaction, std::int32_t begin, std::int32_t end)
{
    transaction.Begin(kTempoLinePropertiesStep);
    transaction.Add(std::make_unique<COpAccelBeginEndValues>(this, begin, end));
    transaction.End();
}
