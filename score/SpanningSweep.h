#pragma once

#include <cstddef>
#include <vector>

class CSystemManager;

// Builds the pieces of a part's spanning objects during the walk over its columns that refreshes their measures:
// each object just before the first column its build reads is refreshed. A build reads the same measures, events
// and stems the refresh of those columns reads next, so they are fetched once while they are at hand, instead of
// in a pass of their own over the whole part. Each object still sees its columns as they were before any refresh,
// and each staff's objects are still built in the staff's order.
// When an object cannot tell where it starts, reaches into another staff, or a staff's list is not in column
// order, every object is built at once before the walk, as a pass of its own.
class CSpanningSweep {
public:
    explicit CSpanningSweep(CSystemManager& manager);

    // Builds every object whose first column is `column` or an earlier one and not built yet; called with the
    // columns in order, each before that column is refreshed.
    void BuildThrough(int column);
    // Builds the objects still waiting (those starting after the last column walked).
    void Finish();

private:
    CSystemManager& m_manager;
    std::vector<int> m_firstColumns;    // every staff's objects in its order, one staff after the other
    std::vector<std::size_t> m_starts;  // per staff: where its objects begin in m_firstColumns
    std::vector<std::size_t> m_ends;    // per staff: where they end
    std::vector<std::size_t> m_next;    // per staff: its next object to build, an index in m_firstColumns
};
