#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "score/ScoreObject.h"

class CBarlineChunk;
class CEnfWriter;
class CLoadedIndex;
class COperationTransaction;
class CMeasure;
class CPageSystem;
class CPageTemplates;
class CPart;
class CPasteAssociationsMap;
struct CSystemPasteOptions;
class CScorePage;
class CStaff;
class CSystem;
class CTimeSignatureChunk;

// The grid of one part: its columns (CSystem) in musical order and its staves (CStaff) top to bottom. The cell of
// staff s in column k is one measure, owned by the column and pointed to by the staff. The manager also owns the
// barlines between the columns (column k's end barline is column k+1's begin barline). It keeps the grid
// consistent through every insertion and removal, numbers the measures and writes the part's child records.
// Owned by its part; not a score object and without a file record of its own.
class CSystemManager {
public:
    // What the index look-ups answer for an object that is not here.
    static constexpr int kAbsent = 2147483647;

    // `idCounter` is the document's object-id counter (not owned); the manager takes new ids from it.
    CSystemManager(CPart* part, std::atomic<std::uint32_t>* idCounter);
    CSystemManager(const CSystemManager&) = delete;
    CSystemManager& operator=(const CSystemManager&) = delete;
    ~CSystemManager();

    CPart* GetPart() const { return m_part; }
    void SetPart(CPart* part) { m_part = part; }
    // The next id of the document's counter.
    std::uint32_t NewId();
    // Takes the counter of the document that the part moved into.
    void SetIdCounter(std::atomic<std::uint32_t>* idCounter) { m_idCounter = idCounter; }

    // Look-ups; none changes anything.
    int GetSystemCount() const { return static_cast<int>(m_systems.size()); }
    int GetStaffCount() const { return static_cast<int>(m_staves.size()); }
    // A staff may be removed only while the part has more than one.
    bool CanRemoveStaff() const { return GetStaffCount() > 1; }
    CSystem* GetSystem(int i) const;
    CStaff* GetStaff(int i) const;
    CSystem* GetFirstSystem() const { return GetSystem(0); }
    CSystem* GetLastSystem() const { return GetSystem(GetSystemCount() - 1); }
    int IndexOfSystem(const CSystem* system) const;
    int IndexOfStaff(const CStaff* staff) const;
    int GetNonOssiaStaffCount() const;
    bool HasSingleStaff() const { return GetStaffCount() < 2; }
    bool HasSeveralStaves() const { return GetStaffCount() > 1; }
    // The n-th main staff and its index; null with the staff count as index when there is none.
    CStaff* GetNonOssiaStaff(int n, int* index = nullptr) const;
    int GetNonOssiaIndex(const CStaff* staff) const;
    // The measure of the first staff in the first column; with `skip`, the first one from there down that its
    // line of music shows.
    CMeasure* GetFirstMeasure(bool skip) const;
    CSystem* FindSystemById(std::uint32_t id, int* index = nullptr) const;
    CStaff* FindStaffById(std::uint32_t id, int* index = nullptr) const;
    CMeasure* FindMeasureById(std::uint32_t id) const;
    CBarlineChunk* FindBarlineById(std::uint32_t id) const;

    // Loading: the part names its staves and columns by position; the linking fills them in, and AdoptLoaded
    // takes them (and their measures and barlines) out of the loaded list once every record is linked.
    void PrepareForLoad(CPart* part, int staffCount, int systemCount);
    void SetStaffAt(int i, CStaff* staff);
    void SetSystemAt(int i, CSystem* system);
    // False, with the reason, when the records do not make a whole grid: a staff, column, measure or barline
    // that a record names is missing, a cell is empty, or a measure sits in a cell that is not its own.
    bool AdoptLoaded(CLoadedIndex& loaded, std::string* error);

