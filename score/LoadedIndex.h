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
// an object's place in the list follows from its id alone, with nothing to build; other lists are indexed by a
// table by id (the smallest id, with no node per object), or by a hash table of the objects where ids repeat or
// lie far apart. Taking an object leaves its place empty, so that no other object moves and nothing has to be
// found again: the list keeps its order, and the empty places go when the index lets go of the list (or at
// Compact), leaving exactly the objects not yet taken, in their order.
class CLoadedIndex {
public:
    explicit CLoadedIndex(CLoadedList& list);
    // For a list whose objects carry the ids firstId, firstId + 1, ... in list order, as CEnfIdCounter::RenumberList
    // gives them: the object of an id is at its place, without reading the objects.
    CLoadedIndex(CLoadedList& list, std::uint32_t firstId);
    ~CLoadedIndex();
    CLoadedIndex(const CLoadedIndex&) = delete;
    CLoadedIndex& operator=(const CLoadedIndex&) = delete;

    // Takes `object` out of the list; null when the list does not hold it.
    template <class T>
    std::unique_ptr<T> Take(T* object)
    {
        CScoreObject* raw = TakeObject(object);
        return std::unique_ptr<T>(static_cast<T*>(raw));
    }
    bool Holds(const CScoreObject* object) const { return Where(object) != kNowhere; }
    // How many objects the list holds that are not taken yet.
    std::size_t Remaining() const { return m_remaining; }
    // Drops the places of the taken objects from the list, keeping the order of the rest. The index still
    // answers afterwards, by searching the list (a load compacts only once it is done taking).
    void Compact();

private:
    static constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);
    static constexpr std::uint32_t kNoPlace = UINT32_MAX;
    enum class Kind { ByPlace, ByTable, ByHash, Compacted };

    // Where the list holds `object`, or kNowhere.
    std::size_t Where(const CScoreObject* object) const;
    // Releases `object` from the list, leaving its place empty; null when not held. A load takes hundreds of
    // thousands of objects from a renumbered list: their place is read off the id here, without a call.
    CScoreObject* TakeObject(CScoreObject* object)
    {
        if (m_kind != Kind::ByPlace || !object)
            return TakeIndexed(object);
        const std::size_t place = std::size_t{object->GetId() - m_base};
        if (place >= m_list.size() || m_list[place].get() != object)
            return nullptr;
        --m_remaining;
        return m_list[place].release();
    }
    CScoreObject* TakeIndexed(CScoreObject* object);

    CLoadedList& m_list;
    Kind m_kind = Kind::ByPlace;
    std::uint32_t m_base = 0;              // the id of place 0 of the list, or of the table's first slot
    std::size_t m_remaining = 0;
    std::vector<std::uint32_t> m_placeById;  // by id - m_base: the place of the object with the id, or kNoPlace
    std::unordered_map<const CScoreObject*, std::size_t> m_where;  // the places when neither of the above serves
};
