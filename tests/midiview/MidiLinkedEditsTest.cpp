// The overview's edits of a score's MIDI twin: each of Erase, Cut, Paste and Velocities and Durations writes the
// score measures again in one undo step, and Undo brings the score back; pastes the score could not take are
// refused.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "MidiViewFixture.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "dialogs/midi/MidiSettingsDialogs.h"
#include "midi/MidiClipboard.h"
#include "midi/MidiEvent.h"
#include "midiview/MidiEventDialog.h"
#include "platform/Controls.h"
#include "platform/ScriptedUi.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "tests/score/ScoreFixture.h"
#include "undo/OperationStack.h"

namespace {

constexpr std::int32_t kOwn = 0x80000;

// A score of three measures of four quarters on one staff (or on each of `staves` staves), with its MIDI twin and
// an overview of it.
struct LinkedDocument {
    explicit LinkedDocument(int staves = 1)
    {
        document.CreateTransaction();
        document.SetScore(std::make_unique<CScore>());
        CScore& score = *document.GetScore();
        CPart* part = scoretest::AddGridPart(score, staves, 3);
        grid = part->GetSystemManager();
        auto next = [&score] { return score.GetIdCounter().fetch_add(1) + 1; };
        grid->NewTimeSignature(next(), grid->GetSystem(0))->SetValues(4, 4, false);
        grid->LinkTimeSignatures();
        for (int staff = 0; staff < staves; ++staff)
        for (int column = 0; column < 3; ++column) {
            CMeasure* measure = grid->GetStaff(staff)->GetMeasure(column);
            for (int beat = 0; beat < 4; ++beat) {
                auto* event = new CVerticalEventChunk(next());
                event->SetPosition(2000 + beat * 7000);
                measure->AddChunk(event);
                auto* stem = new CStemChunk(next(), 4, 0);
                event->AddVoiceChunk(stem, 0);
                stem->AddNote(next(), kOwn | (32770 + beat + column));
            }
            measure->UpdateVerticalEvents();
        }
        document.SetMidi(std::make_unique<CMidi>());
        document.GetMidi()->AttachScore(&score);
        view = std::make_unique<CMidiOverView>(&document);
        view->resize(800, 400);
        view->OnInitialUpdate();
        AttachMidiView(*view, nullptr, nullptr);
    }

    // What a measure holds: per duration chunk "time:code[pitches]" ("r" for a rest).
    std::string Measure(int column) const
    {
        std::string text;
        const CMeasure* measure = grid->GetStaff(0)->GetMeasure(column);
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                const CDurationChunk* held = event->GetVoiceChunk(slot);
                if (!held)
                    continue;
                text += std::to_string(event->GetTimePosition()) + ":" + std::to_string(held->GetDurationCode());
                const auto* stem = dynamic_cast<const CStemChunk*>(held);
                text += stem ? "[" : "r ";
                for (int n = 0; stem && n < stem->GetNoteCount(); ++n)
                    text += std::to_string(stem->GetNote(n)->GetPitch()) + (n + 1 < stem->GetNoteCount() ? "," : "] ");
            }
        }
        return text;
    }
    std::vector<std::string> Measures() const { return {Measure(0), Measure(1), Measure(2)}; }
    // What the overview draws: per row and cell, each piece's key and rectangle ("gone" for a piece whose event
    // was deleted).
    std::vector<std::string> Drawn() const
    {
        std::vector<std::string> pieces;
        for (int row = 0; row < view->EndRow(); ++row) {
            int column = 0;
            for (const CMidiMeasureRect& cell : view->GetRowCells(row)) {
                for (const auto& item : cell.GetItems()) {
                    const TMidiRect r = item->GetRect();
                    pieces.push_back(std::to_string(row) + "/" + std::to_string(column) + ":" +
                                     (item->event ? std::to_string(item->event->GetKey()) : std::string("gone")) +
                                     "@" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                                     std::to_string(r.right) + "," + std::to_string(r.bottom));
                }
                ++column;
            }
        }
        return pieces;
    }
    CMidiTrack* Track() const { return document.GetMidi()->GetPart(0)->GetTrack(1); }
    // Marks the notes of a measure of the twin.
    void MarkMeasure(int column) const
    {
        document.GetMidi()->UnmarkAll(true);
        for (CMidiTrackEvent* event : Track()->GetMeasureByIndex(column)->GetEvents())
            if (dynamic_cast<CMidiNote*>(event))
                event->Mark();
    }

    mutable CParlivento4Doc document;
    CSystemManager* grid = nullptr;
    std::unique_ptr<CMidiOverView> view;
};

}  // namespace

