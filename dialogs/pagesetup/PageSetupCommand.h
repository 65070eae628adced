#pragma once

class CDialogDocumentPageSetup;
class COperationTransaction;
class CParlivento4View;
class CPart;
class CScore;
class IProgress;

// Page Setup of the score view: the view shows its full-page preview while the page setup dialog runs on a copy of
// the current part's page templates; OK and Apply record one step "Page settings" that gives the templates to the
// current part or, when asked, to every part (each keeping its recognised-page layouts), clear the score's
// recognised-layout flag and lay the score out again. After OK or Cancel the view returns to its main mode; after
// Apply it stays in the preview. The layout runs beside a progress window; a score whose layout was the recognised
// one has its scan moved to the Scan View window when the view returns, as a ruler drag does. False when the view
// shows no score.
bool RunPageSetupFromView(CParlivento4View& view);

// The templates of a finished dialog given to the part or to every part of the score, inside a step, reporting to
// `progress` when one is given.
void ApplyPageSetup(COperationTransaction& transaction, CScore& score, CPart& part,
                    const CDialogDocumentPageSetup& dialog, IProgress* progress = nullptr);
