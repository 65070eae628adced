#pragma once

#include <QDialog>

class CMidiTrack;
class COperationTransaction;
class QLineEdit;
class QPushButton;

// "Track": renames a track, adds a track named by the edit at the end of the track's part, or would open a view
// of the track of another kind (those buttons stay grey: the program has no such views). OK with a changed name
// is one step "Change staff name"; the caller updates the document's views afterwards. The track and the
// transaction are the document's (not owned).
class CMidiTrackDialog : public QDialog {
public:
    enum : int {
        kDialogId = 20594,
        kAddTrack = 20484,
        kOkToo = 20485,
        kOpenView0 = 20486,
        kOpenView1 = 20487,
        kOkAlso = 20488,
        kName = 20928,
        kUnusedStatic = 20934,
        kUnusedEdit = 20935,
        kUnusedScroll = 20942,
    };

    CMidiTrackDialog(CMidiTrack& track, COperationTransaction& transaction, QWidget* parent = nullptr);

    // The track the dialog ends on: the added one after "Add Track".
    CMidiTrack* GetTrack() const { return m_track; }
    void accept() override;

private:
    void AddTrack();

    CMidiTrack* m_track;                   // not owned
    COperationTransaction* m_transaction;  // not owned
    QLineEdit* m_name = nullptr;
};

// Renames a track in one step "Change staff name"; a track twinned with a staff renames the staff. False, with
// nothing recorded, when the name is unchanged or the rename fails.
bool RenameMidiTrack(CMidiTrack& track, COperationTransaction& transaction, const std::string& name);