TEST(MidiLinkedEdits, EachEditIsOneStepOnTheScoreAndUndoTakesItBack)
{
    struct Edit {
        const char* name;
        int changed;  // the measure that changes
        std::function<bool(LinkedDocument&)> run;
    };
    // Measure 1's notes copied and pasted at the start of measure 3.
    const auto paste = [](LinkedDocument& doc) {
        doc.MarkMeasure(0);
        if (!doc.view->Copy())
            return false;
        doc.document.GetMidi()->SetCurrentPosition(doc.Track()->GetMeasureByIndex(2)->GetSystem()->GetStart());
        return doc.view->OnCommand(57637);
    };
    const Edit edits[] = {
        {"erase", 1, [](LinkedDocument& doc) { doc.MarkMeasure(1); return doc.view->CutOrErase(false); }},
        {"erase the highest notes", 2,
         [](LinkedDocument& doc) { doc.MarkMeasure(2); return doc.view->CutOrErase(false); }},
        {"cut", 1, [](LinkedDocument& doc) { doc.MarkMeasure(1); return doc.view->CutOrErase(true); }},
        {"paste", 2, paste},
        {"scale", 1,
         [](LinkedDocument& doc) {
             doc.MarkMeasure(1);
             return doc.view->ScaleMarkedNotes(50, 50);
         }},
    };
    for (const Edit& edit : edits) {
        LinkedDocument doc;
        const std::vector<std::string> before = doc.Measures();
        ASSERT_TRUE(edit.run(doc)) << edit.name;
        COperationStack& stack = doc.document.GetUndoStack();
        // A paste's copy records nothing: one step for each edit.
        EXPECT_EQ(stack.GetUndoCount(), 1u) << edit.name;
        // The overview drew again only the cells that changed: what it shows is what a whole rebuild shows.
        const std::vector<std::string> drawn = doc.Drawn();
        doc.view->RebuildCells();
        EXPECT_EQ(drawn, doc.Drawn()) << edit.name;
        const std::vector<std::string> after = doc.Measures();
        EXPECT_NE(after[static_cast<std::size_t>(edit.changed)], before[static_cast<std::size_t>(edit.changed)])
            << edit.name;
        for (int m = 0; m < 3; ++m) {
            if (m != edit.changed) {
                EXPECT_EQ(after[static_cast<std::size_t>(m)], before[static_cast<std::size_t>(m)]) << edit.name << m;
            }
        }
        ASSERT_TRUE(stack.Undo()) << edit.name;
        EXPECT_EQ(doc.Measures(), before) << edit.name;
    }
}

