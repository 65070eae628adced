#pragma once

#include <cstdint>
#include <vector>

class COperationTransaction;
class CPart;
class CSystem;
class CSystemManager;
class IProgress;

// One row of music as the respacer recorded it: the row's content width and the shown width of each of its
// columns, left to right.
struct CRespaceEntry {
    std::int32_t contentWidth = 0;
    std::vector<std::int32_t> widths;
};

// Keeps the balance of the columns of every row across a change of the width left for them (an indent, the page
// formats, the staves shown): Record notes each row's content width and column widths, Apply scales every noted
// width by the ratio of the row's new content width to the noted one and stores it, with undo, as the column's
// base width. Lives for one edit; the part and the progress belong to the caller.
class CSystemRespacer {
public:
    CSystemRespacer(IProgress* progress, CPart* part);

    // Lays the part out and notes its rows.
    void Record();
    // Scales the noted widths into the transaction; the entries are matched to the columns by a running index,
    // so the set of columns must not change between Record and Apply. Answers whether the progress asked to
    // cancel (it is not consulted otherwise).
    bool Apply(COperationTransaction& transaction);
    const std::vector<CRespaceEntry>& GetTable() const { return m_table; }

    // The editor's indent change of the row that starts with `first`: the left (or with `right` the right)
    // indent with undo, the columns' widths kept in balance around it while the document option is on.
    static void SetRowIndentWithUndo(COperationTransaction& transaction, IProgress* progress, CSystem* first,
                                     bool right, std::int32_t value);
    // Document option: keep the balance of the column widths when an indent changes.
    static constexpr std::int32_t kKeepWidthsOption = 8251;
    // Whether the option is on for the part's document (on in a new document and for a score without settings).
    static bool KeepsWidths(const CPart* part);

private:
    IProgress* m_progress;        // not owned; may be null
    CPart* m_part;                // not owned
    CSystemManager* m_systems;    // not owned: the part's
    std::vector<CRespaceEntry> m_table;
};
