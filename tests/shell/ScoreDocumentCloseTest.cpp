// What a score document does around opening and closing besides reading its file: the palettes and tools of the
// main frame, the playback console and the MIDI views reached through their hooks, and playback stopped and
// rewound when the document closes.
#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "midi/Hint.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiPlayerLink.h"
#include "score/Score.h"
#include "shell/ChildFrame.h"
#include "core/DesktopUtils.h"
#include "shell/MultiExtDocTemplate.h"
#include "midiview/MidiOverView.h"
#include "shell/Parlivento4Doc.h"
#include "tests/shell/AppTestSupport.h"

namespace {

using apptest::StartedAppTest;

// What a fake player saw; it outlives the player, which goes with the document's MIDI model.
struct PlayerLog {
    bool playing = false;
    bool recording = false;
    int stops = 0;
    int rewinds = 0;
};

// Keeps no state of its own: the queries read the shared log and the commands write to it, so a
// test can set the log before a close and read the counters once the player is gone.
class FakePlayer : public IMidiPlayer {
public:
    explicit FakePlayer(std::shared_ptr<PlayerLog> log) : m_log(std::move(log)) {}
    // A recording counts as playing too, so the recording cases answer true to both queries and
    // code that must tell them apart has to ask IsRecording.
    bool IsPlaying() const override { return m_log->playing || m_log->recording; }
    bool IsRecording() const override { return m_log->recording; }
    bool IsBusy() const override { return false; }
    bool IsShuttleMode() const override { return false; }
    void StartPlaying(bool) override { m_log->playing = true; }
    void StartRecording(int) override { m_log->recording = true; }
    void EnsureRecorder() override {}
    void StopPlaying() override
    {
        // Counts the call even when nothing runs, so a needless stop of an idle player shows up as
        // 1 where the test expects 0.
        ++m_log->stops;
        m_log->playing = m_log->recording = false;
    }
    int Rewind() override { return ++m_log->rewinds; }
    void OnTrackInserted(CMidiTrack*) override {}
    void OnTrackRemoved(CMidiTrack*) override {}
    void OnEventRemoved(CMidiTrackEvent*) override {}
    void DetachDocument(CMidi*) override {}

private:
    std::shared_ptr<PlayerLog> m_log;
};

// Removes the window hooks a test installed, whatever its end.
struct HooksReset {
    // The hooks are static and outlive a test, while the lambdas put into them capture locals by
    // reference. Left in place, they would be called in a later test with dangling references.
    ~HooksReset() { CParlivento4Doc::GetMidiWindowHooks() = {}; }
};

class ScoreDocumentWindows : public StartedAppTest {
protected:
    // Looks the document up by address in each template's list, because the close has to go
    // through the template that holds it.
    void CloseDocument(CParlivento4Doc& document)
    {
        for (const auto& docTemplate : app->GetTemplates())
            for (const auto& open : docTemplate->GetDocuments())
                if (open.get() == &document) {
                    // The return has to follow at once: closing may take the entry out of the list
                    // that both loops are still walking.
                    docTemplate->CloseDocument(document);
                    return;
                }
        ADD_FAILURE() << "the document is not open";
    }

