#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QRgb>

#include "midiview/MidiViewBase.h"

class CMidiClipboard;
class CMidiInstrument;
class CMidiMeasure;
class CMidiNote;
class CMidiTrack;
class CMidiTrackEvent;
class COperationTransaction;

// The overview of a MIDI part: one row per track, one cell per measure, each note a bar placed by time across the
// cell and by pitch up the row, each row header the track's number and name. The user marks notes, measures and
// tracks, edits through the program's MIDI clipboard, snaps marked notes to the grid, deletes a track and pages
// between the parts. It is the view of MIDI documents and the MIDI view a score document opens for its twin.
class CMidiOverView : public CMidiViewBase {
public:
    // The pitches a row shows: the lowest and highest and the row units per semitone.
    struct TPitchRange {
        double scale = 0.0;
        int low = 0;
        int high = 0;
    };
    static constexpr int kRowUnits = 256;
    // The keys a row of the track spans and its units per key.
    static TPitchRange PitchRangeOf(const CMidiTrack* track);
    static constexpr int kMinHalfHeight = 3;
    // The mark of an event without a bar (a controller, program change, pressure, pitch bend, meta or system
    // event): a sixteenth of the measure wide, the top kEventMarkHeight row units of its row high.
    static constexpr int kEventMarkFraction = 16;
    static constexpr int kEventMarkHeight = 24;
    static constexpr QRgb kEventMarkColour = 0xFF2060C0;
    // The event column whose text a mark's tip shows after the event's kind.
    static constexpr int kValueColumn = 5;
    // Whether the event gets a mark: every event but notes, note ends and the end of the track.
    static bool HasEventMark(const CMidiTrackEvent& event);

    explicit CMidiOverView(CParlivento4Doc* document, QWidget* parent = nullptr);

    int FirstRow() const override { return m_showMaster ? 0 : 1; }
    int EndRow() const override;
    int RowTextHeight() const override { return 128; }
    int RowHeight(int row) const override
    {
        (void)row;
        return kRowUnits;
    }
    CMidiMeasure* GetRowMeasure(CMidiSystem* system, int row) const override;
    std::string GetItemTipText(const CMidiRect* item) const override;
    void BuildItems(CMidiMeasureRect& cell, CMidiMeasure* measure, int row) override;
    void RebuildCells() override;
    bool IsRowRescaled(int row) override;
    void DrawRowHeader(QPainter& painter, int top, int bottom, int row) override;
    void SetMidiPart(CMidiPart* part) override;
    void SelectInRect(const QRect& client) override;
    // A press on a note's bar in written values starts a drag of the note (see MoveNote): on the bar's last
    // kNoteEndGrip pixels its length follows the pointer, elsewhere its start. A release without a move is a click.
    void OnLButtonDown(QPoint client) override;
    void OnLButtonUp(QPoint client) override;
    void OnLButtonDblClk(QPoint client) override;
    bool IsBusy() const override;
    static constexpr int kNoteEndGrip = 3;
    // A note (the whole tied note of `note`) moved to the absolute written time `start` and given the written
    // length `length`, in one step ("Change note start time", "Change note duration" when only the length changed,
    // "Move note pitch/time" when both did); through the score for a part twinned with one. False, with nothing
    // recorded, when nothing changes or the edit fails.
    bool MoveNote(CMidiNote& note, std::int32_t start, std::int32_t length);
    // A right click on a row's header opens the track dialog of its track.
    void OnRButtonUp(QPoint client) override;

    bool IsMasterShown() const { return m_showMaster; }
    const TPitchRange& GetPitchRange(int row) const;

    // Editing commands of the overview (see OnCommand); each answers whether it changed the model.
    bool Copy();
    bool CutOrErase(bool cut);
    bool Paste();
    // "Paste Special": the clipboard pasted where, how often and how the paste dialog says.
    bool PasteSpecial();
    void SelectAll();
    // "Select": marks events by time range, tracks and channels in the selection dialog.
    bool SelectByTime();
    // "Insert Event": a new event of the kind, track and time chosen in the insert dialog (preset to the marked
    // track and the current position), then the event dialog for its values. The new event; null when the dialog
    // was cancelled or the track cannot take an event there (which a message says).
    CMidiTrackEvent* InsertEvent();
    // The track dialog of the row's track: rename it or add a track.
    bool OpenTrackDialog(int row);
    // Scales the marked notes' velocities and lengths by the percentages in one step "Change velocities/durations";
    // nothing when both are 100.
    bool ScaleMarkedNotes(int velocityPercent, int durationPercent);
    bool DeleteTrack();
    bool SnapNotes();
    // Pages to the next (or previous) part; on the last (first) part the shown part stays.
    void ShowNextPart(bool next);
    // While the row's track is armed for recording (the document's recording target), its header shows a red mark
    // and the number (counted from 1) of the voice or channel it records into: the caption of that voice or channel
    // ("2nd voice", "Channel  4") and the number; an empty caption and 0 when the recording goes elsewhere (the drum
    // keyboard's percussion). Nothing while the track is not armed.
    struct TRecordingMark {
        std::string caption;
        int number = 0;
    };
    std::optional<TRecordingMark> GetRecordingMark(int row) const;
    static constexpr int kRecordMarkSize = 8;
    static constexpr QRgb kRecordMarkColour = 0xFFDC0000;

    // The track that is the only marked one among the shown rows; null when none or several.
    CMidiTrack* GetSingleMarkedTrack() const;

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override;

    // The program's one MIDI clipboard, shared by every document.
    static CMidiClipboard& Clipboard();

protected:
    void OnUpdate(void* sender, std::uint32_t code, CHint* hint) override;

private:
    // After an edit through the clipboard, in its step: the events of a MIDI-only part take the channel records
    // of the program changes now in force (a moved, pasted or removed program change changes them).
    void AfterClipboardEdit(COperationTransaction& transaction);
    // One paste of the clipboard in the step "Paste" (through the score for a part twinned with one).
    struct TPasteRequest {
        int count = 1;
        std::int32_t time = 0;
        int firstTrack = 0;
        int mode = 0;  // CMidiClipboard::PasteMode
        bool oneTrack = false;
        bool newTracks = false;
    };
    bool PasteWith(const TPasteRequest& request);
    // An edit of a part twinned with a score: `edit` changes the MIDI side in a transaction that records nothing,
    // then the score measures it reached are written again from MIDI in one step named `step` of the document.
    // False, with nothing recorded, when the edit fails.
    // The edit adds the measures it changed besides those of the marked notes to its second argument.
    using TLinkedEdit = std::function<bool(COperationTransaction&, std::vector<CMidiMeasure*>&)>;
    bool RunLinkedEdit(std::int32_t step, const TLinkedEdit& edit);

    // The marks of the measure's events without a bar, in the cell of `length` ticks whose left edge is `offset`
    // ticks after the measure's system start.
    void AddEventMarks(CMidiMeasureRect& cell, CMidiMeasure& measure, int offset, std::int32_t length);

    // The note being dragged: its first piece, whether the drag changes its length, and where the press was.
    struct TNoteDrag {
        CMidiNote* note = nullptr;
        bool length = false;
        QPoint start;
    };
    // The time and length a note drag gives its note with the pointer at `client`, snapped to the grid.
    void DraggedPlace(const TNoteDrag& drag, QPoint client, std::int32_t& start, std::int32_t& length) const;

    std::optional<TNoteDrag> m_noteDrag;
    std::vector<TPitchRange> m_ranges;
    bool m_showMaster = false;
};

