#pragma once

#include <memory>
#include <unordered_map>

#include "score/EnfRecordFactory.h"

// Hands the objects of a loaded list over to the score tree. While records are linked the tree only points to
// the objects; once a part is complete, each owner takes its children out of the list here. An object that is not
// in the list (never loaded, or already taken by another owner) is not handed out twice.
class CLoadedIndex {
public:
    explicit CLoadedIndex(CLoadedList& list) : m_list(list)
    {
        // Sized once: a score's hundreds of thousands of objects would otherwise rehash the table many times.
        m_where.reserve(list.size());
        for (auto it = list.begin(); it != list.end(); ++it)
            m_where.emplace(it->get(), it);
    }

    // Takes `object` out of the list; null when the list does not hold it.
    template <class T>
    std::unique_ptr<T> Take(T* object)
    {
        const auto found = m_where.find(object);
        if (!object || found == m_where.end())
            return nullptr;
        CScoreObject* raw = found->second->release();
        m_list.erase(found->second);
        m_where.erase(found);
        return std::unique_ptr<T>(static_cast<T*>(raw));
    }
    bool Holds(const CScoreObject* object) const { return m_where.count(const_cast<CScoreObject*>(object)) != 0; }

private:
    CLoadedList& m_list;
    std::unordered_map<CScoreObject*, CLoadedList::iterator> m_where;
};
