#pragma once

#include <QColor>
#include <QPoint>
#include <QScrollArea>

#include <memory>
#include <vector>

class CConsoleTrackRow;
class CMidi;
class CMidiConsole;
class CMidiInstrument;
class CMidiTrack;

// The console's track panel: a scrolling area with one row for every instrument that the notes of a track use,
// for every track (master tracks included) of every part of the console's model. Rows of one track share a
// background band; bands alternate between a lighter and a darker shade of the button face. A sideways scroll
// tells the console, whose header follows the columns. The console rebuilds the panel on every full refresh;
// the panel owns its rows.
class CTrPlDlg : public QScrollArea {
public:
    static constexpr int kKinds = 15;
    static constexpr int kFirstId = 21200;
    static constexpr int kRowTop = 2;
    static constexpr int kRowHeight = 20;

    // One column of the rows: its kind, x offset from the first column and width in pixels.
    struct TColumn {
        int kind;
        int x;
        int width;
    };
    static TColumn Column(int kind);

    CTrPlDlg(CMidi* midi, CMidiConsole* console);
    ~CTrPlDlg() override;

    CMidi* GetMidi() const { return m_midi; }
    CMidiConsole* GetConsole() const { return m_console; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    CConsoleTrackRow* GetRow(int index) const { return m_rows[static_cast<std::size_t>(index)].get(); }
    int GetPitch() const { return m_pitch; }
    int GetEndId() const { return m_endId; }
    // The height that shows every row (with the frame).
    int FullHeight() const;
    // The band brush of a row: 0 the lighter, 1 the darker.
    int GetBand(int row) const;
    QColor GetBandColour(int band) const { return m_bands[band & 1]; }
    void SetTextColour(const QColor& colour);
    QColor GetTextColour() const { return m_textColour; }

    // Every row (or those on the port and channel of `instrument`) refreshes its items first to last.
    void RefreshRows(const CMidiInstrument* instrument, int first, int last);
    // The rows of `track` on the port and channel of `instrument` refresh their items first to last.
    void RefreshTrackRows(const CMidiTrack* track, const CMidiInstrument* instrument, int first, int last);
    // Passes a command of a row control (by its id) to its row; false for an id outside the rows.
    bool RouteCommand(int id, int code, int position);

    // The instruments that the notes of a track use, in row order: those bound to a staff first, then as the
    // model's instrument list orders them.
    static std::vector<CMidiInstrument*> RowInstruments(const CMidiTrack& track);
    // Every instrument of the rows, and those of the model's list that events use.
    std::vector<CMidiInstrument*> InstrumentsInUse() const;
    // The number text of a track's rows: "%d" of the track's index, or "%d:%d" of the part number and the
    // index when the model has three or more parts.
    static QString TrackLabel(const CMidiTrack& track, int partCount);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class CContent;
    void BuildRows();
    // Space and Escape from anywhere in the panel; true when the key was taken.
    bool OnKey(QKeyEvent* event, QObject* from);

    CMidi* m_midi;            // not owned
    CMidiConsole* m_console;  // not owned: the console owns the panel
    CContent* m_content = nullptr;
    std::vector<std::unique_ptr<CConsoleTrackRow>> m_rows;
    int m_pitch = 0;
    int m_endId = kFirstId;
    QColor m_bands[2];
    QColor m_textColour;
};