TEST(MidiLinkedEdits, PastesThatWouldNeedNewTracksOrMeasuresAreRefused)
{
    LinkedDocument doc;
    doc.MarkMeasure(0);
    ASSERT_TRUE(doc.view->Copy());
    const std::vector<std::string> before = doc.Measures();
    CMidiPart* part = doc.document.GetMidi()->GetPart(0);
    CMidiClipboard& clipboard = CMidiOverView::Clipboard();
    COperationTransaction local(&doc.document, nullptr, &doc.document.GetObjectIdCounter());
    // On new tracks, past the last measure, or inserting (which pushes the last notes past it).
    EXPECT_FALSE(clipboard.Paste(part, 1, 0, 1, CMidiClipboard::kMerge, false, true, &local));
    EXPECT_EQ(clipboard.GetRefusal(), CMidiClipboard::kNewTracksRefusal);
    EXPECT_FALSE(clipboard.Paste(part, 1, part->GetEndTicks(), 1, CMidiClipboard::kMerge, false, false, &local));
    EXPECT_EQ(clipboard.GetRefusal(), CMidiClipboard::kPastEndRefusal);
    EXPECT_FALSE(clipboard.Paste(part, 1, 0, 1, CMidiClipboard::kInsert, false, false, &local));
    EXPECT_EQ(clipboard.GetRefusal(), CMidiClipboard::kInsertRefusal);
    // Without a transaction of its own a twinned part is refused as before.
    EXPECT_FALSE(clipboard.Paste(part, 1, 0, 1, CMidiClipboard::kMerge, false, false));
    EXPECT_EQ(doc.Measures(), before);
    EXPECT_EQ(doc.document.GetUndoStack().GetUndoCount(), 0u);

    // Through the overview the refusal is said: a paste at the start of the last measure of a copy one measure
    // long and a bit reaches past the end.
    platform::ScriptedUi ui;
    platform::UiOverride scope(ui);
    doc.document.GetMidi()->UnmarkAll(true);
    for (int column : {0, 1})
        for (CMidiTrackEvent* event : doc.Track()->GetMeasureByIndex(column)->GetEvents())
            if (dynamic_cast<CMidiNote*>(event))
                event->Mark();
    ASSERT_TRUE(doc.view->Copy());
    doc.document.GetMidi()->SetCurrentPosition(doc.Track()->GetMeasureByIndex(2)->GetSystem()->GetStart());
    ui.QueueAnswer(platform::Answer::Ok);
    EXPECT_TRUE(doc.view->OnCommand(57637));
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_NE(ui.Requests()[0].message.text.find("past the last measure"), std::string::npos)
        << ui.Requests()[0].message.text;
    EXPECT_EQ(doc.Measures(), before);
    EXPECT_EQ(doc.document.GetUndoStack().GetUndoCount(), 0u);
}

// The "Event" dialog on a note of the score: its times follow the notation, so a new start is refused with the
// reason and records nothing; a new pitch goes to the note head in one step, and the dialog closes (the twin is
// made again from the score).
TEST(MidiLinkedEdits, TheEventDialogChangesAScoreNoteThroughItsHeadAndRefusesItsTimes)
{
    LinkedDocument doc;
    platform::ScriptedUi ui;
    platform::UiOverride scope(ui);
    CMidiNote* note = nullptr;
    for (CMidiTrackEvent* event : doc.Track()->GetMeasureByIndex(0)->GetEvents())
        if (!note)
            note = dynamic_cast<CMidiNote*>(event);
    ASSERT_NE(note, nullptr);
    const std::vector<std::string> before = doc.Measures();
    const std::size_t steps = doc.document.GetUndoStack().GetUndoCount();
    {
        CMidiEventDialog dialog(*note, *doc.document.GetTransaction());
        auto* time = platform::FindControl<QLineEdit>(&dialog, CMidiEventDialog::kFirstEditor + 2);
        ASSERT_NE(time, nullptr);
        ui.QueueAnswer(platform::Answer::Ok);
        time->setText("1:2");
        QTest::keyClick(time, Qt::Key_Return);
        ASSERT_EQ(ui.Requests().size(), 1u);
        EXPECT_NE(ui.Requests()[0].message.text.find("follow its notation"), std::string::npos);
        EXPECT_EQ(doc.document.GetUndoStack().GetUndoCount(), steps);
        EXPECT_EQ(doc.Measures(), before);
    }
    CMidiEventDialog dialog(*note, *doc.document.GetTransaction());
    auto* pitch = platform::FindControl<QComboBox>(&dialog, CMidiEventDialog::kFirstEditor + 4);
    ASSERT_NE(pitch, nullptr);
    const int written = note->GetPitch();
    pitch->setCurrentIndex(pitch->currentIndex() - 2);
    EXPECT_EQ(doc.document.GetUndoStack().GetUndoCount(), steps + 1);
    EXPECT_NE(doc.Measure(0), before[0]);
    const CStemChunk* stem = nullptr;
    for (const CMeasureChunk* chunk : doc.grid->GetStaff(0)->GetMeasure(0)->GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk); event && !stem)
            stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0));
    ASSERT_NE(stem, nullptr);
    EXPECT_EQ(stem->GetNote(0)->GetPitch(), written + 2) << "the note head takes the pitch";
    QApplication::processEvents();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "the dialog closes after a change through the score";
    ASSERT_TRUE(doc.document.GetUndoStack().Undo());
    EXPECT_EQ(doc.Measures(), before);
}

