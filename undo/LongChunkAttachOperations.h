#pragma once

#include <cstdint>
#include <memory>

#include "undo/ScoreAtomOperation.h"

class CLongChunkData;

// Attaching a spanning data object to the object it acts on, and detaching it: a beam or tremolo to a stem, a
// glissando or tie to a note, a pedal line to a vertical event or pedal step. The path leads through the measure
// to that object (vertical event or pedal step in the chunk entry, stem in the child entry, note in the
// grandchild entry); the data object's id is kept apart and the object is looked up in the measure's staff.
// Execute fails for a data tag of another kind, and when the path does not reach the object the tag needs.

// The shared address and look-up of both directions.
class CLongChunkAttachOperation : public CScoreAtomOperation {
protected:
    CLongChunkAttachOperation() = default;
    // Fills the path from a note (and its stem and event), a stem (and its event), a vertical event ("vert") or
    // a pedal step ("ped^"); anything else leaves the path empty.
    CLongChunkAttachOperation(CLongChunkData* data, CScoreObject* object);
    // Resolves the path and finds the data object and the object its tag attaches to; false when either fails.
    bool FindTargets(CLongChunkData*& data, CScoreObject*& object);
    // A copy of the address and the data id for the inverse.
    void CopyTo(CLongChunkAttachOperation& inverse) const;

private:
    std::uint32_t m_dataId = 0;
};

// Attaches the data object to its target (AssociateLongChunkData).
class COpLongChunkAssociate : public CLongChunkAttachOperation {
public:
    COpLongChunkAssociate(CLongChunkData* data, CScoreObject* object);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpLongChunkDeassociate;
    COpLongChunkAssociate() = default;
};

// Detaches the data object from its target (DeassociateLongChunkData).
class COpLongChunkDeassociate : public CLongChunkAttachOperation {
public:
    COpLongChunkDeassociate(CLongChunkData* data, CScoreObject* object);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpLongChunkAssociate;
    COpLongChunkDeassociate() = default;
};