    // Building without undo.
    void Init(CPart* part, std::uint32_t staffId, std::uint32_t systemId, std::uint32_t measureId,
              std::uint32_t beginBarlineId, std::uint32_t endBarlineId);
    void InitForRecognition(CPart* part);
    CSystem* CreateFirstSystem(std::uint32_t systemId, std::uint32_t measureId, std::uint32_t beginBarlineId,
                               std::uint32_t endBarlineId);
    // A new column (new id) at `index` with a new measure for every staff and new barlines of `barlineKind`.
    CSystem* CreateSystem(int index, std::int32_t width, std::int32_t barlineKind);
    // A new column with the given id and one new barline, its cells empty (the caller makes the measures).
    // `beforeBarline` puts the new barline before the column. Null when the part has no column yet.
    CSystem* InsertSystem(std::uint32_t systemId, std::uint32_t barlineId, int index, bool beforeBarline);
    // A new staff (new id when `staffId` is 0) at `index`; its cells stay empty until measures are made for it.
    CStaff* InsertStaff(std::uint32_t staffId, std::int32_t ossiaKind, int index);
    // Takes a column out of the grid. With `keepBegin` the column takes its begin barline along and its end
    // barline becomes the previous column's end barline; otherwise the other way round. Null when the column is
    // not here or is the only one.
    std::unique_ptr<CSystem> RemoveSystem(CSystem* system, bool keepBegin);
    // RemoveSystem, then the column is destroyed with its measures and the barline it took along.
    bool DetachSystem(CSystem* system, bool keepBegin);
    // Destroys a staff and its measures and closes the gap. False when the staff is not here.
    bool RemoveStaff(CStaff* staff);
    // Exchanges the measure of staffA in column indexA with the measure of staffB in column indexB.
    bool SwapMeasures(CStaff* staffA, int indexA, CStaff* staffB, int indexB);

    // Building with undo: the operations go into the caller's open step.
    CSystem* InsertSystemWithUndo(COperationTransaction& transaction, int index, bool beforeBarline);
    CStaff* InsertStaffOp(COperationTransaction& transaction, std::int32_t ossiaKind, int index);
    void CreateMissingMeasures(COperationTransaction& transaction, int staffIndex);
    // Deletes with undo every staff but the first and every column but the first, last first; the part keeps
    // one staff and one column.
    void DeleteAllWithUndo(COperationTransaction& transaction);

    // Moves every column of `other` (with its measures, barlines and time signatures) and the spanning objects of
    // its staves to the end of this grid: other's first begin barline gives way to this grid's last end barline.
    // False, changing nothing, when the grids differ in their staff count or either has no column. `other` is
    // left without columns.
    bool AppendColumnsFrom(CSystemManager& other);

    // Pagination: flows the columns into rows and pages, rebuilding `pages` from nothing. Columns share a row
    // while the next group of joined columns fits the line; a page break (break mode 1) starts a row on a new
    // page, a join (break mode 2) is never split. With `singleLine` everything goes into one row of one page.
    void Paginate(std::vector<std::unique_ptr<CScorePage>>& pages, CPageTemplates& templates, bool singleLine);
    // The widths of all columns plus the first column's left and right indents.
    std::int32_t GetTotalWidth() const;

    // Every column without a time signature joins the one in effect in the column before it.
    void LinkTimeSignatures();
    // A new time signature owned here (the execution of a time-signature insertion starts it in `system`).
    CTimeSignatureChunk* NewTimeSignature(std::uint32_t id, CSystem* system);
    // Destroys the time signatures that no column holds any more.
    void PruneTimeSignatures();

    // Numbers the measures from the document's starting number (0 for a part outside a score): each barline
    // holds the number of the first measure after it. Answers the number after the last measure.
    std::int32_t RenumberMeasures();

    void WriteStaffIds(CEnfWriter& writer) const;
    void WriteSystemIds(CEnfWriter& writer) const;
    void WriteStaves(CEnfWriter& writer, int mode) const;
    void WriteSystems(CEnfWriter& writer, int mode) const;

    void SetCopySelected(bool copySelected);
    bool CopySelectionState();
    void Collect(CScoreObjectList& list);

