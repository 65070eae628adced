#pragma once

#include <cstdint>

#include <QDialog>

class CMidiPart;
class CMidiTrack;
class CMidiView;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QScrollBar;

// "Paste Special": where the MIDI clipboard goes (a time typed in the part's time format or stepped by quarters or
// the view's grid), how often (typed, or 1 to 100 by the scroll bar), how it makes room (four placements: on new
// tracks, merged, replacing, inserting), whether all copied tracks go into one, and the track that receives it.
// The view pastes after OK.
class CMidiPasteDialog : public QDialog {
public:
    enum : int {
        kDialogId = 20610,
        kTime = 20993,
        kFirstOption = 20994,
        kTrack = 20996,
        kTimeScroll = 21000,
        kCount = 21001,
        kCountScroll = 21002,
        kFirstPlacement = 21007,
    };
    enum Placement : int { kNewTracks = 0, kMerge = 1, kReplace = 2, kInsert = 3 };

    // `view`, when opened from a MIDI view, gives the grid for stepping and snapping (not owned).
    CMidiPasteDialog(CMidiPart& part, CMidiView* view, std::int32_t referenceTime, CMidiTrack* target,
                     QWidget* parent = nullptr);

    std::int32_t GetTime() const { return m_time; }
    int GetCount() const { return m_count; }
    int GetPlacement() const;
    int GetOption() const;
    CMidiTrack* GetTargetTrack() const { return m_target; }
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTimeTyped();
    void OnTimeLeft();
    void OnCountTyped();
    void OnScroll(bool time, int action);
    void ShowTime();
    void ShowCount();
    std::int32_t Snap(std::int32_t time) const;
    void Refuse(QLineEdit* edit, const QString& kept);

    CMidiPart& m_part;
    CMidiView* m_view;  // not owned; may be null
    std::int32_t m_reference;
    std::int32_t m_time;
    int m_count = 1;
    CMidiTrack* m_target;  // not owned
    QLineEdit* m_timeEdit = nullptr;
    QLineEdit* m_countEdit = nullptr;
    QScrollBar* m_timeScroll = nullptr;
    QScrollBar* m_countScroll = nullptr;
    QComboBox* m_tracks = nullptr;
    QRadioButton* m_placements[4] = {};
    QRadioButton* m_options[2] = {};
    QString m_timeText;
    QString m_countText;
    bool m_showing = false;
};
