#pragma once

#include <cstdint>
#include <optional>

#include "render/LayoutRect.h"

class COperationTransaction;
class CScore;
class CScoreEditor;

// What a press hands to editing code that lives outside the insertion and deletion of notes and symbols: the
// barline, clef, signature, tie, glissando, expression, pedal and spanning-mark tools, and the press
// branches of the other edit modes (pick-up, nudge, select, zoom, paste, voice, properties, visibility and the
// graphical controllers). Each names one step of the press; the call carries what that step needs.
enum class EEditorHook : int {
    kPickTool,            // Ctrl held: the tool of the element under the point is picked up
    kVelocityDrag,        // a velocity drag starts (zoom and hand mode excluded)
    kTempoDrag,           // a tempo drag starts on the first row of a line
    kNudgeDrag,           // nudge mode: the handle under the point is dragged
    kSetVoice,            // voice mode: the voice of the element under the point changes
    kSelectBand,          // select mode: a selection band starts (right press: `left` false)
    kPaste,               // paste mode (`value` 1 for paste replace), at the hot element or the point
    kZoomBand,            // zoom mode: a zoom band starts (right press: zoom out at the release)
    kOpenProperties,      // properties mode: the property dialog of the element; true when it took the press
    kToggleVisibility,    // hidden-symbols mode: the element under the point is shown or hidden
    kChangeBarline,       // a barline tool on a barline; `value` the kind 1 to 6
    kInsertBarline,       // a barline tool elsewhere; `value` the kind 1 to 6
    kEditExpression,      // the expression tool, on an expression (hot element) or at the point
    kInsertClef,          // a clef tool (`tool`)
    kSetPercussionStaff,  // the percussion clef tool
    kSpanningMark,        // a spanning-mark tool: the band over the notes to mark starts
    kInsertPedalMark,     // the pedal-line tool on an element
    kTieNote,             // the tie tool on a note
    kTieChord,            // the multiple-tie tool on a stem
    kGlissando,           // the glissando tool on a note
    kInsertTimeSignature, // a time-signature tool (`tool`); custom values for the custom tool
    kInsertKeySignature,  // a key-signature tool (`tool`)
    kDeleteTie,           // delete mode: the tie of the note
    kDeleteGlissando,     // delete mode: the glissando of the note
    kDeleteMultipleTie,   // delete mode: the ties of every note of the stem
    kSpanningMarkRelease, // the release of a spanning-mark band: the marks of the tool over the committed
                          // selection (CScoreEditor::GetSelection) or under the band, which is still there; true
                          // when it made them (the selection is then cleared)
};

// One call of a hook: the point of the press, the hot element (null when none), the selected tool, a value the
// step names, the button and the hidden-symbols state.
struct TEditorHookCall {
    EEditorHook hook = EEditorHook::kPickTool;
    CHitPoint point;
    CLayoutRect* hot = nullptr; // not owned
    int tool = 0;
    int value = 0;
    bool left = true;
    bool hidden = false;
};

// The editing code of the hooks above. The program installs one (CScoreEditor::SetHooks); without one every hook
// does nothing. Run answers true when the step took the press (where the step says so).
class IScoreEditorHooks {
public:
    virtual ~IScoreEditorHooks() = default;
    virtual bool Run(CScoreEditor& editor, const TEditorHookCall& call) = 0;
};

// The values a metronome mark is inserted with: the beat unit (duration code), its dots and the beats per minute.
struct TTempoMarkValues {
    int beatValue = 4;
    int dots = 0;
    int beatsPerMinute = 120;
    // Whether the mark shows its text; only a new metronome mark lets the user choose.
    bool visible = true;
};

// The dialogs the insertion routines open. The program installs its dialogs (CScoreEditor::SetDialogs); without
// them the metronome-mark and alternative-ending tools insert nothing. An answer of nothing is Cancel.
class IScoreEditorDialogs {
public:
    virtual ~IScoreEditorDialogs() = default;
    virtual std::optional<TTempoMarkValues> AskTempoMark() = 0;
    // The number of an alternative ending, shown with the barline's present number.
    virtual std::optional<int> AskAltEndingNumber(int current) = 0;
    // The text style for the text being typed (`lyric`: a lyric syllable, whose style only the font may change),
    // shown with its present style; edits of the score's styles are recorded in `transaction`. Nothing keeps the
    // style. Without the text-style dialog nothing is asked.
    virtual std::optional<int> AskTextStyle(CScore& /*score*/, COperationTransaction& /*transaction*/,
                                            int /*current*/, bool /*lyric*/)
    {
        return std::nullopt;
    }
};
