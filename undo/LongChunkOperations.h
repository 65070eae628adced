#pragma once

#include <cstdint>
#include <memory>

#include "undo/ScoreAtomOperation.h"

class CLongChunkData;
class CLongChunkEnd;
class CMeasure;
class CStaff;

// The operations that create and delete spanning data objects and their begin and end markers. A data object is
// addressed by its staff (part and staff ids) with its own id in the chunk entry and found in the staff's list of
// spanning objects; a marker by its measure path with its own id in the chunk entry and its data object's id in
// the child entry. Moving a marker is an ordinary measure chunk move.

// Creates an empty data object of a tag with an id and kind value in a staff's list (CreateLongChunkData).
class COpLongChunkCreate : public CScoreAtomOperation {
public:
    COpLongChunkCreate(CStaff* staff, std::uint32_t tag, std::uint32_t id, std::int32_t kind);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpLongChunkDel;
    COpLongChunkCreate() = default;
    std::uint32_t m_tag = 0;
    std::int32_t m_kind = 0;
    int m_index = -1;  // the place in the staff's list (undoing a deletion); -1 appends
};

// Deletes a data object (with its pieces) from its staff's list. It records only tag, id and kind; whatever else
// the object held is restored by the operations added before it. Fails when the object is not in the staff, so
// that no inverse can create an object that never existed.
class COpLongChunkDel : public CScoreAtomOperation {
public:
    explicit COpLongChunkDel(CLongChunkData* data);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpLongChunkCreate;
    COpLongChunkDel() = default;
    std::uint32_t m_tag = 0;
    std::int32_t m_kind = 0;
    int m_index = -1;  // the object's place in the staff's list when it was deleted
};

// Creates a begin or end marker with an id at a position in a measure and registers it with its data object,
// looked up in the measure's staff and then in every staff of the part.
class COpLongChunkEndCreate : public CScoreAtomOperation {
public:
    COpLongChunkEndCreate(CLongChunkData* data, CMeasure* measure, std::uint32_t tag, std::uint32_t markerId,
                          std::int32_t position);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpLongChunkEndDel;
    COpLongChunkEndCreate() = default;
    std::uint32_t m_tag = 0;
    std::int32_t m_position = 0;
};

// Takes a marker out of its measure and deletes it; its data object forgets it.
class COpLongChunkEndDel : public CScoreAtomOperation {
public:
    explicit COpLongChunkEndDel(CLongChunkEnd* marker);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpLongChunkEndCreate;
    COpLongChunkEndDel() = default;
    std::uint32_t m_tag = 0;
    std::int32_t m_position = 0;
};

// Shows or hides a data object (SetHidden).
class COpHideLongChunk : public CScoreAtomOperation {
public:
    COpHideLongChunk(CLongChunkData* data, bool hidden);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpHideLongChunk() = default;
    bool m_old = false;
    bool m_new = false;
};

// Moves a data object from its staff's list to the end of another staff's list (of any part).
class COpLongChunkChangeStaff : public CScoreAtomOperation {
public:
    COpLongChunkChangeStaff(CLongChunkData* data, CStaff* destination);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpLongChunkChangeStaff() = default;
    CScorePath m_to;  // the destination staff
};
