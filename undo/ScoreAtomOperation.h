#pragma once

#include "score/ScoreObject.h"
#include "undo/Operation.h"
#include "undo/ScorePath.h"

// Base of every operation on the score tree. It keeps the path of ids from the part down to its target and
// looks it up in the live score whenever it executes after its first run, so undo and redo survive the
// re-creation of objects with the same ids. The first execution uses the objects it was built from.
class CScoreAtomOperation : public CAtomOperation {
public:
    // How many levels below the measure are looked up: none, the chunk, its child, its grandchild.
    enum Depth { kToMeasure = 0, kToChunk = 1, kToChild = 2, kToGrandchild = 3 };

    void ForgetResolved() override { m_resolved = false; }
    // Takes the document's score, or none for a null document.
    void SetDocument(CModelDocument* document) override;
    // Same non-zero merge type, a score operation, and the same seven ids.
    bool IsSameTarget(const COperation& other) const override;
    TTargetKey GetTargetKey() const override;

    void SetScore(IScorePathRoot* score) { m_score = score; }
    IScorePathRoot* GetScore() const { return m_score; }
    const CScorePath& GetPath() const { return m_path; }
    int GetDepth() const { return m_depth; }
    bool IsResolved() const { return m_resolved; }

    // Looks the path up in the score: true when every level in use was found; fills the path's targets.
    static bool ResolveTargets(const IScorePathRoot* score, CScorePath& path, int depth);

    // Path setters. Each fills levels of `path` (the own path unless another is given) from live objects; one that
    // fills the part level of the own path marks it resolved, so the first execution uses these objects. The tree
    // types give their owners through GetPart(), GetStaff() and GetSystem().
    void SetPathEntry(int level, CScoreObject* object, CScorePath* path = nullptr);
    template <class Part>
    void SetPathFromPart(Part* part, CScorePath* path = nullptr)
    {
        SetPathEntry(CScorePath::kPart, part, path);
    }
    template <class Staff>
    void SetPathFromStaff(Staff* staff, CScorePath* path = nullptr)
    {
        SetPathEntry(CScorePath::kStaff, staff, path);
        SetPathEntry(CScorePath::kPart, staff->GetPart(), path);
    }
    template <class System>
    void SetPathFromSystem(System* system, bool withPart, CScorePath* path = nullptr)
    {
        SetPathEntry(CScorePath::kSystem, system, path);
        if (withPart)
            SetPathEntry(CScorePath::kPart, system->GetPart(), path);
    }
    template <class Measure>
    void SetPathFromMeasure(Measure* measure, CScorePath* path = nullptr)
    {
        SetPathEntry(CScorePath::kMeasure, measure, path);
        SetPathEntry(CScorePath::kStaff, measure->GetStaff(), path);
        SetPathEntry(CScorePath::kPart, measure->GetStaff()->GetPart(), path);
        SetPathEntry(CScorePath::kSystem, measure->GetSystem(), path);
    }

protected:
    void SetDepth(int depth) { m_depth = depth; }
    // Sets the id of one level of the own path (inverses that address an object known only by its id).
    void SetPathId(int level, std::uint32_t id) { m_path.ids[static_cast<std::size_t>(level)] = id; }
    // The first step of every Execute: looks the own path up unless it is resolved; false when that fails.
    bool EnsureResolved();
    // The targets of the own path.
    template <class T>
    T* Target(CScorePath::Level level) const
    {
        return static_cast<T*>(m_path.targets[level]);
    }
    // A copy of the path ids and the score for an inverse built from ids and values.
    void CopyAddressTo(CScoreAtomOperation& inverse) const;
    // The merge rule shared by every mergeable class: same merge type, same target, and this operation's new
    // value is where the newer one starts (`valuesChain`).
    bool MergeRuleHolds(const COperation& newer, bool valuesChain) const;

private:
    CScorePath m_path;
    bool m_resolved = false;
    IScorePathRoot* m_score = nullptr;  // not owned
    int m_depth = kToMeasure;
};
