// The MIDI dialogs at the default font: every label, button and group title shows its whole text.

#include <functional>
#include <memory>

#include <QRadioButton>

#include <gtest/gtest.h>

#include "MidiViewFixture.h"
#include "console/InstrumentSettingsDialog.h"
#include "console/MidiDeviceDialog.h"
#include "console/MidiMetronomeDialog.h"
#include "console/MidiPlayRangeDialog.h"
#include "console/StepRecWnd.h"
#include "dialogs/midi/MidiSettingsDialogs.h"
#include "dialogs/midi/MidiTrackDialog.h"
#include "dialogs/midi/MidiVelocityDurationDialog.h"
#include "midi/MidiPart.h"
#include "midiview/Midi2ScoreDialog.h"
#include "midiview/MidiNewView.h"
#include "platform/Controls.h"
#include "tests/support/TextFits.h"

namespace {

using midiviewtest::CViewDocument;

// Each dialog is built by a factory in a table, and a shared helper then lists the texts its
// widgets cut off. All the dialogs are checked in one run, against a single loaded two-track
// document that some of them read.
TEST(MidiDialogTexts, EveryTextFitsItsWidget)
{
    CViewDocument doc(midiviewtest::TwoTrackFile(), "dialog-texts");
    // Stops here if loading failed, since the factories below dereference the document's MIDI,
    // part, system and track.
    ASSERT_TRUE(doc.loaded);
    struct Case {
        const char* what;
        // A factory, not a finished widget, so each dialog is created only when its turn comes in
        // the loop.
        std::function<std::unique_ptr<QWidget>()> make;
    };
    // The factories marked [&] hold a reference to doc, so they may run only while it is alive.
    const Case cases[] = {
        {"MIDI To ENF", [&] { return std::make_unique<CMidi2ScoreDialog>(*doc.Midi()); }},
        {"MIDI To ENF, note durations",
         [&] {
             auto dialog = std::make_unique<CMidi2ScoreDialog>(*doc.Midi());
             // Checked before the dialog is handed over, so this case measures the texts in that
             // state; the entry above measures them as constructed.
             platform::FindControl<QRadioButton>(dialog.get(), 1060)->setChecked(true);
             return dialog;
         }},
        {"new MIDI view", [&] { return std::make_unique<CMidiNewView>(doc.document); }},
        {"velocity and duration", [] { return std::make_unique<CMidiVelocityDurationDialog>(); }},
        {"metronome", [] { return std::make_unique<CMidiMetronomeDialog>(); }},
        {"play range", [] { return std::make_unique<CMidiPlayRangeDialog>(CMidiPlayRange()); }},
        {"step recording", [] { return std::make_unique<CStepRecWnd>(); }},
        {"MIDI devices", [] { return std::make_unique<CMidiDeviceDialog>(std::vector<CMidiPortRecord>{}, 0u,
                                                                            std::vector<CMidiInDeviceRecord>{}, 0u); }},
        {"instrument settings",
         [] { return std::make_unique<CInstrumentSettingsDialog>(std::vector<CMidiPortRecord>{}, 0u); }},
        {"system", [&] { return std::make_unique<CMidiSystemDialog>(*doc.Part()->GetSystem(0)); }},
        {"file", [&] { return std::make_unique<CMidiFileDialog>(*doc.Part()); }},
        {"track",
         [&] { return std::make_unique<CMidiTrackDialog>(*doc.Part()->GetTrack(1), *doc.document.GetTransaction()); }},
    };
    for (const Case& c : cases) {
        // Names the dialog in a failure message, as the loop goes on to the remaining cases after
        // one fails.
        SCOPED_TRACE(c.what);
        std::unique_ptr<QWidget> dialog = c.make();
        // An empty list joins to "", so comparing strings makes a failure print the offending
        // texts, one to a line.
        EXPECT_EQ(testsupport::TextsThatDoNotFit(*dialog).join("\n").toStdString(), "");
    }
}

}  // namespace
