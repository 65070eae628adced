#pragma once

#include <QDialog>

class CMidi;
class CMidiTrack;
class CParlivento4Doc;
class QComboBox;
class QListWidget;
class QPushButton;

// The dialog in which the user picks the kind of a new MIDI view of a document (0 piano roll, 1 event list,
// 2 overview, 3 karaoke) and the part or track it shows. The overview lists the parts (each standing for by its
// first track), the other kinds the tracks; karaoke shows no list. Only kinds with a view can be opened: OK is
// off for the others. The document is not owned.
class CMidiNewView : public QDialog {
public:
    enum Kind : int { kPianoRoll = 0, kEventList = 1, kOverview = 2, kKaraoke = 3 };

    CMidiNewView(CParlivento4Doc& document, int kind = kOverview, QWidget* parent = nullptr);

    int GetViewKind() const { return m_kind; }
    // The chosen track (for the overview, track 0 of the chosen part); null when none.
    CMidiTrack* GetChosenItem() const { return m_chosen; }
    QListWidget* GetList() const { return m_list; }
    // Changes the kind as the combo box does.
    void SetKind(int kind);

private:
    void ReadControls();
    CMidiTrack* InitialTrack(int kind) const;
    void FillList();

    CParlivento4Doc& m_document;
    int m_kind;
    CMidiTrack* m_chosen = nullptr;  // not owned
    QComboBox* m_kinds = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
};
