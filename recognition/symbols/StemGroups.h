#pragma once

// The stem pass of the second zone pass: the hollow heads that the zone head finder takes out of each component
// are attached to a nearby stem of their stave or open a stem of their own; at the end every collected stem is
// completed (duplicate heads, time-signature clash, head order and accidentals, dots) and inserted into its
// stave's stem table. Built on the stack of the pass; owns the stems it collects, the stem tables get copies.

#include <memory>
#include <vector>

#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/ZoneHeadFinder.h"

class CLocContext;
class CRecogPage;
class CStaveLines;

class CLocStemGroups {
public:
    // One empty group per stave record of the set; none when the page has no staves.
    CLocStemGroups(const CStaveLines* lines, CLocContext& context);

    // The finder's heads onto the stem of stave k whose stroke centre lies within twice the first head's width,
    // or onto a new stem: false when the finder holds none or there are no groups.
    bool AddHeadCandidates(int stave, const CZoneHeadFinder& finder);
    // Completes every stem and inserts it into its stave's table: false only without staves (nothing swapped).
    bool LocateAll();
    // The ledger value of one head.
    int ExamineHead(int code, const TLocRect& rect, int stave);
    // Of two heads a step apart at nearly the same height, the one on a line goes.
    void RemoveDuplicateHeads(CLocStem& stem);
    // A copy of the stem into stave k's table, which stays ordered right to left; a full table drops it.
    void InsertStem(int stave, const CLocStem& stem);

    bool HasGroups() const { return !m_groups.empty(); }
    const std::vector<std::unique_ptr<CLocStem>>& GetGroup(int k) const { return m_groups[static_cast<std::size_t>(k)]; }

private:
    const CStaveLines* m_lines;  // not owned
    CLocContext& m_context;
    std::vector<std::vector<std::unique_ptr<CLocStem>>> m_groups;
};

// The head finder and the stem groups of one second zone pass, reached by the zone scanner's head-finder entry
// through the set.
class CZoneHeadPass {
public:
    CZoneHeadPass(CRecogPage& page, CLocContext& context);

    // The heads of one component of stave-table index `stave` attached to the groups: true when some were.
    bool TakeHeads(const TLocRect& component, int stave);

    CZoneHeadFinder finder;
    CLocStemGroups groups;

private:
    CRecogPage& m_page;
    CLocContext& m_context;
};