    // As a member it clears the hooks when the fixture is destroyed, also after a failed ASSERT
    // that leaves the test body early.
    HooksReset hooksReset;
};

TEST_F(ScoreDocumentWindows, ClosingStopsTheMidiModelRewindsItAndTellsTheMidiViews)
{
    struct Case {
        const char* name;
        bool playing;
        bool recording;
        bool recordingHook;
        int stops;     // plain stops of the player
        int rewinds;
        int recordingEnds;  // calls of the hook that ends and keeps a recording
    };
    // With the hook installed, a recording is ended through it and the player sees neither stop
    // nor rewind (0, 0, 1). Without the hook, the same recording gets the plain stop and rewind of
    // a playing document (1, 1, 0). An idle player is not stopped but still rewound.
    const Case cases[] = {
        {"playing", true, false, true, 1, 1, 0},
        {"idle", false, false, true, 0, 1, 0},
        {"recording", false, true, true, 0, 0, 1},
        {"recording without the recording commands", false, true, false, 1, 1, 0},
    };
    ASSERT_TRUE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int recordingEnds = 0;
        std::vector<CParlivento4Doc*> detached;
        CParlivento4Doc::MidiWindowHooks& hooks = CParlivento4Doc::GetMidiWindowHooks();
        // Each case starts from empty hooks; otherwise the stopRecording of the "recording" case
        // would survive into the next one, which needs it absent, and would refer to a counter
        // that no longer exists.
        hooks = {};
        // The hook just counts and leaves log->recording set, so the expected 0 stops show that
        // closing does not add a plain stop after it.
        if (c.recordingHook)
            hooks.stopRecording = [&](CParlivento4Doc&) { ++recordingEnds; };
        hooks.detachConsoleView = [&](CParlivento4Doc& document) { detached.push_back(&document); };

        auto* document = dynamic_cast<CParlivento4Doc*>(app->OpenDocumentFile(MakeFile("tune.mid")));
        ASSERT_NE(document, nullptr);
        ASSERT_NE(document->GetMidi(), nullptr);
        auto log = std::make_shared<PlayerLog>();
        log->playing = c.playing;
        log->recording = c.recording;
        document->GetMidi()->SetPlayer(std::make_unique<FakePlayer>(log));
        // A position other than the start, so that the -1 read by the listener can come only from
        // a rewind during the close.
        document->GetMidi()->SetCurrentPosition(960);
        // The position each rewind hint finds; the parts' removal hints of the model's end do not count.
        std::vector<std::int32_t> rewound;
        // Reads the position at the moment of the hint, since the model cannot be asked after the
        // close. A hint that came after the model was gone would record -2, which differs from the
        // expected -1.
        document->SetMidiViewsListener([&](void*, std::uint32_t code, CHint*) {
            if (code == CHint::kRewound)
                rewound.push_back(document->GetMidi() ? document->GetMidi()->GetCurrentPosition() : -2);
        });

        // From here on the pointer serves only as an address to compare with; it must not be
        // dereferenced after the close.
        CloseDocument(*document);
        EXPECT_EQ(app->CountDocuments(7), 0);
        EXPECT_EQ(log->stops, c.stops);
        EXPECT_EQ(log->rewinds, c.rewinds);
        EXPECT_EQ(recordingEnds, c.recordingEnds);
        // The one-element vector also demands exactly one rewound hint, even in the "recording"
        // case where the player itself is not rewound.
        EXPECT_EQ(rewound, std::vector<std::int32_t>{-1}) << "the views see the position at the start";
        EXPECT_EQ(detached, std::vector<CParlivento4Doc*>{document}) << "the console lets go of the document";
    }
}

TEST_F(ScoreDocumentWindows, AMidiFileOpensWithThePlaybackConsoleAndAScoreWithout)
{
    ASSERT_TRUE(Start());
    std::vector<CParlivento4Doc*> consoles;
    CParlivento4Doc::GetMidiWindowHooks().showConsole = [&](CParlivento4Doc& document) {
        consoles.push_back(&document);
    };
    // The score is opened first, so the list is still empty at the check and the later single
    // entry belongs to the MIDI file.
    auto* score = dynamic_cast<CParlivento4Doc*>(app->OpenDocumentFile(MakeFile("a.enf")));
    ASSERT_NE(score, nullptr);
    EXPECT_TRUE(consoles.empty());
    auto* midi = dynamic_cast<CParlivento4Doc*>(app->OpenDocumentFile(MakeFile("tune.mid")));
    ASSERT_NE(midi, nullptr);
    EXPECT_EQ(consoles, std::vector<CParlivento4Doc*>{midi});
    // A damaged MIDI file shows no console.
    const std::string cut = (folder / "cut.mid").string();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is opened. It holds the four-byte tag and nothing after it.
    std::ofstream(cut, std::ios::binary) << "MThd";
    EXPECT_EQ(app->OpenDocumentFile(cut), nullptr);
    EXPECT_EQ(consoles.size(), 1u);
}

