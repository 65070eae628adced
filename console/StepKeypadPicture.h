#pragma once

#include <QRect>
#include <QSize>

class QPainter;

// The picture of the step-time keypad, drawn rather than loaded: the panels of the arrow keys and of the numeric
// keypad, and each key as a key cap with its legend in the corner and what it does in the middle (a note of the
// step's length, dotted or under a triplet's 3, or an arrow for the moves).
namespace stepkeypad {

// What a key's face shows.
enum class TSymbol {
    kNote,         // a note of `value` (0 whole, 1 half, 2 quarter ... 6 sixty-fourth)
    kBeatBack,     // an arrow to the left
    kBeatForward,  // an arrow to the right
    kBarBack,      // an arrow to the left against a barline
    kBarForward,   // an arrow to the right against a barline
    kStepBack,     // a turning arrow: the last step undone
};

struct TFace {
    TSymbol symbol = TSymbol::kNote;
    int value = 2;
    bool dotted = false;
    bool triplet = false;
    const char* legend = "";  // the key's own legend ("7", "Enter", "Ctrl+<-")
};

// The background of the picture of `size`: the window's grey with the two sunken panels the keys sit in.
void DrawPanels(QPainter& painter, QSize size);
// One key cap filling `rect`, with its face.
void DrawKey(QPainter& painter, const QRect& rect, const TFace& face);
// The note alone, centred in `area` (also the shape a key's face draws).
void DrawNote(QPainter& painter, const QRectF& area, int value, bool dotted, bool triplet);

}  // namespace stepkeypad
