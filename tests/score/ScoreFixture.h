#pragma once

// A score document for the grid tests: a document owning a score, with helpers that build parts of a chosen
// shape and a snapshot of a part's grid that tests compare before and after edits, undo and redo.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/BarlineChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/ModelDocument.h"

namespace scoretest {

struct StaffShot {
    std::uint32_t id = 0;
    std::int32_t ossiaKind = 0;
    std::string name;
    bool operator==(const StaffShot&) const = default;
};

struct ColumnShot {
    std::uint32_t id = 0;
    std::int32_t width = 0;
    std::int32_t measureCount = 0;
    std::vector<std::int32_t> params;
    std::uint32_t beginBarline = 0;
    std::uint32_t endBarline = 0;
    std::int32_t beginNumber = 0;
    std::int32_t endNumber = 0;
    std::vector<std::uint32_t> cells;  // measure ids, 0 for an empty cell
    bool operator==(const ColumnShot&) const = default;
};

// The observable state of a part's grid. With `withIds` false every id is left 0, for comparing a part with a
// copy that has fresh ids.
struct GridShot {
    std::vector<StaffShot> staves;
    std::vector<ColumnShot> columns;
    bool whole = false;
    std::string fault;
    bool operator==(const GridShot& other) const { return staves == other.staves && columns == other.columns; }
};

inline GridShot Shoot(const CPart& part, bool withIds = true)
{
    GridShot shot;
    const CSystemManager& grid = *part.GetSystemManager();
    auto id = [withIds](const CScoreObject* object) { return object && withIds ? object->GetId() : 0u; };
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        const CStaff* staff = grid.GetStaff(s);
        shot.staves.push_back({id(staff), staff->GetOssiaKind(), staff->CopyName()});
    }
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        const CSystem* system = grid.GetSystem(k);
        ColumnShot column{id(system), system->GetWidth(), system->GetMeasureCount(), {}, 0, 0, 0, 0, {}};
        for (int kind = 0; kind <= CSystem::kTimeLock; ++kind)
            column.params.push_back(system->GetParam(kind));
        column.beginBarline = id(system->GetBeginBarline());
        column.endBarline = id(system->GetEndBarline());
        column.beginNumber = system->GetBeginBarline() ? system->GetBeginBarline()->GetMeasureNumber() : -1;
        column.endNumber = system->GetEndBarline() ? system->GetEndBarline()->GetMeasureNumber() : -1;
        for (int s = 0; s < system->GetSlotCount(); ++s) {
            const CMeasure* measure = system->GetMeasure(s);
            column.cells.push_back(measure ? (withIds ? measure->GetId() : 1u) : 0u);
        }
        shot.columns.push_back(column);
    }
    shot.whole = grid.CheckGrid(&shot.fault);
    return shot;
}

inline std::ostream& operator<<(std::ostream& out, const GridShot& shot)
{
    out << "{staves:";
    for (const auto& staff : shot.staves)
        out << " " << staff.id << "/" << staff.ossiaKind << "/'" << staff.name << "'";
    out << "; columns:";
    for (const auto& column : shot.columns) {
        out << " [" << column.id << " w" << column.width << " n" << column.measureCount << " |" << column.beginBarline
            << "#" << column.beginNumber << " cells";
        for (std::uint32_t cell : column.cells)
            out << " " << cell;
        out << " " << column.endBarline << "#" << column.endNumber << "|]";
    }
    return out << (shot.whole ? "; whole}" : "; broken: " + shot.fault + "}");
}

// Appends to `score` a part of `staves` staves and `columns` columns built without undo, as a loader or builder
// makes it, with ids from the score's counter.
inline CPart* AddGridPart(CScore& score, int staves, int columns)
{
    auto& counter = score.GetIdCounter();
    auto next = [&counter] { return counter.fetch_add(1) + 1; };
    CPartSkeletonIds ids;
    const std::uint32_t partId = next();
    ids.staffId = next();
    ids.systemId = next();
    ids.measureId = next();
    ids.beginBarlineId = next();
    ids.endBarlineId = next();
    CPart* made = score.InsertNewPart(score.GetPartCount(), partId, ids);
    CSystemManager& grid = *made->GetSystemManager();
    for (int s = 1; s < staves; ++s) {
        grid.InsertStaff(0, CStaff::kMainStaff, s);
        for (int k = 0; k < grid.GetSystemCount(); ++k)
            CMeasure::Attach(std::make_unique<CMeasure>(grid.NewId()), grid.GetSystem(k), grid.GetStaff(s))
                ->SetVisible(true);
    }
    for (int k = 1; k < columns; ++k)
        grid.CreateSystem(k, CSystem::kDefaultWidth, CBarlineChunk::kSingle);
    return made;
}

// A score document whose score has one part of `staves` staves and `columns` columns. `Document` is the model's
// document, or the application's (CParlivento4Doc) for tests that need its files, flags or views.
template <class Document> class BasicScoreDocument {
public:
    explicit BasicScoreDocument(int staves = 1, int columns = 1)
    {
        document.SetScore(std::make_unique<CScore>());
        document.CreateTransaction();
        part = AddPart(staves, columns);
    }

    CScore& Score() { return *document.GetScore(); }
    COperationTransaction& Transaction() { return *document.GetTransaction(); }
    COperationStack& Stack() { return document.GetUndoStack(); }
    CSystemManager& Grid() { return *part->GetSystemManager(); }

    // Appends a part built without undo, as a loader or builder makes it.
    CPart* AddPart(int staves, int columns) { return AddGridPart(Score(), staves, columns); }

    // Runs `edit` in one named step and checks the grid after it, after undo and after redo.
    template <class Edit>
    void CheckUndoRedo(Edit edit, std::int32_t stepName = 44000)
    {
        const GridShot before = Shoot(*part);
        const std::size_t undoCount = Stack().GetUndoCount();
        Transaction().Begin(stepName);
        edit();
        Transaction().End();
        const GridShot after = Shoot(*part);
        EXPECT_TRUE(after.whole) << after;
        ASSERT_EQ(Stack().GetUndoCount(), undoCount + 1);
        EXPECT_EQ(Stack().GetRedoCount(), 0u);
        ASSERT_TRUE(Stack().Undo());
        EXPECT_EQ(Shoot(*part), before) << "after undo";
        EXPECT_TRUE(Shoot(*part).whole) << Shoot(*part);
        EXPECT_EQ(Stack().GetUndoCount(), undoCount);
        EXPECT_EQ(Stack().GetRedoCount(), 1u);
        ASSERT_TRUE(Stack().Redo());
        EXPECT_EQ(Shoot(*part), after) << "after redo";
        EXPECT_EQ(Stack().GetUndoCount(), undoCount + 1);
        EXPECT_EQ(Stack().GetRedoCount(), 0u);
    }

    Document document;
    CPart* part = nullptr;  // not owned: the score's first part
};

using ScoreDocument = BasicScoreDocument<CModelDocument>;

}  // namespace scoretest
