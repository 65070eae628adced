#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "score/ScoreObject.h"

class CEnfWriter;
class COperationTransaction;
class CMeasure;
class CPart;
class CSystemManager;

// One staff of a part, running through every column of the part. The part's system manager owns it; it points
// to its measure in every column (entry i is its measure in column i) and owns none of them.
//
// This is the part of the staff that the column grid uses: its place in the grid, its measure vector, its
// ossia kind, names, template index and connection flags, and its "staf" record. Voice instruments, spanning
// objects, clefs and the staff-wide edits join it with the MIDI model and the notation objects.
class CStaff : public CScoreObject {
public:
    enum OssiaKind : std::int32_t { kMainStaff = 0, kOssiaAbove = 1, kOssiaBelow = 2 };
    static constexpr std::uint32_t kDefaultConnections = 7;

    explicit CStaff(std::uint32_t id);
    ~CStaff() override;

    // Joins the staff to a manager at `index`, with one empty measure entry per column.
    void Init(CSystemManager* manager, int index, int systemCount);

    CSystemManager* GetSystemManager() const { return m_manager; }
    void SetSystemManager(CSystemManager* manager) { m_manager = manager; }
    CPart* GetPart() const;
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

    std::int32_t GetOssiaKind() const { return m_ossiaKind; }
    void SetOssiaKind(std::int32_t kind) { m_ossiaKind = kind; }
    bool IsMainStaff() const { return m_ossiaKind == kMainStaff; }

    // The measure in column i; null for an index out of range or an empty entry.
    CMeasure* GetMeasure(int i) const;
    int GetMeasureCount() const { return static_cast<int>(m_measures.size()); }
    // Stores the entry i, growing the vector with empty entries when needed.
    void SetMeasureAt(int i, CMeasure* measure);
    // Inserts an empty entry at i (appends when i is at or beyond the end).
    void InsertMeasureSlot(int i);
    // Removes entry i and closes the gap; answers the measure it held.
    CMeasure* RemoveMeasureAt(int i);
    // Empties the entry that holds `measure`.
    void ClearMeasure(const CMeasure* measure);
    CMeasure* FindMeasureById(std::uint32_t id) const;

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& GetAbbreviation() const { return m_abbreviation; }
    void SetAbbreviation(std::string abbreviation) { m_abbreviation = std::move(abbreviation); }
    std::uint32_t GetConnectionFlags() const { return m_connections; }
    void SetConnectionFlags(std::uint32_t flags) { m_connections = flags; }
    std::int32_t GetTemplateIndex() const { return m_templateIndex; }
    void SetTemplateIndex(std::int32_t index) { m_templateIndex = index; }

    // Deletes the staff with undo inside a nested step "Delete staff": every measure from the last to the first,
    // then the staff itself, so that undoing brings back the staff and its measures with their ids.
    void DeleteWithUndo(COperationTransaction& transaction);

    // The "staf" record; the voice blocks are written in the current form with the defaults of a voice that
    // follows its template (no MIDI instruments exist yet).
    void Write(CEnfWriter& writer, int mode) const;
    void Read(CEnfReader& reader) override;
    // Row 0 the part id, row 1 the measure ids (entry i of the vector), row 2 the spanning-object ids.
    void Link(CScoreObject* object) override;

private:
    CSystemManager* m_manager = nullptr;  // not owned: the owner
    int m_index = 0;
    std::vector<CMeasure*> m_measures;    // not owned: the columns own the measures
    std::int32_t m_ossiaKind = kMainStaff;
    std::int32_t m_templateIndex = 0;
    std::string m_name;
    std::string m_abbreviation;
    std::uint32_t m_connections = kDefaultConnections;
};
