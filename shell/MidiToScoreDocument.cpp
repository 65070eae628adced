#include "shell/MidiToScoreDocument.h"

#include <memory>

#include "midi/convert/MidiToScoreSession.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "shell/ProgressDlg.h"

namespace {

constexpr unsigned kConvertingText = 64790;  // "MIDI to Score converting.\nPlease wait..."

// Runs the session on the worker thread of a progress dialog; called on the user-interface thread. Answers 1 when
// the conversion finished and 0 when it was cancelled or did not run.
int RunWithProgressDialog(CMidiToScoreSession& session, CScore& score)
{
    CProgressDlg dialog(
        [&session, &score](CProgressDlg& progress, void*) {
            progress.SetStatusTextId(kConvertingText);
            return session.Run(score, &progress);
        },
        nullptr);
    const int result = dialog.Run();
    return result == CProgressDlg::kNotRun ? 0 : result;
}

}  // namespace

bool ConvertMidiToScoreForDocument(CParlivento4Doc& document)
{
    CMidiToScoreSession* session = CMidiToScoreSession::GetCurrent();
    if (!session || !session->IsReady())
        return false;
    document.SetScore(std::make_unique<CScore>());
    // Cancelling keeps what was converted: the document is made either way.
    RunWithProgressDialog(*session, *document.GetScore());
    return true;
}
