#pragma once

#include <QDialog>

#include "dialogs/midi/MidiSelectionChoice.h"

class CColorListBox;
class CMidi;
class CMidiView;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QScrollBar;

// "Select": marks the MIDI model's events by time range, tracks and channels (voices for a score's twin). The
// choice and its rules live in CMidiSelectionChoice; the dialog shows it and forwards the user's actions. OK
// unmarks everything, marks the choice and updates the document's views (hint 10) through the caller.
class CMidiSelectionDialog : public QDialog {
public:
    enum : int {
        kDialogId = 20611,
        kSelectAll = 20483,
        kFromEdit = 21006,
        kToEdit = 21007,
        kFromScroll = 21008,
        kToScroll = 21009,
        kTrackList = 21010,
        kWholeTime = 21011,
        kAllTracks = 21012,
        kAllChannels = 21013,
        kChannelList = 21014,
    };

    // `view`, when the dialog is opened from a MIDI view, gives the grid for stepping and snapping (not owned).
    CMidiSelectionDialog(CMidi& midi, CMidiView* view, QWidget* parent = nullptr);

    const CMidiSelectionChoice& Choice() const { return m_choice; }
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowTime(bool toEnd);
    void ShowChoice();
    void OnTyped(bool toEnd);
    void OnLeft(bool toEnd);
    void OnScroll(bool toEnd, int action);
    void ReadTracks();
    void ReadChannels();
    CMidiSelectionChoice::TSnap Snap() const;

    CMidiSelectionChoice m_choice;
    CMidiView* m_view;  // not owned; may be null
    QLineEdit* m_edits[2] = {};
    QScrollBar* m_scrolls[2] = {};
    QString m_accepted[2];  // the last text each edit took, for undoing a refused change
    QCheckBox* m_wholeTime = nullptr;
    QCheckBox* m_allTracks = nullptr;
    QCheckBox* m_allChannels = nullptr;
    QListWidget* m_tracks = nullptr;
    CColorListBox* m_channels = nullptr;
    bool m_showing = false;  // the dialog changes its own controls: their signals are not the user's
};
