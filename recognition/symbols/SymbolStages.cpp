#include "recognition/symbols/SymbolStages.h"

CSymbolStages& DefaultSymbolStages()
{
    // Stateless: one table serves every worker.
    static CSymbolStages stages;
    return stages;
}
