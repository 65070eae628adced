#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QFont>
#include <QString>

#include "render/PaintDevice.h"
#include "core/LogFont.h"

// What the drawer reads of a guitar chord's description: the counts byte (high 4 bits the number of strings,
// low 4 bits the number of frets shown), the first fret shown (low 4 bits) and one 16-bit value per string,
// lowest string first: bits 0-3 the finger's fret, bits 4-5 the marking (1 finger dot or open string, 2 muted),
// bit 7 a barre, bits 8-11 the barre's fret, bits 12-15 the barre's last string.
struct TChordDiagram {
    std::uint8_t stringsAndFrets = 0x65;
    std::uint8_t firstFret = 0;
    std::array<std::uint16_t, 15> strings{};
};

// Draws one guitar chord: its name, its fret diagram, or both, every size proportional to a scale number and
// to the zoom. Built by the chord symbol for one draw call with copies of the chord's diagram, its name, the
// document's chord font and colour; holds no device resources between calls and never changes the chord.
class CGuitarChordChunkDrawer {
public:
    // How sizes are converted: plain page units, or centimetres.
    enum EUnit : std::int32_t { kUnitPage = 0, kUnitCentimetre = 1 };
    // What is drawn.
    enum EKind : int { kNameAndDiagram = 0, kDiagramOnly = 1, kNameOnly = 2 };

    CGuitarChordChunkDrawer(const TChordDiagram& diagram, const std::string& name, const TLogFont& font,
                            COLORREF colour);
    virtual ~CGuitarChordChunkDrawer() = default;

    void SetUnit(std::int32_t unit) { m_unit = unit; }

    // Draws with the diagram's centre at device x and its bottom at device y. A diagram without strings or
    // frets is drawn with 6 strings and 5 frets. When given, `stringX` receives the x of each string and
    // `fretY` the y of the nut and each fret line.
    void Draw(IPaintDevice& device, int x, int y, int scale, double zoom, std::vector<int>* stringX,
              std::vector<int>* fretY, COLORREF gridColour, COLORREF lineColour, std::uint32_t flags, int kind);

    // A size in the drawer's unit converted to device units at the zoom of the last drawing (S), truncated (T)
    // and rounded up (C); another unit gives 0.
    double Size(double v) const;
    int Truncated(double v) const;
    int RoundedUp(double v) const;
    int GetStringSpacing() const { return m_stringSpacing; }
    int GetFretSpacing() const { return m_fretSpacing; }
    int GetStringCount() const { return m_stringCount; }
    int GetFretCount() const { return m_fretCount; }
    int GetLeft() const { return m_left; }
    int GetTop() const { return m_top; }

private:
    void DrawGrid(std::vector<int>* stringX, std::vector<int>* fretY);
    void DrawCross(int string);
    void DrawOpenString(int string);
    void DrawFingerDot(int string, int fret);
    void DrawBarre(int from, int to, int fret);
    void DrawFretLabel();
    void DrawName(int kind);
    // A bar of thickness `width`: a line below 2, else the rectangle.
    void DrawBar(int left, int top, int right, int bottom, bool vertical, int width);
    // The chord font (face, weight and italic) with a cell height.
    QFont ChordFont(int height) const;
    // Writes text in the chord font at a height, in the text colour: centred on x or starting at it.
    void DrawChordText(const QString& text, int height, int x, int y, bool centred);
    int StringX(int string) const;

    std::int32_t m_unit = kUnitPage;
    TChordDiagram m_diagram;
    QString m_name;
    TLogFont m_font;
    COLORREF m_chordColour = 0;
    IPaintDevice* m_device = nullptr;  // not owned; set for one drawing
    double m_zoom = 100;
    int m_scale = 0;
    int m_left = 0;
    int m_top = 0;
    int m_stringCount = 6;
    int m_fretCount = 5;
    int m_stringSpacing = 0;
    int m_fretSpacing = 0;
    COLORREF m_gridColour = 0;
    COLORREF m_lineColour = 0;
    COLORREF m_textColour = 0;
};