// File Settings on a score's twin opens on the score's instrument-name set and gives the score the set chosen.
TEST(MidiLinkedEdits, FileSettingsGiveTheScoreTheChosenInstrumentNameSet)
{
    LinkedDocument doc;
    CInstrumentTemplateTable& templates = doc.document.GetScore()->GetInstrumentTemplates();
    templates.SetInstrumentNameSet(1);
    doc.document.SetModifiedFlag(false);
    int opened = -1;
    QTimer::singleShot(0, [&opened] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* names = dialog ? platform::FindControl<QComboBox>(dialog, CMidiSettingsDialog::kNameSet) : nullptr;
        if (!names) {
            if (dialog)
                dialog->reject();
            return;
        }
        opened = names->currentIndex();
        EXPECT_EQ(names->count(), 6);
        names->setCurrentIndex(3);
        dialog->accept();
    });
    EXPECT_TRUE(doc.view->OnCommand(22418));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(templates.GetInstrumentNameSet(), 3);
    EXPECT_TRUE(doc.document.IsModified());
}

// Delete Track on a score's twin deletes the staff of the marked track in the staff's own step (the twin loses the
// track with it), and Undo brings both back. The master track and the track of a score's only staff cannot go: the
// command is grey for them.
TEST(MidiLinkedEdits, DeleteTrackDeletesTheStaffOfAScoreTrack)
{
    constexpr unsigned kDeleteTrack = 22460;
    const auto enabled = [](LinkedDocument& doc) {
        platform::CmdUI ui;
        EXPECT_TRUE(doc.view->OnUpdateCommand(kDeleteTrack, ui));
        return ui.enabled;
    };
    const auto markOnly = [](LinkedDocument& doc, int track) {
        CMidiPart* part = doc.document.GetMidi()->GetPart(0);
        doc.document.GetMidi()->UnmarkAll(true);
        part->GetTrack(track)->Mark();
    };
    {
        LinkedDocument single;
        markOnly(single, 1);
        EXPECT_FALSE(enabled(single)) << "the only staff";
    }
    LinkedDocument doc(2);
    CMidiPart* part = doc.document.GetMidi()->GetPart(0);
    ASSERT_EQ(part->GetTrackCount(), 3);
    markOnly(doc, 0);
    EXPECT_FALSE(enabled(doc)) << "the master track has no staff";
    EXPECT_TRUE(doc.view->OnCommand(kDeleteTrack));
    EXPECT_EQ(doc.grid->GetStaffCount(), 2);
    EXPECT_EQ(doc.document.GetUndoStack().GetUndoCount(), 0u);

    markOnly(doc, 2);
    ASSERT_TRUE(enabled(doc));
    const CStaff* kept = doc.grid->GetStaff(0);
    ASSERT_TRUE(doc.view->OnCommand(kDeleteTrack));
    ASSERT_EQ(doc.grid->GetStaffCount(), 1);
    EXPECT_EQ(doc.grid->GetStaff(0), kept);
    EXPECT_EQ(part->GetTrackCount(), 2);
    EXPECT_EQ(part->GetTrack(1)->GetScorePartner(), kept);
    EXPECT_EQ(doc.document.GetUndoStack().GetUndoCount(), 1u);
    ASSERT_TRUE(doc.document.GetUndoStack().Undo());
    EXPECT_EQ(doc.grid->GetStaffCount(), 2);
    ASSERT_EQ(part->GetTrackCount(), 3);
    EXPECT_EQ(part->GetTrack(2)->GetScorePartner(), doc.grid->GetStaff(1));
    std::vector<CVerticalEventChunk*> events;
    doc.grid->GetStaff(1)->GetMeasure(2)->CollectVerticalEvents(events);
    EXPECT_EQ(events.size(), 4u) << "the staff's notes are back";
}
