#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/ObjectArena.h"

// The objects a spanning object acts on (its members: events or stems), in the order they joined, each at most
// once. Not owning: the members belong to their measures and events, and each member knows the spanning objects
// it joined, so that either side leaves the other when it goes.
template <class TMember>
class TMemberList {
public:
    const TArenaVector<TMember*>& Get() const { return m_members; }
    TMember* First() const { return m_members.empty() ? nullptr : m_members.front(); }
    TMember* Last() const { return m_members.empty() ? nullptr : m_members.back(); }

    void Add(TMember* member)
    {
        if (member && std::find(m_members.begin(), m_members.end(), member) == m_members.end())
            m_members.push_back(member);
    }
    void Remove(TMember* member) { std::erase(m_members, member); }
    // Room for `count` members, taken once before they are added.
    void Reserve(std::size_t count) { m_members.reserve(count); }
    // Lets every member leave through `leave` (which may call Remove), then empties the list.
    template <class TLeave>
    void Clear(TLeave leave)
    {
        const TArenaVector<TMember*> members = m_members;
        for (TMember* member : members)
            leave(member);
        m_members.clear();
    }
    void SetMarked(bool marked)
    {
        for (TMember* member : m_members)
            member->SetMarked(marked);
    }

private:
    TArenaVector<TMember*> m_members;  // not owned; room from the load's arena as a load collects them
};
