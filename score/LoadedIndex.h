#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "score/EnfRecordFactory.h"

// Hands the objects of a loaded list over to the score tree. While records are linked the tree only points to
// the objects; once a part is complete, each owner takes its children out of the list here. An object that is not
// in the list (never loaded, or already taken by another owner) is not handed out twice.
//
// An object is found by the id it has when the index is made. A load gives its objects consecutive ids first, so
// the index is a table by id - the smallest id, with no node per object; lists whose ids repeat or lie far apart
// are indexed by a hash table of the objects instead. Taking an object moves the list's last object into its
// place, so that the list holds exactly the objects not yet taken, in constant time per object; the list's order
// is not kept.
class CLoadedIndex {
public:
    explicit CLoadedIndex(CLoadedList& list);
    // For a list whose objects carry the ids firstId, firstId + 1, ... in list order, as CEnfIdCounter::RenumberList
    // gives them: the table is made from the list alone, without reading the objects.
    CLoadedIndex(CLoadedList& list, std::uint32_t firstId);

    // Takes `object` out of the list; null when the list does not hold it.
    template <class T>
    std::unique_ptr<T> Take(T* object)
    {
        CScoreObject* raw = TakeObject(object);
        return std::unique_ptr<T>(static_cast<T*>(raw));
    }
    bool Holds(const CScoreObject* object) const { return const_cast<CLoadedIndex*>(this)->Where(object) != nullptr; }

private:
    struct TSlot {
        CScoreObject* object = nullptr;  // not owned; null once taken or where no object has the slot's id
        std::size_t where = 0;           // its place in the list
    };

    // Where the list holds `object`, or null.
    std::size_t* Where(const CScoreObject* object);
    // Releases `object` from the list and fills its place with the list's last object; null when not held.
    CScoreObject* TakeObject(CScoreObject* object);

    CLoadedList& m_list;
    std::vector<TSlot> m_slots;  // by id - m_base, when the ids allow
    // With the table: the slot of the object at each place of the list, so that the object moved into a freed
    // place is found without reading it (a score's objects lie all over the memory; each read may be a miss).
    std::vector<std::uint32_t> m_slotOf;
    std::uint32_t m_base = 0;
    std::unordered_map<const CScoreObject*, std::size_t> m_where;  // otherwise
};
