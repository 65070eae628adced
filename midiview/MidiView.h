#pragma once

#include <cstdint>

class CHint;
class CMidi;
class CMidiPart;
class CMidiTrack;
class CMidiTrackEvent;

// What every MIDI view offers the document, the playback engine and the console: the MIDI model it shows, the
// update hints it answers, and the display mode (1 written values, 0 played values as performance groups made
// them). Snapping goes through the model's grid, which all views of a document share.
class CMidiView {
public:
    enum DisplayMode : int { kPlayedValues = 0, kWrittenValues = 1 };

    virtual ~CMidiView() = default;

    // The MIDI model of the view's document; null without one.
    virtual CMidi* GetMidi() const = 0;
    // An update hint of the document, handed on to the view's own update handling.
    virtual void Refresh(void* sender, std::uint32_t code, CHint* hint) = 0;
    virtual void SetDisplayMode(int mode) { m_displayMode = mode; }
    int GetDisplayMode() const { return m_displayMode; }

    // The model's grid in ticks; 1 without a model.
    int GetSnapGrid() const;
    // `time` on the model's grid, or `alternative` when that lies nearer; unchanged without a model.
    int SnapTime(int time, int alternative) const;
    // Whether the event is drawn in this view's display mode.
    bool IsEventShown(const CMidiTrackEvent& event) const;

private:
    int m_displayMode = kWrittenValues;
};

// A MIDI view that shows one part of the model.
class CMidiPerPartView {
public:
    virtual ~CMidiPerPartView() = default;
    virtual CMidiPart* GetMidiPart() const = 0;
    virtual void SetMidiPart(CMidiPart* part) = 0;
};

// The nearest grid point of `time` (a remainder of exactly half the grid rounds down), or `alternative` when it
// lies strictly nearer. A grid below 1 counts as 1.
int SnapTimeToGrid(int time, int grid, int alternative);

// Points a newly opened view at its part: the given part, else the track's part, else the model's first part;
// then the view updates itself (hint 0).
void AttachMidiView(CMidiView& view, CMidiPart* part, CMidiTrack* track);