TEST_F(ScoreDocumentWindows, AMidiViewOpensThroughTheHookOfTheViews)
{
    ASSERT_TRUE(Start());
    auto* document = dynamic_cast<CParlivento4Doc*>(app->OpenDocumentFile(MakeFile("tune.mid")));
    ASSERT_NE(document, nullptr);
    CMidiPart* part = document->GetMidi()->GetPart(0);
    // The program's views: the overview (kind 2) opens in a frame of its own, the kinds without a view do not.
    EXPECT_NE(dynamic_cast<CMidiOverView*>(document->OpenMidiView(2, part, nullptr)), nullptr);
    EXPECT_EQ(document->OpenMidiView(3, part, nullptr), nullptr);

    // The hook returns the address of this local widget, so the test can recognise that
    // OpenMidiView passes the hook's result on unchanged.
    QWidget view;
    struct Call {
        CParlivento4Doc* document;
        int kind;
        CMidiPart* part;
        CMidiTrack* track;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    CParlivento4Doc::GetMidiWindowHooks().openMidiView = [&](CParlivento4Doc& d, int kind, CMidiPart* p,
                                                             CMidiTrack* t) -> QWidget* {
        calls.push_back({&d, kind, p, t});
        return &view;
    };
    CMidiTrack* track = part->GetTrack(0);
    // Kind 3 gave null above while no hook was set; the same kind now yields the hook's widget,
    // and the recorded call shows that all four arguments arrive as given.
    EXPECT_EQ(document->OpenMidiView(3, part, track), &view);
    const std::vector<Call> expected{{document, 3, part, track}};
    EXPECT_EQ(calls, expected);
}

TEST_F(ScoreDocumentWindows, OpeningResetsTheToolsAndPalettesUnlessInAQuietBatch)
{
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        ASSERT_TRUE(Start());
        // Moves the frame away from its starting place, so its position after the opening tells
        // whether the reset ran.
        Frame().move(300, 200);
        if (quiet)
            app->SetFlags(CParlivento4App::kFlagQuietExport);
        ASSERT_NE(app->OpenDocumentFile(MakeFile("a.enf")), nullptr);
        app->ClearFlags(CParlivento4App::kFlagQuietExport);
        // Switching to the score's bars kept the layout of the frame without documents; the reset forgets it
        // and puts the frame at its starting place.
        EXPECT_EQ(Frame().HasSavedLayout(0), quiet);
        EXPECT_TRUE(Frame().HasSavedLayout(1));
        if (quiet) {
            EXPECT_EQ(Frame().pos(), QPoint(300, 200));
        } else {
            EXPECT_EQ(Frame().geometry().left(), GetDesktopWorkArea().left() + 54);
        }
        // Ends this instance completely, because the next pass calls Start again and needs a frame
        // without saved layouts.
        app->ExitInstance();
        app.reset();
    }
}

}  // namespace

// Gives one document two score windows and closes them in turn: the first close must leave
// document and console alone, the second must end the document and detach the console exactly
// once.
TEST_F(ScoreDocumentWindows, ClosingTheLastScoreWindowClosesTheDocumentThatTheConsoleShows)
{
    ASSERT_TRUE(Start());
    std::vector<CParlivento4Doc*> detached;
    CParlivento4Doc::GetMidiWindowHooks().detachConsoleView = [&](CParlivento4Doc& document) {
        detached.push_back(&document);
    };
    auto* document = dynamic_cast<CParlivento4Doc*>(app->OpenDocumentFile(MakeFile("tune.enf")));
    ASSERT_NE(document, nullptr);
    CMultiExtDocTemplate& scores = *app->GetTemplateByMask(1);
    scores.CreateNewFrame(*document);
    ASSERT_EQ(scores.GetFrames(*document).size(), 2u);

    scores.GetFrames(*document).front()->close();
    // Lets the work that the close has queued run before the counts are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(app->CountDocuments(1), 1) << "a score window is left";
    EXPECT_TRUE(detached.empty());

    // The frames are asked for again because the earlier close has changed the list; front() is
    // now the remaining window.
    scores.GetFrames(*document).front()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->CountDocuments(1), 0) << "the console's view does not keep the document open";
    EXPECT_EQ(detached, std::vector<CParlivento4Doc*>{document});
}
