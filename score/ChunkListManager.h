#pragma once

#include <cstdint>
#include <list>

#include "score/ScoreObject.h"

class CDurationChunk;
class CNoteChunk;
class CStaff;
class CStemChunk;
class CVerticalEventChunk;

// A short-lived typed list of notation objects gathered from the editor's selection for one editing command: the
// commands that put a spanning object over a selection collect the objects of one kind, keep those of the current
// staff, sort them into score order and take the first and last entries. The lists do not own their objects.
class CChunkListManager {
public:
    virtual ~CChunkListManager() = default;
    // Appends, in source order, every object of the source whose tag is one of the kind's; answers how many.
    virtual int Collect(const CScoreObjectList& source) = 0;
    // Keeps, in their order, only the entries of the staff; answers how many are kept.
    virtual int KeepStaff(const CStaff* staff) = 0;
    // Stable sort into score order: system index, then position in the measure (and, for notes, the vertical
    // position word); entries with equal keys keep the order in which they were collected.
    virtual void Sort() = 0;
};

// The list of one kind of chunk, with its first and last entries.
template <class TChunk>
class TChunkList : public CChunkListManager {
public:
    // The first and the last entry; the list must not be empty.
    TChunk* GetFirst() const { return m_list.front(); }
    TChunk* GetLast() const { return m_list.back(); }
    bool IsEmpty() const { return m_list.empty(); }
    int GetCount() const { return static_cast<int>(m_list.size()); }
    const std::list<TChunk*>& GetList() const { return m_list; }

protected:
    std::list<TChunk*> m_list;  // entries not owned
};

// Stems and rests ("stem", "rest"), keyed by their vertical event.
class CDurationChunkListManager : public TChunkList<CDurationChunk> {
public:
    int Collect(const CScoreObjectList& source) override;
    int KeepStaff(const CStaff* staff) override;
    void Sort() override;
    // The highest stem top over the listed chunks' events (0 when there is none) and the lowest stem bottom
    // (2147483647).
    std::int32_t GetHighestPosition() const;
    std::int32_t GetLowestPosition() const;
};

// Note heads ("note"), keyed by the event of their stem and their vertical position word.
class CNoteChunkListManager : public TChunkList<CNoteChunk> {
public:
    int Collect(const CScoreObjectList& source) override;
    int KeepStaff(const CStaff* staff) override;
    void Sort() override;
    // Keeps only the notes whose stem belongs to the event; answers how many are kept.
    int KeepEvent(const CVerticalEventChunk* event);
    // The smallest and largest vertical position word; 2147483647 and 0 for an empty list.
    void GetPositionRange(std::int32_t& low, std::int32_t& high) const;
};

// Stems ("stem"), keyed by their vertical event.
class CStemListManager : public TChunkList<CStemChunk> {
public:
    int Collect(const CScoreObjectList& source) override;
    int KeepStaff(const CStaff* staff) override;
    void Sort() override;
    // The highest stem top over the listed stems' events (0 when empty) and the lowest stem bottom (2147483647).
    std::int32_t GetHighestPosition() const;
    std::int32_t GetLowestPosition() const;
};

// Vertical events ("vert"), keyed by themselves.
class CVeListManager : public TChunkList<CVerticalEventChunk> {
public:
    int Collect(const CScoreObjectList& source) override;
    int KeepStaff(const CStaff* staff) override;
    void Sort() override;
    std::int32_t GetHighestPosition() const;
    std::int32_t GetLowestPosition() const;
};
