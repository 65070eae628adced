#pragma once

// A small score tree for the undo tests: parts own systems and staves, a measure belongs to one staff and one
// system, measures hold chunks, chunks hold children and children grandchildren. Every node carries one value
// that the test operations change. The tree answers the look-ups by id that operations use.

#include <memory>
#include <string>
#include <vector>

#include "score/ScoreObject.h"
#include "core/TypeTags.h"
#include "undo/ScoreAtomOperation.h"

namespace undotest {

class CNode : public CScoreObject {
public:
    CNode(std::uint32_t tag, std::uint32_t id) : CScoreObject(tag, id) {}

    CNode* GetPart() const { return part; }
    CNode* GetStaff() const { return staff; }
    CNode* GetSystem() const { return system; }

    int value = 0;
    CNode* part = nullptr;    // not owned
    CNode* staff = nullptr;   // not owned
    CNode* system = nullptr;  // not owned
    std::vector<CNode*> systems, staves, measures, chunks, children;  // not owned
};

class CFixtureScore : public IScorePathRoot {
public:
    CNode* AddPart(std::uint32_t id)
    {
        CNode* part = Make("part", id);
        parts.push_back(part);
        return part;
    }
    CNode* AddSystem(CNode* part, std::uint32_t id)
    {
        CNode* system = Make("syst", id);
        system->part = part;
        part->systems.push_back(system);
        return system;
    }
    CNode* AddStaff(CNode* part, std::uint32_t id)
    {
        CNode* staff = Make("staf", id);
        staff->part = part;
        part->staves.push_back(staff);
        return staff;
    }
    CNode* AddMeasure(CNode* staff, CNode* system, std::uint32_t id)
    {
        CNode* measure = Make("meas", id);
        measure->staff = staff;
        measure->system = system;
        staff->measures.push_back(measure);
        system->measures.push_back(measure);
        return measure;
    }
    CNode* AddChunk(CNode* measure, std::uint32_t id)
    {
        CNode* chunk = Make("vert", id);
        measure->chunks.push_back(chunk);
        return chunk;
    }
    CNode* AddChild(CNode* owner, std::uint32_t id)
    {
        CNode* child = Make("stem", id);
        owner->children.push_back(child);
        return child;
    }
    // Removes a child from its owner, as a deletion would; the node stays alive for the test to inspect.
    static void RemoveChild(CNode* owner, CNode* child) { std::erase(owner->children, child); }

    CScoreObject* FindPartById(std::uint32_t id) const override
    {
        ++lookups;
        return Find(parts, id);
    }
    CScoreObject* FindSystemById(CScoreObject* part, std::uint32_t id) const override
    {
        ++lookups;
        return Find(Node(part)->systems, id);
    }
    CScoreObject* FindStaffById(CScoreObject* part, std::uint32_t id) const override
    {
        ++lookups;
        return Find(Node(part)->staves, id);
    }
    CScoreObject* FindMeasureInSystem(CScoreObject* system, std::uint32_t id) const override
    {
        ++lookups;
        return Find(Node(system)->measures, id);
    }
    CScoreObject* FindMeasureInStaff(CScoreObject* staff, std::uint32_t id) const override
    {
        ++lookups;
        return Find(Node(staff)->measures, id);
    }
    CScoreObject* FindChunkById(CScoreObject* measure, std::uint32_t id) const override
    {
        ++lookups;
        return Find(Node(measure)->chunks, id);
    }
    CScoreObject* FindChildById(CScoreObject* chunk, std::uint32_t id) const override
    {
        ++lookups;
        return Find(Node(chunk)->children, id);
    }

    std::vector<CNode*> parts;
    mutable int lookups = 0;

private:
    CNode* Make(const char (&tag)[5], std::uint32_t id)
    {
        m_nodes.push_back(std::make_unique<CNode>(MakeTag(tag), id));
        return m_nodes.back().get();
    }
    static CNode* Node(CScoreObject* object) { return static_cast<CNode*>(object); }
    static CNode* Find(const std::vector<CNode*>& nodes, std::uint32_t id)
    {
        for (CNode* node : nodes) {
            if (node->GetId() == id)
                return node;
        }
        return nullptr;
    }

    std::vector<std::unique_ptr<CNode>> m_nodes;
};

// A value change of one node of the fixture, at the chunk, child or grandchild level (or the measure itself).
// It merges by the common rule: same kind, same target, chained values, and the same parameter index.
class COpSetValue : public CScoreAtomOperation {
public:
    // From the live objects: the measure and the nodes below it down to the target.
    COpSetValue(CNode* measure, std::vector<CNode*> below, int newValue, std::int32_t mergeType = kMergeChunkPosition,
                int param = 0)
        : m_new(newValue), m_param(param)
    {
        SetMergeType(mergeType);
        SetPathFromMeasure(measure);
        int level = CScorePath::kChunk;
        for (CNode* node : below)
            SetPathEntry(level++, node);
        SetDepth(static_cast<int>(below.size()));
        m_old = Live()->value;
    }

    bool Execute() override
    {
        if (!EnsureResolved())
            return false;
        Live()->value = m_new;
        return true;
    }
    std::unique_ptr<COperation> CreateInverse() const override
    {
        auto inverse = std::unique_ptr<COpSetValue>(new COpSetValue(m_new, m_old, GetMergeType(), m_param));
        CopyAddressTo(*inverse);
        return inverse;
    }
    bool CanMerge(const COperation& newer) const override
    {
        const auto* other = dynamic_cast<const COpSetValue*>(&newer);
        return other && other->m_param == m_param && MergeRuleHolds(newer, m_new == other->m_old);
    }
    bool Merge(std::unique_ptr<COperation> newer) override
    {
        m_new = static_cast<const COpSetValue&>(*newer).m_new;
        return true;
    }

    int OldValue() const { return m_old; }
    int NewValue() const { return m_new; }
    int Param() const { return m_param; }

private:
    COpSetValue(int oldValue, int newValue, std::int32_t mergeType, int param)
        : m_old(oldValue), m_new(newValue), m_param(param)
    {
        SetMergeType(mergeType);
    }
    CNode* Live() const
    {
        for (int level = CScorePath::kGrandchild; level >= CScorePath::kMeasure; --level) {
            if (GetPath().ids[level])
                return Target<CNode>(static_cast<CScorePath::Level>(level));
        }
        return nullptr;
    }

    int m_old = 0;
    int m_new = 0;
    int m_param = 0;
};

// One part with a system and a staff sharing a measure, a chunk, a child and a grandchild.
struct CSmallScore {
    CFixtureScore score;
    CNode* part = score.AddPart(1);
    CNode* system = score.AddSystem(part, 2);
    CNode* staff = score.AddStaff(part, 3);
    CNode* measure = score.AddMeasure(staff, system, 4);
    CNode* chunk = score.AddChunk(measure, 5);
    CNode* child = score.AddChild(chunk, 6);
    CNode* grandchild = score.AddChild(child, 7);
    CNode* otherChunk = score.AddChunk(measure, 8);

    // A value change of the node at the end of `below` (nodes under the measure), addressed in this score.
    std::unique_ptr<COpSetValue> Op(std::vector<CNode*> below, int value,
                                    std::int32_t mergeType = COperation::kMergeChunkPosition, int param = 0)
    {
        auto op = std::make_unique<COpSetValue>(measure, std::move(below), value, mergeType, param);
        op->SetScore(&score);
        return op;
    }
};

}  // namespace undotest
