#pragma once

#include <string>

#include <QDialog>

class CMidiTrack;
class CParlivento4Doc;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The recording track dialog: the track that a recording goes into, a new track for it ("New Track" adds one
// after the chosen track as one undoable step), and in recording mode a separate second track with the key at which
// the input splits between the two. In drum-kit mode only the track is chosen.
//
// Both lists show the tracks of the document's MIDI model (the master track of a file of format 1 left out), each
// item carrying its track.
class CMidiNewTrackDialog final : public QDialog {
public:
    enum ControlId : int {
        kAddTrack = 3,
        kSecondTrackOn = 1158,
        kName = 1185,
        kNote = 2036,
        kTrackLabel = 2086,
        kSecondLabel = 2087,
        kNoteLabel = 2088,
        kTrackList = 2089,
        kSecondLabel2 = 2090,
        kSecondList = 20891,
    };

    // `recording` true: recording mode; false: drum-kit mode.
    CMidiNewTrackDialog(CParlivento4Doc& document, bool recording, QWidget* parent = nullptr);

    CMidiTrack* GetTrack() const { return m_track; }
    CMidiTrack* GetSecondTrack() const { return m_secondTrack; }
    bool IsSecondTrackOn() const { return m_secondOn; }
    int GetNote() const { return m_note; }
    std::string GetName() const;

    // Button 3: a new track named by the name edit after the chosen track (or after the last track of the last
    // part); it becomes the chosen track. False when no track could be added.
    bool AddTrack();

private:
    void FillLists();
    void UpdateSecond();

    CParlivento4Doc& m_document;
    bool m_recording;
    bool m_secondOn = false;
    CMidiTrack* m_track = nullptr;        // not owned: the model's
    CMidiTrack* m_secondTrack = nullptr;  // not owned
    int m_note = 60;
    QListWidget* m_tracks = nullptr;
    QListWidget* m_seconds = nullptr;
    QCheckBox* m_second = nullptr;
    QComboBox* m_notes = nullptr;
    QLineEdit* m_name = nullptr;
};
