#pragma once

#include <QPoint>

// Key flags that go with the mouse and key input of the score editor: the buttons held and the modifier keys.
namespace InputFlag {
constexpr unsigned kLeftButton = 0x1;
constexpr unsigned kRightButton = 0x2;
constexpr unsigned kShift = 0x4;
constexpr unsigned kCtrl = 0x8;
constexpr unsigned kMiddleButton = 0x10;
} // namespace InputFlag

// What the score view hands its editor of the mouse and the keyboard, and what it asks the editor before it does.
// Points are document-canvas pixels (client point plus scroll origin, less the ruler strips); keys are Qt key
// codes. The score editor answers it; a test may put a recording one between the view and its editor.
class IScoreEditorInput {
public:
    virtual ~IScoreEditorInput() = default;

    // A left press; true when the view must repaint and the document's views must update.
    virtual bool OnLButtonDown(QPoint point, unsigned flags) = 0;
    virtual void OnRButtonDown(QPoint point, unsigned flags) = 0;
    // The release that ends what a press began.
    virtual void EndLeftDrag() = 0;
    virtual void EndRightDrag(QPoint point) = 0;
    // A move; true when the document's views must update.
    virtual bool OnMouseMove(QPoint point, unsigned flags) = 0;
    // The view scrolled or zoomed under the pointer by the wheel.
    virtual void OnMouseWheel(QPoint point) = 0;
    // The pointer left the view.
    virtual void OnMouseLeave() = 0;
    // A key (with the modifier flags kShift and kCtrl) or a typed character; true when the editor used it.
    virtual bool OnKeyDown(int key, unsigned flags) = 0;
    virtual bool OnTextChar(char32_t character, unsigned flags) = 0;

    // An in-place text is open for typing.
    virtual bool IsTextEditOpen() const = 0;
    // Ends the open in-place text, keeping what was typed; nothing when none is open.
    virtual void CommitTextEdit() = 0;
    // A rubber band exists (a drag stretches it or it bounds the selection).
    virtual bool HasBand() const = 0;
    // The next drawing of the band erases nothing (the view was repainted under it).
    virtual void MarkBandFresh() = 0;
    // Drops the selection and the band; with `erase` the highlight of the pending selection is taken away too.
    virtual void ClearSelection(bool erase) = 0;
    // The graphical controller is being edited.
    virtual bool IsEditingController() const = 0;
};
