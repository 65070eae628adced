#pragma once

#include <vector>

#include "midiview/MidiViewBase.h"

class CMidiClipboard;
class CMidiInstrument;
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
    static constexpr int kMinHalfHeight = 3;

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
    void DrawRowHeader(QPainter& painter, int top, int bottom, int row) override;
    void SetMidiPart(CMidiPart* part) override;
    void SelectInRect(const QRect& client) override;
    void OnLButtonUp(QPoint client) override;
    void OnLButtonDblClk(QPoint client) override;

    bool IsMasterShown() const { return m_showMaster; }
    const TPitchRange& GetPitchRange(int row) const;

    // Editing commands of the overview (see OnCommand); each answers whether it changed the model.
    bool Copy();
    bool CutOrErase(bool cut);
    bool Paste();
    void SelectAll();
    bool DeleteTrack();
    bool SnapNotes();
    // Pages to the next (or previous) part; on the last (first) part the shown part stays.
    void ShowNextPart(bool next);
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

    std::vector<TPitchRange> m_ranges;
    bool m_showMaster = false;
};

