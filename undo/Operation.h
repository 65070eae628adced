#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CAtomOperation;
class CModelDocument;

// An undoable change of a score or of its MIDI twin: it applies itself (Execute) and builds the operation that
// undoes it (CreateInverse). Consecutive changes of the same value of the same target may fold into one (the
// merge type names the kind of value; 0 never merges).
class COperation {
public:
    // The kinds of value that consecutive operations of one class fold together.
    enum MergeType : std::int32_t {
        kNoMerge = 0,
        kMergeChunkPosition = 1,
        kMergeSystemWidth = 2,
        kMergeStemLength = 4,
        kMergeVerticalWord = 5,
        kMergePoints = 6,
        kMergeSpanningProperty = 7,
        kMergeNoteHeadParam = 8,
    };

    COperation() = default;
    COperation(const COperation&) = delete;
    COperation& operator=(const COperation&) = delete;
    virtual ~COperation() = default;

    // A new operation that undoes this one when executed.
    virtual std::unique_ptr<COperation> CreateInverse() const = 0;
    // Applies the operation; false when its targets cannot be found or its own checks fail.
    virtual bool Execute() = 0;
    // Whether `newer` can be folded into this operation.
    virtual bool CanMerge(const COperation& newer) const;
    // Folds `newer` into this operation and destroys it; false when nothing was folded.
    virtual bool Merge(std::unique_ptr<COperation> newer);
    // Drops what the operation remembers of its live targets, so that its next Execute looks them up again.
    virtual void ForgetResolved() {}
    // The operation as one that changes one target; null for the others. A step asks each child it passes while
    // looking for a merge partner, so this is a virtual call rather than a cast.
    virtual const CAtomOperation* AsAtom() const { return nullptr; }

    const std::string& GetName() const { return m_name; }
    std::int32_t GetNameId() const { return m_nameId; }
    std::int32_t GetMergeType() const { return m_mergeType; }

protected:
    void SetName(std::string name) { m_name = std::move(name); }
    void SetNameId(std::int32_t nameId) { m_nameId = nameId; }
    void SetMergeType(std::int32_t mergeType) { m_mergeType = mergeType; }

private:
    std::string m_name;          // text of a step's name; empty for steps named by id and for atom operations
    std::int32_t m_nameId = 0;   // string-table id of a step's name, 0 when named by text or not named
    std::int32_t m_mergeType = kNoMerge;
};

// The target of an atom operation as a value that a step can look up: the family of operations that addresses it,
// the merge type, and the ids of its path (unused levels 0).
struct TTargetKey {
    enum Family : std::int32_t { kAnyTarget = 0, kScoreTarget = 1, kMidiTarget = 2 };
    static constexpr std::size_t kIds = 7;

    std::int32_t family = kAnyTarget;
    std::int32_t mergeType = 0;
    std::array<std::uint32_t, kIds> ids{};

    bool operator==(const TTargetKey& other) const = default;
};

struct TTargetKeyHash {
    std::size_t operator()(const TTargetKey& key) const;
};

// An operation that changes one target, found through the document it is given.
class CAtomOperation : public COperation {
public:
    // Gives the operation the document on which it acts.
    virtual void SetDocument(CModelDocument* document) = 0;
    // Whether `other` changes the same target: in this base, the same non-zero merge type.
    virtual bool IsSameTarget(const COperation& other) const;
    // The target as IsSameTarget compares it, for an operation of non-zero merge type: an earlier operation `a`
    // is the same target for a newer `b` exactly when their keys are equal, or when `a`'s family is kAnyTarget
    // (this base, which compares merge types only) and the merge types are equal. A class that overrides
    // IsSameTarget overrides this in step.
    virtual TTargetKey GetTargetKey() const;
    const CAtomOperation* AsAtom() const final { return this; }
};
