#pragma once

#include "core/newscore/SystemTemplates.h"
#include "score/PageLayout.h"
#include "score/PageTemplates.h"
#include "score/PartSetup.h"
#include "score/ScoreHeader.h"

// What the new-score dialog hands to the score when the user has chosen OK: the system templates it offered, the
// chosen system type, its own system set-up, the score header, the page layout and the page templates.
struct CNewScoreRecord {
    // The system type whose part is built from the dialog's own set-up instead of a template score file.
    static constexpr int kCustomChoice = 4;

    CSystemTemplateTable templates;
    int choice = 0;
    CSystemSetup system;
    CScoreHeader header;
    CPageLayout pageLayout;
    CPageTemplates pageTemplates;
};

// The settings of a part's set-up from the dialog's records: the header gives the title flags, name, system type,
// counts and spacings; staff i of the set-up gives the instrument template (its staff number) and the connection
// flags (its staff value); place i of the header's two per-staff tables gives the clef type and the key. At least
// one staff, at most as many as the header's per-staff tables hold.
CNewScoreSettings MakeNewScoreSettings(const CSystemSetup& system, const CScoreHeader& header,
                                       const CPageTemplates& pageTemplates);

// Takes system template n into the set-up (with the spacings of the paper) and its counts, spacings and per-staff
// clefs and keys into the header, as choosing that system type shows them. False, changing nothing, when the
// table has no template n.
bool TakeSystemTemplate(const CSystemTemplateTable& table, int n, int paperType, CSystemSetup& system,
                        CScoreHeader& header);
