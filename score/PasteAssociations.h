#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "score/Chunk.h"

class CMeasure;
class CStaff;

// What one paste of score fragments learns while it runs: the ids of the copied objects with the ids of the
// objects made from them, the target staff of each copied staff, and the target measures (with the offset inside
// them) of each copied measure, so that spanning objects pasted afterwards find their places. Made by the paste
// for one command and dropped after it; it owns nothing.
class CPasteAssociationsMap {
public:
    struct MeasureEntry {
        const CMeasure* copied;  // not owned
        CMeasure* target;        // not owned
        std::int32_t offset;
    };

    CPasteMap& Ids() { return m_ids; }
    // Records the target staff of a copied staff id unless one is recorded already.
    void AddStaff(std::uint32_t copiedStaffId, CStaff* target) { m_staves.emplace(copiedStaffId, target); }
    CStaff* FindStaff(std::uint32_t copiedStaffId) const
    {
        const auto at = m_staves.find(copiedStaffId);
        return at == m_staves.end() ? nullptr : at->second;
    }
    void AddMeasure(const CMeasure* copied, CMeasure* target, std::int32_t offset)
    {
        m_measures.push_back({copied, target, offset});
    }
    const std::vector<MeasureEntry>& GetMeasures() const { return m_measures; }
    // Forgets everything: every paste starts from empty maps.
    void Clear()
    {
        m_ids.clear();
        m_staves.clear();
        m_measures.clear();
    }
    // The first target recorded for a copied measure, or null.
    CMeasure* FindTarget(const CMeasure* copied) const
    {
        for (const MeasureEntry& entry : m_measures) {
            if (entry.copied == copied)
                return entry.target;
        }
        return nullptr;
    }

private:
    CPasteMap m_ids;
    std::map<std::uint32_t, CStaff*> m_staves;  // not owned
    std::vector<MeasureEntry> m_measures;
};
