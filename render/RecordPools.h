#pragma once

#include <cstdint>

#include <QRect>

#include "render/LayoutRect.h"

class CChunk;
class CPageStaff;
class CPageSystem;
class CStaff;
class CStaffMarkPool;
class CStaffSlotPool;

// Where one staff of a part stands in one row of music, for the editor's staff pointers: the staff, its staff row
// in the row (null when the staff is hidden there), the y of its top line below the top line of the row's first
// staff (interpolated for a hidden staff) and the device rectangle of the pointer drawn for it. A record of a
// CStaffSlotPool; the row holds its index.
class CStaffSlot {
public:
    void Init(CStaffSlotPool* owner, std::int32_t ownIndex);
    // Clears the links and marks the record free; the caller frees the index.
    void Release();
    bool IsFree() const { return pool == nullptr; }

    CStaff* staff = nullptr;           // not owned
    CPageStaff* row = nullptr;         // not owned
    CPageSystem* system = nullptr;     // not owned
    CStaffSlotPool* pool = nullptr;    // not owned; null while the record is free
    std::int32_t index = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    QRect pointer;  // device rectangle of the staff pointer, empty until drawn
};

// One mark of a MIDI overlay of a staff row (a velocity bar or a point of the tempo curve): a rectangle with x in
// row units and y as vertical position words, the object it stands for, and the row that lists it. A record of a
// CStaffMarkPool; the row holds its index.
class CStaffMark {
public:
    void Init(CStaffMarkPool* owner, std::int32_t ownIndex);
    bool IsFree() const { return pool == nullptr; }
    // Stores the rectangle with its corners in order, the reference x and the object.
    void Set(CChunk* object, std::int32_t xa, std::int32_t ya, std::int32_t xb, std::int32_t yb, std::int32_t ref);
    // Clears the row and the pool pointer; the caller frees the index.
    void Release();

    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    CPageStaff* row = nullptr;       // not owned
    CChunk* chunk = nullptr;         // not owned: the vertical event or tempo mark the mark stands for
    CStaffMarkPool* pool = nullptr;  // not owned; null while the record is free
    std::int32_t index = 0;
    std::int32_t refX = 0;
    std::int32_t flags = 0;
    std::int32_t extra = 0;
};

class CStaffSlotPool : public TRecordPool<CStaffSlot, CStaffSlotPool> {};
class CStaffMarkPool : public TRecordPool<CStaffMark, CStaffMarkPool> {};

// The five record pools of a score's page layout: rectangles, handles, velocity bars, tempo-curve points and
// staff slots, each reserved for 1000 records. The score owns them; the page layout tree and the notation
// objects refer to records by index.
struct CScoreRecordPools {
    static constexpr std::int32_t kInitialRecords = 1000;

    CScoreRecordPools()
    {
        rects.Reserve(kInitialRecords);
        handles.Reserve(kInitialRecords);
        velocityBars.Reserve(kInitialRecords);
        tempoPoints.Reserve(kInitialRecords);
        staffSlots.Reserve(kInitialRecords);
    }

    CLayoutRectPool rects;
    CEditHandlePool handles;
    CStaffMarkPool velocityBars;
    CStaffMarkPool tempoPoints;
    CStaffSlotPool staffSlots;
};
