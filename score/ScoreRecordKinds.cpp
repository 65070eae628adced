#include "score/ScoreRecordKinds.h"

#include "shell/EnfRecordFactory.h"

void RegisterScoreRecordKinds(CEnfRecordRegistry&)
{
    // No record class exists yet: the score-tree classes ("part", "staf", "syst", "meas") and the notation
    // objects register their constructors here as they arrive. Until then every record is skipped as unknown.
}
