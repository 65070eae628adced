#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include "score/DrumSet.h"

// The 25 keys of a drum set, entry 0 (the fourth ledger line below the staff) first.
using TDrumTable = std::array<std::uint8_t, CDrumSet::kEntries>;

// One hit area of the drum-set grid: a labelled percussion sound or a staff position.
struct CDrumField {
    static constexpr int kLabel = 0;
    static constexpr int kPosition = 1;

    QRect rect;
    int value = 0;  // a label's key; the key a position is linked to, 0 for none
    int index = 0;  // a position's drum-set entry; a label's running number
    int kind = kLabel;
    QPoint first;                // an end of a link line on this field
    QPoint second{-1, -1};       // a second possible end; (-1, -1) when there is none
};

// Sounds the key of a field while the user holds Shift: a key, 0 to stop.
class IDrumSounder {
public:
    virtual ~IDrumSounder() = default;
    virtual void Start(int key) = 0;
    virtual void Stop() = 0;
};

// The sounder of the program: the note preview of the playback window on one percussion instrument that every
// grid shares (made with the first grid, gone with the last).
class CPreviewDrumSounder final : public IDrumSounder {
public:
    CPreviewDrumSounder();
    ~CPreviewDrumSounder() override;
    CPreviewDrumSounder(const CPreviewDrumSounder&) = delete;
    CPreviewDrumSounder& operator=(const CPreviewDrumSounder&) = delete;
    void Start(int key) override;
    void Stop() override;

private:
    struct TNote;
    std::unique_ptr<TNote> m_note;  // the note sounding; none when silent
};

// The drum-set grid (control 1088 of the Drum Set dialog): a staff with its 25 positions in the middle, the
// percussion sounds of keys 35 to 59 on the right and 60 to 81 on the left. A line joins each position to the
// sound it plays; dragging from a position to a sound (or back) links them, one position per sound; a right click
// on a position cuts its link; Shift sounds the field under the pointer. Drawn through off-screen pictures: the
// background (staff, labels) and the frame with the links and the drag line on it.
class CDrumStatic : public QWidget {
public:
    enum : int { kControlId = 1088 };
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 400;
    static constexpr int kFirstKey = 35;
    static constexpr int kLastKey = 81;

    explicit CDrumStatic(QWidget* parent = nullptr);
    ~CDrumStatic() override;

    // Lays the fields out and takes the table.
    void Build(const TDrumTable& table);
    void SetTable(const TDrumTable& table);
    void SetDefaults();
    TDrumTable GetTable() const { return m_table; }
    // Whether every position is linked to a sound.
    bool IsComplete() const;

    // The field under a point; null when none.
    const CDrumField* HitTest(QPoint point) const;
    const CDrumField* GetLabel(int key) const;
    const CDrumField& GetPosition(int entry) const { return m_positions.at(static_cast<std::size_t>(entry)); }
    // The staff picture's place (bitmap 129).
    QRect GetPictureRect() const { return m_picture; }
    int GetSoundingKey() const { return m_sounding; }
    bool IsDragging() const { return m_dragging; }
    // The staff picture drawn by the program: five lines with four ledger lines above and below.
    static QPixmap StaffPicture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void DrawBackground();
    void Sound(QPoint point);
    void StopSound();
    void EndDrag();

    std::vector<CDrumField> m_labels;
    std::vector<CDrumField> m_positions;
    std::map<int, int> m_labelOfKey;  // key -> label index
    std::vector<QString> m_names;     // keys 35 to 81
    TDrumTable m_table{};
    QPixmap m_staff;
    QRect m_picture;
    QPixmap m_background;
    QFont m_font;

    bool m_dragging = false;
    const CDrumField* m_source = nullptr;  // not owned: one of the fields above
    const CDrumField* m_target = nullptr;  // not owned
    int m_sounding = 0;

    std::unique_ptr<CPreviewDrumSounder> m_sounder;
};

// "Drum Set" (dialog 102): edits a drum set's 25 keys on the grid. OK with a position left unlinked asks whether
// to finish anyway (string 125); "Default" puts the default table back.
class CDrumSetDlg : public QDialog {
public:
    enum : int { kDialogId = 102, kFrame = 1089, kGrid = 1088, kHelp = 1090, kDefault = 1024 };

    explicit CDrumSetDlg(QWidget* parent = nullptr);

    void SetTable(const TDrumTable& table) { m_table = table; }
    const TDrumTable& GetTable() const { return m_table; }
    CDrumStatic& GetGrid() { return *m_grid; }

    void OnInitDialog();
    int DoModal();
    void OnDefault();
    void accept() override;

    static TDrumTable TableOf(const CDrumSet& set);
    static CDrumSet SetOf(const TDrumTable& table);

private:
    TDrumTable m_table;
    CDrumStatic* m_grid = nullptr;
};
