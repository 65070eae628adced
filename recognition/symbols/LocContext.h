#pragma once

// The page localizer set: every symbol found on the page so far, the per-stave stem tables and the page-level
// symbol stages. One set belongs to each page recogniser, built with it and reused for every page.

#include "recognition/symbols/SymbolStages.h"

class CLocContext {
public:
    // The stage table the set's stages and its stem tables run (not owned).
    CSymbolStages& GetStages() const { return *m_stages; }
    void SetStages(CSymbolStages& stages) { m_stages = &stages; }

private:
    CSymbolStages* m_stages = &DefaultSymbolStages();
};
