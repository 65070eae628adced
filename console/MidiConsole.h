#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QRect>

#include <array>
#include <memory>

#include "console/MidiConsoleViewProxy.h"

class QLabel;
class QPushButton;
class CLScroll;
class CMidi;
class CParlivento4Doc;
class CTrPlDlg;
class CXWButton;
class CXWComboBox;
class CXWScrollBar;

// The playback console: a borderless tool window from which the user plays one document's MIDI model and mixes
// it. Its header holds the transport buttons, the general volume of the output ports, the general transposition,
// the tempo and the play position; below it the track panel shows a row for every instrument of every track.
// One console exists at a time; it follows its document through a hidden view among the document's MIDI views
// and through the playback engine's notices, and can be switched to another document. The console deletes
// itself when closed.
class CMidiConsole : public QDialog {
public:
    enum ControlId : int {
        kVolumeLabel = 1117,
        kVolumeSlider = 20888,
        kVolumeText = 1118,
        kPortLabel = 1119,
        kPortList = 21131,
        kTranspositionLabel = 1121,
        kHalftonesLabel = 1122,
        kTranspositionList = 21129,
        kTempoLabel = 1124,
        kTempoSlider = 20889,
        kTempoText = 1125,
        kDefaultTempo = 2109,
        kPositionLabel = 1127,
        kPositionText = 1128,
        kPositionSlider = 21103,
        kRewind = 20983,
        kStop = 20984,
        kPlay = 20985,
        kRecord = 20986,
        kClose = 20991,
        kDefault = 20994,
        kTrackHeading = 1129,
        kSetInstrument = 21032,
    };
    static constexpr int kDialogId = 20609;
    static constexpr int kMinTempo = 20;
    static constexpr int kMaxTempo = 300;

    explicit CMidiConsole(CParlivento4Doc* document, QWidget* parent = nullptr);
    ~CMidiConsole() override;

    // The one console, or null.
    static CMidiConsole* GetConsole();
    // The Console command of a document: opens the console for it, switches an open console to it, or closes
    // the console when it already shows it.
    static void ToggleFor(CParlivento4Doc& document);
    // Closes the console (a MIDI-only document then runs its conversion into notation) and deletes it.
    static void CloseConsole();
    // Installs what the documents and the playback engine need of the console.
    static void InstallHooks();

    // Shows another document's model (none for null), with a full refresh when the window exists.
    void SetDocument(CParlivento4Doc* document);
    CParlivento4Doc* GetDocument() const { return m_proxy.GetDocument(); }
    CMidi* GetMidi() const;
    CTrPlDlg* GetPanel() const { return m_panel; }

    // A hint code of the document or the engine (see the dispatch in the source).
    void OnHint(int code);
    void FullRefresh();
    // The play position from the player (nothing while the thumb is dragged, nor for the two updates after).
    void RefreshPosition();

    // The controls, for the panel and for tests.
    CXWScrollBar* GetVolumeSlider() const { return m_volume; }
    CXWScrollBar* GetTempoSlider() const { return m_tempo; }
    CLScroll* GetPositionSlider() const { return m_position; }
    CXWComboBox* GetPortList() const { return m_portList; }
    CXWComboBox* GetTranspositionList() const { return m_transpositionList; }
    CXWButton* GetTransportButton(int id) const;
    QLabel* GetText(int id) const;
    double GetVolumePercent() const { return m_volumePercent; }
    double GetTempoBpm() const { return m_tempoBpm; }
    bool IsDraggingPosition() const { return m_dragging; }
    QColor GetTextColour() const { return m_textColour; }
    QRect GetMinRect() const { return m_minRect; }

    // Slider codes as the skinned bars and the standard ones send them.
    void OnVolumeScroll(int code, int position);
    void OnTempoScroll(int code, int position);
    void OnPositionScroll(int code, int position);
    // Sets the general volume (0-100 %) of the chosen port, or of every port for "All devices".
    void SetVolume(int percent);
    // The general transposition of the chosen item.
    void OnTransposition();
    // Resets the playback state to the document.
    void OnDefault();
    // The panel scrolled sideways by `dx` pixels: the header follows the columns.
    void OnPanelScrolled(int dx);
    // The window rectangle kept inside the work area, never lower than the header.
    static QRect ClampToWorkArea(const QRect& window, const QRect& workArea, const QSize& minimum);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildHeader();
    void FillPortList();
    void RefreshTransport();
    void FillTranspositionList();
    void RefreshTempo();
    void ShowTempo();
    void ShowVolume();
    void ShowPositionText(int time);
    void PlaceWindow();
    void RebuildPanel();
    void SavePosition() const;
    QLabel* AddLabel(int id, const QString& text, const QRect& rect, Qt::Alignment align = Qt::AlignLeft);
    QPushButton* AddButton(int id, const QString& text, const QRect& rect);
    void RunDocumentCommand(unsigned command);

    CMidiConsoleViewProxy m_proxy;
    CTrPlDlg* m_panel = nullptr;  // a child window, rebuilt on every full refresh
    CXWScrollBar* m_volume = nullptr;
    CXWScrollBar* m_tempo = nullptr;
    CLScroll* m_position = nullptr;
    CXWComboBox* m_portList = nullptr;
    CXWComboBox* m_transpositionList = nullptr;
    std::array<CXWButton*, 4> m_transport{};
    QColor m_faceColour;
    QColor m_textColour;
    QColor m_darkColour;
    double m_volumePercent = 100;
    double m_tempoBpm = 120;
    int m_transposition = 0;
    bool m_dragging = false;
    bool m_layoutDone = false;
    bool m_movingWindow = false;
    QPoint m_moveStart;
    QRect m_minRect;
    int m_headerBottom = 0;
};

// A hint of a document (or, with a null document, of the playback engine) to the console, when one exists and
// shows that document.
void MidiConsoleNotify(CParlivento4Doc* document, int code);
// The player's play-time update: the position display follows when the console shows that model.
void RefreshPositionIfShowing(const CMidi* midi);