    // ---- grid edits and part-wide walkers (GridEdits.cpp, RecognisedPartCleanup.cpp) ----
    // Appends the columns of `source` after this grid's columns, pairing the staves of both from the top (or from
    // the bottom): staves without a partner get a new staff on the other side first. `source` is left empty.
    void MergeFrom(CSystemManager& source, bool fromBottom);
    // Every staff rebuilds its clef chain; every staff chains its key signatures.
    void RelinkClefs();
    void LinkAllKeySignatures();
    // Repairs the clef chain at both ends of a pasted run of columns.
    void RelinkClefsBetween(COperationTransaction& transaction, CSystem* first, CSystem* last);
    // Each column starts with the tempo of the last tempo mark of the column before it (or that column's tempo).
    void PropagateTempo();
    // Deletes the selected content of every column and then every column that this left without a visible
    // measure (the last column is emptied instead).
    void DeleteHiddenSystems(COperationTransaction& transaction);
    // Deletes with undo every ossia staff that holds no ossia piece any more.
    void DeleteEmptyOssiaStaves(COperationTransaction& transaction);
    // A measure for `staff` in every column, formatted like the template staff's (with its start clef).
    void AddStaffMeasuresWithUndo(COperationTransaction& transaction, CStaff* staff, const CStaff* templateStaff);
    void DeselectAll();
    int CountSelectedEvents() const;
    // 400 entries, 4 per staff for the first 100 staves: 1 where the staff has something in that voice.
    void GetVoiceUse(std::vector<std::int32_t>& table) const;
    // Every staff whose template index t maps to another index takes that one.
    void ApplyTemplateMap(COperationTransaction& transaction, const std::vector<std::int32_t>& map);
    void CopyFirstVisibleParamsWithUndo(COperationTransaction& transaction);
    // Part-wide walkers over the columns: text styles remapped by the old-to-new map; the whole-selected main
    // measures beamed again (true when there was one); the marks of every staff's spanning objects and of every
    // column cleared.
    void RemapTextStyles(COperationTransaction& transaction, const std::map<std::int32_t, std::int32_t>& map);
    bool RebeamSelectedMeasuresWithUndo(COperationTransaction& transaction);
    void ClearMarks();
    // Pastes this clipboard grid into `target`: every column in order (from column `index`), the clef links
    // between the first and last pasted column when new bars were inserted, the staff-wide content of every
    // staff that received measures, and the target's connections normalised.
    void PasteInto(CPart& target, int index, COperationTransaction& transaction, CPasteAssociationsMap& map,
                   CSystemPasteOptions& options);
    // Relayout of every column, or of those with a whole-selected measure (true when any) (SystemRelayout.cpp).
    void RelayoutAllSystems(COperationTransaction& transaction);
    bool RelayoutSelectedSystemsWithUndo(COperationTransaction& transaction);

    // After recognition.
    void FinishRecognition(COperationTransaction& transaction);
    // Folds the columns that recognition made for signatures between measures into their neighbours.
    void MergeChangeColumns(COperationTransaction& transaction);
    // A recognised first column whose music is shorter than its time signature (a pickup) plays as written.
    void KeepPickupLength(COperationTransaction& transaction);
    // Pan 114 on the first staff and 14 on the second, in each of the four voices.
    void PanStaffPair(COperationTransaction& transaction, CStaff* first, CStaff* second);
    void SetGrandStaffConnections(COperationTransaction& transaction);
    void MergeAdjacentOssiaStaves();
    void RefreshFirstColumn(COperationTransaction& transaction);

    // Whether the grid is whole and consistent: indices, cells, the two-way cell links and the shared barlines.
    // Used after loading and by tests; `why` receives the first fault.
    bool CheckGrid(std::string* why = nullptr) const;

private:
    CBarlineChunk* NewBarline(std::uint32_t id, std::int32_t kind);
    // Destroys the barlines and time signatures that no column holds any more.
    void PruneBarlines();
    void JoinPreviousTimeSignature(CSystem* system);
    void ReindexStaves();
    void ReindexSystems();
    // Takes the column out of the index by id, before it leaves the list.
    void ForgetSystemId(const CSystem& system);

    CPart* m_part = nullptr;  // not owned: the owner
    std::vector<std::unique_ptr<CSystem>> m_systems;
    // The columns by id: an id no column has is known absent at once (each column inserted checks that its id is
    // free, which as a scan made appending columns quadratic), and a column is found through its own index (each
    // operation of an edit over the whole score looks its column up, which as a scan cost a tenth of the edit).
    std::unordered_multimap<std::uint32_t, CSystem*> m_systemIds;
    std::vector<std::unique_ptr<CStaff>> m_staves;
    std::atomic<std::uint32_t>* m_idCounter;  // not owned: the document's
    std::vector<std::unique_ptr<CBarlineChunk>> m_barlines;
    std::vector<std::unique_ptr<CTimeSignatureChunk>> m_timeSignatures;
    std::vector<CStaff*> m_loadStaves;    // not owned: named by the part record, until AdoptLoaded
    std::vector<CSystem*> m_loadSystems;  // not owned
};
