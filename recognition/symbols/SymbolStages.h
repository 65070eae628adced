#pragma once

// The stage table of the symbol stage: the searches that the page's symbol stages run on the page, each an entry
// of this table. The page localizer set calls them in its fixed order; every default entry finds nothing, so a
// page passes through the whole symbol stage with empty localizers until the stage that fills an entry is given.
// A worker's localizer set holds one table (not owned); tests give their own to watch or fail a stage.

class CLocStem;
class CStaveMeasures;

class CSymbolStages {
public:
    virtual ~CSymbolStages() = default;

    // Searches along one stem: its beam or flag ends, its note heads.
    virtual void FindStemEnds(CLocStem& /*stem*/, CStaveMeasures& /*measures*/) {}
    virtual void FindNoteHeads(CLocStem& /*stem*/, CStaveMeasures& /*measures*/) {}
};

// The table every localizer set starts with: every entry finds nothing.
CSymbolStages& DefaultSymbolStages();
