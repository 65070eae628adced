#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "editor/ScoreEditorHooks.h"
#include "editor/ScoreEditorInput.h"
#include "editor/ScoreEditorView.h"
#include "editor/Selection.h"
#include "render/LayoutRect.h"
#include "render/MarkerPainter.h"
#include "render/PageEditor.h"
#include "render/ScorePainter.h"

class CBarlineChunk;
class CInPlaceTextEditor;
class CTextLines;
class CDurationChunk;
class CLongChunkData;
class CMeasure;
class CNoteChunk;
class COperationTransaction;
class CPaletteSet;
class CPasteContext;
class CRestChunk;
class CStemChunk;
class CTempoMarkChunk;
class CVerticalEventChunk;
class CViewRuler;
class QWidget;
class CPart;
class CPageStaff;
class IProgress;
struct CNewScoreRecord;
struct TUnifyScoreOptions;
class CPageSystem;
class CScore;
class CScorePage;
class CSelectionRect;
class IPaintDevice;

// A layout rectangle held by its pool and index, since a pool moves its records when it grows: answers the
// record while it is in use, else null. Neither the pool nor the record is owned.
struct TLayoutRectRef {
    CLayoutRectPool* pool = nullptr;
    std::int32_t index = -1;

    void Set(const CLayoutRect* rect)
    {
        pool = rect ? rect->pool : nullptr;
        index = rect ? rect->index : -1;
    }
    void Clear() { Set(nullptr); }
    CLayoutRect* Get() const
    {
        if (!pool || index < 0 || index >= pool->Capacity())
            return nullptr;
        CLayoutRect& rect = (*pool)[index];
        return rect.IsFree() ? nullptr : &rect;
    }
};

// The editing state of one score view: the score it edits and the transaction it records into, where in the laid
// out score the user works (page over all pages of the score, line of music on the page, staff row of the line,
// the element under the pointer), the selection and the rubber band, the open in-place text, the controller
// display, and the painter with which it draws, hit-tests and converts coordinates. The view creates it on its
// first update and deletes it before it goes; the editor borrows the score, the transaction, the view and every
// layout object, and owns the painter, the selection, the band, the insertion preview, the text editor and the
// pictures of the scanned pages.
//
// The layout tree is rebuilt by every repagination, so the editor keeps indices and derives the layout pointers
// from them again whenever its layout stamp differs from the score's change counter; a stamp of 0 always
// revalidates. The marker of the element under the pointer, the ghost note, the band and the caret are overlay
// state that the view paints last in each repaint (DrawOverlay).
class CScoreEditor : public IPageEditor, public ISelectionHighlighter, public IScoreEditorInput {
public:
    // Controller display: low four bits the style, high four bits the controller shown.
    enum EControllerStyle : int { kInvisible = 0, kBackground = 1, kFilledView = 2, kLineView = 3 };
    enum EControllerShown : int { kNoController = 0, kVelocityController = 1, kTempoController = 2 };
    // Application option "Show active staff".
    static constexpr std::int32_t kShowActiveStaffOption = 65;
    // Document option whose value 1 gives the painter's rehearsal letters.
    static constexpr std::int32_t kRehearsalLettersOption = 8224;
    // Go To kinds.
    enum EGoToKind : int { kGoToPart = 0, kGoToPage = 1, kGoToMeasure = 2 };
    // The largest picture of a region the clipboard takes, in pixels.
    static constexpr std::int64_t kMaxPicturePixels = 32LL * 1024 * 1024;
    static constexpr int kMaxPictureSide = 32767;

    // `score` and `view` are not owned and outlive the editor; `transaction` may be null (nothing is recorded);
    // `palettes` is the palette set whose tool and mode word the editor reads (the program's one by default).
    CScoreEditor(CScore* score, COperationTransaction* transaction, IScoreEditorView* view);
    CScoreEditor(CScore* score, COperationTransaction* transaction, IScoreEditorView* view, CPaletteSet& palettes);
    ~CScoreEditor() override;
    CScoreEditor(const CScoreEditor&) = delete;
    CScoreEditor& operator=(const CScoreEditor&) = delete;

    CScore* GetScore() const { return m_score; }
    COperationTransaction* GetTransaction() const { return m_transaction; }
    CScorePainter& GetPainter() { return m_painter; }
    CPaletteSet& GetPalettes() const { return m_palettes; }
    // A new object id from the document's counter (the counter incremented first).
    std::uint32_t NewObjectId();

    // ---- modes and switches ----
    bool IsPreviewMode() const;
    bool IsNudgeMode() const override;
    bool IsHiddenSymbolsMode() const;
    bool IsPropertiesMode() const;
    bool IsControllerEditing() const { return m_velocityEditing || m_tempoEditing; }
    void SetVelocityControllerEditing(bool on) { m_velocityEditing = on; }
    void SetTempoControllerEditing(bool on) { m_tempoEditing = on; }
    int GetControllerDisplay() const { return m_controllerDisplay & 0x0F; }
    bool IsControllerInvisible() const { return GetControllerDisplay() == kInvisible; }
    bool IsControllerLineView() const { return GetControllerDisplay() == kLineView; }
    bool IsVelocityControllerShown() const { return (m_controllerDisplay >> 4) == kVelocityController; }
    bool IsTempoControllerShown() const { return (m_controllerDisplay >> 4) == kTempoController; }
    bool IsVelocityControllerOff() const { return !IsVelocityControllerShown(); }
    bool IsTempoControllerOff() const { return !IsTempoControllerShown(); }
    void ShowVelocityController() { SetControllerShown(kVelocityController); }
    void ShowTempoController() { SetControllerShown(kTempoController); }
    // Styles 2 and 3 draw the controller over the score for editing: the selected tools are remembered and
    // deselected and the exclusive mode cleared; styles 0 and 1 give the remembered tools back.
    void SetControllerDisplay(int style);
    // The Velocity (Tempo) command: another controller (or none) shown becomes this one, in line view when the
    // style was invisible; this one shown again toggles line view and invisible (any other style becomes line
    // view). The editing flags follow.
    void ToggleController(int controller);
    // The velocity (tempo) editing flag: that controller shown in a style other than invisible.
    void SyncControllerEditing();
    // Score-wide, each in one step ("Change velocity" 44130, "Edit tempo" 63503) and none when nothing changed:
    // velocities back to the default, velocities moved towards their middle by the factor (0 to 1), the hidden
    // tempo marks removed, tempo marks moved towards their middle. True when the score changed; the views are then
    // updated (and for tempo the current page laid out again).
    bool ResetControllers();
    bool NormalizeControllers(double factor);
    bool ResetTempo();
    bool NormalizeTempo(double factor);
    // Drawing velocities (drag state 9): a press on a staff row opens the step "Change velocity" (44130); each move
    // sets the velocities of the row's events along the line from the last point to the new one, as heights of
    // the controller lane (0 to 127). The release ends the step. True when the press started the drag (the move
    // changed a velocity).
    bool BeginVelocityDrag(const CHitPoint& point);
    bool MoveVelocityDrag(const CHitPoint& point);
    // Drawing the tempo (drag state 10), on the first staff row of the line only: the press opens the step "Edit
    // tempo" (63503) and places a hidden tempo mark at the press; moving right deletes the hidden marks passed,
    // moving left places one at each new point, all with the tempo of the press height. The release ends the step.
    bool BeginTempoDrag(const CHitPoint& point);
    bool MoveTempoDrag(const CHitPoint& point);
    // A hidden tempo mark (a quarter, no text) at page x of the current row with the tempo of a height of the
    // controller lane (30 to 200); nothing outside the lane or at a measure's very start or end.
    bool InsertTempoMarkAtY(std::int32_t x, std::int32_t position);
    int GetVoiceNumber() const { return m_voiceNumber; }
    void SetVoiceNumber(int voice) { m_voiceNumber = voice; }
    void SetLineDialogOpen(bool open) { m_lineDialog = open; }
    void SetSpacingDialogOpen(bool open) { m_spacingDialog = open; }
    bool IsRenderingPicture() const { return m_renderingPicture; }
    int GetDragState() const { return m_dragState; }

    // ---- zoom and the pictures of the scanned pages ----
    // The painter's zoom (percent); the next use revalidates and re-places the pages; the pictures are made anew.
    void SetZoom(double percent);
    double GetZoom() const { return m_painter.GetZoom(); }
    void ClearPageCache();
    // Cleared, and in the image pane one empty slot per page of every part.
    void RebuildPageCache();
    // Draws the scanned page images of the pages that meet the clip (canvas pixels), making missing pictures.
    void DrawPageCache(IPaintDevice* device, const QRect& clip);
    const std::vector<std::vector<QImage>>& GetPageCache() const { return m_pageCache; }
    bool IsImagePane() const;

    // ---- position (ScoreEditorPosition.cpp) ----
    // Derives page, part, line and staff row from the indices, clamping them down; false without pages or lines.
    bool ValidatePosition();
    // Validates when the stamp differs from the score's change counter; answers whether the position is valid.
    bool ValidateIfStale();
    bool IsStale() const;
    // After a change outside the editor: repaginates the current part and validates if stale.
    void SyncWithScore();
    // Forgets the validation, so the next use derives the position again.
    void InvalidateLayout() { m_layoutStamp = 0; }
    std::uint32_t GetLayoutStamp() const { return m_layoutStamp; }
    int GetPageIndex() const { return m_pageIndex; }
    int GetSystemIndex() const { return m_systemIndex; }
    int GetStaffIndex() const { return m_staffIndex; }
    // Writes the indices and validates at once (a move).
    void MoveTo(int pageIndex, int systemIndex, int staffIndex);
    CPart* GetCurrentPart();
    CScorePage* GetCurrentScorePage();
    CPageSystem* GetCurrentPageSystem();
    CPageStaff* GetCurrentPageStaff();
    CLayoutRect* GetHotElement();
    // Makes the rectangle hot and its row, line and page current.
    void SetHotElement(CLayoutRect* rect);
    bool SetPageFromPoint(const CHitPoint& point);
    // `follow` moves to the staff under the point even while the tools stick to their staff (Shift, Caps Lock).
    bool TrackPointer(const CHitPoint& point, bool nearest, bool pick, bool follow = false);

    // Navigator and page commands.
    bool HasNextPart();
    bool CanGoNextPart() { return HasNextPart(); }
    bool CanGoPrevPart();
    bool CanGoNextPage();
    bool CanGoPrevPage();
    bool CanGoNextSystem();
    bool CanGoPrevSystem();
    void GoPrevPart();
    void GoPrevPage();
    void GoPrevSystem();
    void GoNextSystem();
    void GoNextPage();
    void GoNextPart();
    void NextPage();
    void PreviousPage();
    bool IsOnLastPage();
    int GetScorePageCount() const;
    bool HasSeveralPages() const { return GetScorePageCount() >= 2; }
    QPoint GetPageOrigin();
    // Kind 0 the n-th part, 1 the n-th page of the score, 2 the n-th measure column of the current part.
    void GoTo(int kind, int n);
    // The line that holds the measure numbered `number` by the begin barlines; false when no column carries it.
    bool GoToMeasureNumber(int number);
    // The Go To command.
    void RunGoToDialog();
    // The numbers the Go To dialog offers for measures: the first and last numbers of the current part's columns
    // and the number of the current line's first column.
    void GetMeasureNumberRange(int& first, int& last, int& current);

    // ---- whole-part commands (ScoreEditorWholePart.cpp) ----
    // What Add Empty Pages starts from: the lines of the current page and the measures of the current line.
    void GetEmptyPagesPreset(int& lines, int& measuresPerLine);
    // Step "Add empty pages": the current part gets `lines` more lines of `measuresPerLine` empty measures.
    void AddEmptyPages(int lines, int measuresPerLine);
    // Step "Unify Score" over the current part: repeated key signatures and clefs go, then what the options choose
    // is made consistent; five progress steps when a progress is given.
    void UnifyScore(const TUnifyScoreOptions& options, IProgress* progress);
    // Bracketing None (32951), Brace (32952) or Grand Staff (32953) over every staff of the current part, in one
    // step "Change bracketing" holding only the staves that change; false when nothing changed.
    bool SetBracketing(unsigned id);
    // The current part's staves are grouped as the bracketing command would group them.
    bool HasBracketing(unsigned id);
    // Insert Part Above / Below: the new-score dialog in its part form; on OK a part made from its records at
    // `index` of the score (step "Insert part"), which becomes the current part. False when nothing was inserted.
    bool InsertPartAt(int index);
    bool InsertPartBefore();
    bool InsertPartAfter();
    // The insertion itself, from the dialog's records.
    bool InsertPartFromRecord(int index, const CNewScoreRecord& record);

    // ---- the rulers' markers (ScoreEditorRulers.cpp) ----
    // Marker kinds: the kind in the high byte, the staff row in the low byte for the three staff markers.
    enum ERulerMarker : std::int32_t {
        kLeftEdgeMarker = 256,
        kRightEdgeMarker = 512,
        kIndentMarker = 768,
        kLineTopMarker = 1024,
        kStaffTopMarker = 1280,
        kStaffBottomMarker = 1536,
        kSpaceBelowMarker = 1792,
        kPageTopMarker = 2048,
        kPageBottomMarker = 2304,
        kTitleBlockMarker = 2560,
        kHeaderMarker = 2816,
    };
    // The step every marker drop records.
    static constexpr std::int32_t kChangePositionStep = 44134;
    // Both rulers get the markers of the current line and page (positions in page units from the page's origin);
    // a pane that shows no score keeps them as they are.
    void FillRulerMarkers(CViewRuler& vertical, CViewRuler& horizontal);
    // A dropped marker in one step "Change position": the handler of its kind, then the part repaginated. An
    // unknown kind records an empty step. `progress` (may be null) follows the two edge drags.
    void ApplyRulerMarker(std::int32_t kind, std::int32_t value, IProgress* progress = nullptr);
    // The handlers, each recording into the open step; page x or y in page units.
    void MoveLineLeftEdge(std::int32_t x, IProgress* progress = nullptr);
    void MoveLineRightEdge(std::int32_t x, IProgress* progress = nullptr);
    void SetLineIndent(std::int32_t x);
    void SetLineTop(std::int32_t y);
    void SetStaffTop(int staff, std::int32_t y);
    void SetStaffBottom(int staff, std::int32_t y);
    void SetStaffSpaceBelow(int staff, std::int32_t y);
    void SetTitleBlockBottom(std::int32_t y);
    void SetHeaderBottom(std::int32_t y);
    void SetPageTopMargin(std::int32_t y);
    void SetPageBottomMargin(std::int32_t y);

    // ---- the score's drums (DrumDialogs.cpp) ----
    // "Drum Set" (32789) and "Automatic Drum Track" (33174) through the installed drum dialogs
    // (ScoreDrums::EditDrumSet, ScoreDrums::EditDrumTrack); true when OK recorded a step.
    bool EditDrumSet(QWidget* parent);
    bool EditDrumTrack(QWidget* parent);

    // ---- rows of music (ScoreEditorRows.cpp) ----
    // Edit > System > Insert Below: step "Insert system", a new column after the current line's last one with its
    // settings, as wide as the page's printable width so that it makes a line of its own. False without a line.
    bool InsertSystemBelow();
    // Edit > System > Insert Above: step "Insert system", the same before the line's first column, which hands
    // the new column its starting time signature (when none is in force there) and each staff's starting key.
    bool InsertSystemAbove();
    // Edit > System > Remove: step "Delete system", every column of the current line deleted with its measures
    // (the time signature, keys and clef changes that start there are handed on to the next column); the part's
    // last column is emptied instead. False without a line.
    bool RemoveSystems();
    // Edit > Staff > Insert Above / Below: step "Insert staff", the part's nearest staff on that side that the line
    // does not show is shown in the line, or a new staff is inserted there. False without a staff row.
    bool InsertStaffAbove();
    bool InsertStaffBelow();
    // Always while the part has fewer than two main staves; otherwise when the main staff before (after) the
    // current one exists and the line does not show it.
    bool CanInsertStaffAbove();
    bool CanInsertStaffBelow();
    // Edit > Staff > Remove: step "Delete staff" on the current staff row (with its ossia staves); enabled while the
    // line shows more than one main staff.
    bool RemoveStaff();
    bool CanRemoveStaff();
    // Edit > Remove Part: step "Delete part" on the current part; the part before it (the new first part when it
    // was the first) becomes current at its first page, line and staff. Enabled while the score has two parts.
    bool RemoveCurrentPart();
    bool CanRemoveCurrentPart();
    // Ossia (top / bottom) at a canvas point (the last click): step "Insert ossia", an ossia over the whole measure
    // under the point on an ossia staff of that side next to the staff there (an ossia staff without an ossia at
    // the point is used again; on an ossia staff its own side). False without a staff and measure at the point.
    bool InsertOssia(QPoint device, bool above);
    // Remove Ossia at a canvas point: step "Delete ossia", the ossia of the ossia staff there; the staff goes with
    // its last ossia. False when the point holds none.
    bool RemoveOssia(QPoint device);
    // Whether the current staff row is an ossia staff's.
    bool IsOssiaCurrent();
    // Makes the page, line and staff under the canvas point current (the place a context menu acts on); answers
    // the point in page units.
    CHitPoint TrackPointAt(QPoint device);

    // Voice presence of the staves of the current part (GetPartInfo) or of the current line (GetSystemInfo):
    // kVoiceInfoSize entries, 4 per staff number below 100; entry staff * 4 + voice is 1 when some measure of
    // that staff there holds the voice. All 0 without a position.
    static constexpr int kVoiceInfoSize = 400;
    void GetPartInfo(std::int32_t* flags);
    void GetSystemInfo(std::int32_t* flags);

    // Scrolling to the position; `visible` the visible canvas area or null.
    void ScrollToCurrentSystem(std::int32_t x, const QRect* visible);
    void ScrollToCurrentStaff(std::int32_t x, const QRect& visible);
    void ShowElement(CLayoutRect* rect, bool samePartOnly, const QRect* visible, bool byLine);
    void ShowElementInView(CLayoutRect* rect, bool samePartOnly, bool byLine);
    void RelayoutCurrentPage();

    // Read-outs.
    void GetCanvasSize(int& width, int& height) const;
    QSize GetCurrentPageSize();
    int GetCurrentPartIndex();
    int GetCurrentPageNumber();
    int GetPartPageCount();
    QPoint GetCurrentPageOrigin(bool device);
    std::string GetPageLayoutDescription();
    bool HasPageImageInfo();
    bool GetPageImageInfo(std::string& fileName, int& value);

    // ---- drawing (ScoreEditorDrawing.cpp) ----
    // Draws the pages that meet the clip (canvas pixels) and the open texts; `printing` for a printer device.
    void Draw(IPaintDevice* device, const QRect& clip, bool printing = false);
    // Paints the overlay state (hot element marker, ghost note) on a paint already begun on the device.
    void DrawOverlay(IPaintDevice* device);
    bool CanEditStaff(const CPageStaff* staff) const override;
    // Renders the rectangle (canvas pixels, corners in any order) and puts it on the clipboard as a picture; a
    // region above the size limit or a picture that cannot be made gives a message and leaves the clipboard.
    bool CopyRegionAsPicture(const QRect& corners);
    // The picture of the region, as CopyRegionAsPicture renders it; null when it is too large or cannot be made.
    QImage RenderRegion(const QRect& corners);
    void UpdateInsertionPreview(QPoint device);
    void UpdateStemHint(std::int32_t deviceY);
    // The point of the scanned page image under a point of the current row; `image` -1 when the row has no
    // measure with an image reference there, the point then unchanged.
    QPoint ScoreToImagePoint(QPoint device, int& image);
    const CMarkerPainter& GetInsertionPreview() const { return m_preview; }
    // Skips of the next ghost drawing: the screen was repainted under the ghost.
    void SetPreviewEraseSkip(int count) { m_previewEraseSkip = count; }
    int GetPreviewEraseSkip() const { return m_previewEraseSkip; }

    // ---- marker, band and timers ----
    // Makes the element current (marked) or takes the mark away; with `respect` the current row shows in the
    // active colours, unless "Show active staff" is off.
    void DrawElementMarker(CLayoutRect* rect, bool select, bool respect);
    void DrawElementMarker(CLayoutRect& rect, bool on) override { DrawElementMarker(&rect, on, true); }
    void DrawMeasureMarker(CMeasure& measure, bool on) override;
    void DrawSelectionMarker(CSelection& selection, bool show);
    void RedrawHotElement();
    // The marked element (null when none) and the row it was marked for (null: no active colours).
    const CLayoutRect* GetMarkedElement() const { return m_marked.Get(); }
    const CPageStaff* GetMarkerRow() const { return m_markerRow; }
    CSelection* GetSelection() const { return m_selection.get(); }
    // The rubber band of a drag (owned); the drag code creates and deletes it.
    void SetRubberBand(std::unique_ptr<CSelectionRect> band);
    CSelectionRect* GetRubberBand() const { return m_band.get(); }
    void SetBandStyle(int style);
    int GetBandStyle() const { return m_bandStyle; }
    bool IsBandShown() const { return m_bandShown; }
    void DrawBand();
    void RedrawBand();
    // Moves the band's corner to the point pulled inside the visible rectangle (canvas pixels).
    void DragBandTo(CHitPoint point, int extra, const QRect& visible);
    const CHitPoint& GetDragStart() const { return m_dragStart; }
    void SetDragStart(const CHitPoint& point, int extra)
    {
        m_dragStart = point;
        m_dragExtra = extra;
    }
    void OnTimer(int id);
    // The open in-place text (owned) and the one parked while a right click's text-style command runs.
    void SetTextEditor(std::unique_ptr<IInPlaceText> text);
    IInPlaceText* GetTextEditor() const { return m_text.get(); }
    void ParkTextEditor();
    void UnparkTextEditor();

    // ---- text and lyric entry (ScoreEditorText.cpp) ----
    // What the open text edits: a new text block at a point, a text block, or lyric line kind - 3 (0 to 7) of a
    // vertical event.
    enum ETextKind : int { kNoText = 0, kNewText = 1, kTextBlock = 2, kFirstLyric = 3, kLastLyric = 10 };
    int GetTextKind() const { return m_textKind; }
    // The open text as the in-place text editor; null without one (or when the open text is another kind).
    CInPlaceTextEditor* GetInPlaceText() const;
    // Opens the text block of the layout rectangle for typing and hands it the press; answers whether the point
    // lies inside the text.
    bool BeginTextEdit(const CHitPoint& point, CLayoutRect* rect);
    // Opens lyric line kind - 3 of the vertical event of the layout rectangle.
    void BeginLyricEdit(CLayoutRect* rect, int kind);
    // The vertical event a lyric click at the point means: the one under it, else the nearest within a note
    // head's width on the clicked staff, else on the staff above it (whose lyrics lie between the two); null when
    // none.
    CLayoutRect* FindLyricEvent(const CHitPoint& point);
    // Opens a new text block (kind 1) at the point, in the nearest staff row.
    void StartTextAtPoint(const CHitPoint& point, int kind);
    // Writes what was typed back into the score and closes the open text; with `repaginate` the part is laid out
    // again. Nothing without an open text.
    void EndTextEdit(bool repaginate);
    // The clipboard's text typed into the open text.
    void PasteTextIntoEditor();
    // Step "Insert text": a text block of the lines at the measure under page x of the current row, at the
    // position word (its top).
    void InsertTextAt(std::int32_t x, std::int32_t position, const CTextLines& lines);

    void InvalidateView();
    void UpdateDocumentViews();

    // ---- mouse and keys of the view (ScoreEditorInput.cpp) ----
    // A press makes the page and the staff row under the point current (Ctrl picks the element under it); the
    // release ends every transaction the press left open. Keys and characters are used only by an open text
    // (ScoreEditorText.cpp), and while a text is open a press goes to it.
    bool OnLButtonDown(QPoint point, unsigned flags) override;
    void OnRButtonDown(QPoint point, unsigned flags) override;
    void EndLeftDrag() override;
    void EndRightDrag(QPoint point) override;
    bool OnMouseMove(QPoint point, unsigned flags) override;
    void OnMouseWheel(QPoint point) override;
    void OnMouseLeave() override;
    bool OnKeyDown(int key, unsigned flags) override;
    bool OnTextChar(char32_t character, unsigned flags) override;
    bool IsTextEditOpen() const override;
    void CommitTextEdit() override;
    bool HasBand() const override;
    void MarkBandFresh() override;
    void ClearSelection(bool erase) override;
    bool IsEditingController() const override { return IsControllerEditing(); }

    // ---- IPageEditor ----
    bool IsPrinting() const override { return m_printing; }
    bool IsFullPagePreview() const override { return IsPreviewMode(); }
    bool ShowsHiddenSymbols() const override { return IsHiddenSymbolsMode(); }
    const CScorePage* GetCurrentPage() const override { return m_page; }
    const CPageSystem* GetCurrentSystem() const override { return m_system; }
    CPageStaff* GetCurrentStaff() const override { return m_staff; }
    bool IsSystemDialogOpen() const override { return m_lineDialog; }
    bool IsSpacingDialogOpen() const override { return m_spacingDialog; }
    std::uint32_t GetToolWord() const override;
    bool ShowsVelocityView() const override { return IsVelocityControllerShown() && !IsControllerInvisible(); }
    bool ShowsTempoView() const override { return IsTempoControllerShown() && !IsControllerInvisible(); }

    // ---- insertion and deletion by a press (ScoreEditorInsert.cpp, ScoreEditorNotes.cpp,
    // ScoreEditorSymbols.cpp, ScoreEditorDelete.cpp) ----
    // The editing code of the other tools and modes, and the dialogs of the insertion routines; program-wide, not
    // owned, null for none.
    static void SetHooks(IScoreEditorHooks* hooks);
    static IScoreEditorHooks* GetHooks();
    static void SetDialogs(IScoreEditorDialogs* dialogs);
    static IScoreEditorDialogs* GetDialogs();
    // Insert mode: what the selected tool inserts at the point or on the hot element (left or right press).
    void InsertAtPoint(const CHitPoint& point, bool left);
    // Delete-by-group mode: what the selected tool stands for is removed from the hot element.
    void ModifyAtPoint(const CHitPoint& point);

    // Insertion routines; each is one undo step (nested calls record only the outer step). `step` is a staff-step
    // code with the own-staff bit (0x88004 the middle line), `x` a page x, `code` a duration code 1 to 9.
    void InsertNoteAt(std::int32_t x, int code, std::int32_t step, int dots, bool rightPress, bool grace,
                      bool hidden);
    void InsertNoteInEvent(CVerticalEventChunk* event, int code, std::int32_t step, int dots, bool rightPress,
                           bool hidden);
    void AddNoteToStem(CStemChunk* stem, int code, std::int32_t step, int dots, bool rightPress, bool hidden);
    CNoteChunk* AddNotehead(CStemChunk* stem, std::int32_t step);
    void InsertRestAt(std::int32_t x, int code, std::int32_t step, int dots, bool hidden);
    void InsertRestInEvent(CVerticalEventChunk* event, int code, std::int32_t step, int dots, bool hidden);
    void ChangeRest(CRestChunk* rest, int code, int dots, bool hidden);
    void ChangeDots(CDurationChunk* chunk, int change);
    void SetAccidental(CNoteChunk* note, int value);
    void SetArticulation(CStemChunk* stem, int tool, bool below);
    void SetFermata(CDurationChunk* chunk, bool below);
    void InsertTremolo(CStemChunk* stem, int kind);
    void InsertSimpleSymbol(int tool, std::int32_t x, std::int32_t position, bool hidden, CLayoutRect* hot);
    void InsertTempoMark(std::int32_t x, bool hidden);
    // With undo, inside the open step: a metronome mark at measure position `at` (the measure shown first), its
    // visible flag as given (off for the marks the tempo controller draws) and the object hidden when asked.
    CTempoMarkChunk* AddTempoMark(CMeasure* measure, std::int32_t at, const TTempoMarkValues& values, bool visible,
                                  bool hidden);
    void InsertJumpSymbol(CBarlineChunk* barline, int tool, bool hidden);
    // False when the dialog was cancelled (nothing recorded).
    bool InsertAltRepeatStart(CBarlineChunk* barline);
    void InsertAltRepeatEnd(CBarlineChunk* barline);
    void InsertRepeatLastMeasure(std::int32_t x);
    void InsertMultiMeasureRest(std::int32_t x, int count);

    // Deletion routines.
    void DeleteNote(CStemChunk* stem);
    void DeleteRest(CRestChunk* rest);
    void DeleteNotehead(CNoteChunk* note);
    void DeleteArticulation(CStemChunk* stem, int tool);
    void DeleteFermata(CDurationChunk* chunk);
    void DeleteTremolo(CStemChunk* stem);
    void RemoveAltRepeat(CBarlineChunk* barline);
    void RemoveAltRepeatEnd(CBarlineChunk* barline);
    void DeleteRepeatLastMeasure(std::int32_t x);
    void DeleteMultiMeasureRest(std::int32_t x);
    // False when the question about a barline at the end of a line was cancelled.
    bool DeleteBarline(CLayoutRect* rect);
    void DeleteChunk(CChunk* chunk);

    // ---- drags, the rubber band and the selection (ScoreEditorDrag.cpp, ScoreEditorSelection.cpp) ----
    // Drag states a press sets.
    enum EDragState : int {
        kNoDrag = 0,
        kSelectBandDrag = 2,
        kSystemBandDrag = 3,
        kSpanningBandDrag = 5,
        kZoomBandDrag = 6,
        kZoomOutDrag = 7,
        kHandleDrag = 8,
        kVelocityDrag = 9,
        kTempoDrag = 10,
    };
    // The press of a band: the band starts at the point and the drag state is set (2, 3, 5, 6 or 7).
    void BeginBand(const CHitPoint& point, int state);
    // The press in nudge mode: the edit handle of the current row under the point is dragged (state 8) in one
    // step "Edit object's shape and position" opened here; false (no drag, no step) when no handle is there.
    bool BeginHandleDrag(const CHitPoint& point);
    // The key of the dragged handle (object id, handle kind, sub-index).
    const std::tuple<std::uint32_t, std::int32_t, std::int32_t>& GetDragHandleKey() const { return m_dragHandle; }
    // Turns the band into the current selection: with `mark` the objects drawn in it that take the tool, with
    // `collect` the measures of the columns in it; answers the selection or null when nothing was in it.
    CSelection* CommitSelection(bool mark, bool collect);
    // Every object of the current part in the range of the three values (first column, last column, staff; -1
    // for all) is selected and marked; SelectRange only collects them (for the commands that work on a range).
    CSelection* SelectAll(int first, int last, int staff);
    CSelection* SelectRange(int first, int last, int staff);
    // The selection again from what the part has selected, keeping the band's bounds.
    CSelection* ReselectMarked();
    // The measures of the current part's rows that meet the selection's band, made a full block.
    void CollectInRect(CSelection& selection);
    // The layout rectangles of the current part's rows (or of the current row alone) that meet the band and take
    // the tool.
    void CollectOnPages(CSelection& selection, std::uint32_t mode, int tool, bool pick);
    void CollectInStaff(CSelection& selection, std::uint32_t mode, int tool);
    CSelection* GetPendingSelection() const { return m_pendingSelection.get(); }
    // A current selection that holds something (a new editor starts with an empty one).
    bool HasSelection() const { return m_selection && !m_selection->IsEmpty(); }
    // Every measure of the part's first column and each below it re-evaluates its vertical events.
    void RefreshVerticalEvents();

    // ---- the menu editing commands (ScoreEditorCommands.cpp, ScoreEditorPaste.cpp) ----
    // Each is one undo step of its name (none without a selection, where the command says so).
    void BeamSelection();
    // False when no stem flipped (nothing selected).
    bool FlipSelectedStems();
    void SplitSelectedVoices();
    void AlignSelectedStems();
    void SwapSelectedStems();
    void FlipSelectedHalfBeams();
    void DeleteSelectedArticulations();
    void SetDefaultVoices();
    void DeleteSelection();
    void CutSelection();
    void CopySelection();
    // Auto beaming and spacing of the selected measures; false (no step) when no measure is selected.
    bool ApplyAutoBeaming();
    bool ApplyAutoSpacing();
    // The selected stems and rests move by `delta` staff steps.
    void ShiftSelection(int delta, int staves);
    // Paste mode clicks: on the hot element (a barline or a vertical event), or at the point.
    void PasteOnElement(CLayoutRect* element, bool replace);
    void PasteAtPoint(const CHitPoint& point, bool replace);
    // The application's paste context (not owned; null: the clipboard commands do nothing).
    static void SetPasteContext(CPasteContext* context);
    static CPasteContext* GetPasteContext();

    // ---- spanning marks drawn over a band of notes (ScoreEditorSpanningMarks.cpp) ----
    // Recorded in the open step: the spanning object of data tag `tag` (its markers take the tag's stem with "["
    // and "]") with `kind`, from (begin measure, begin index) to (end measure, end index); the index is a place in
    // the measure as its events are numbered. Null, with nothing made, when a measure is missing.
    CLongChunkData* CreateSpanningObject(std::uint32_t tag, CMeasure* beginMeasure, std::int32_t beginIndex,
                                         CMeasure* endMeasure, std::int32_t endIndex, std::int32_t kind);
    // The release of a spanning-mark band in insert mode: the creator of every selected spanning-mark tool runs in
    // the order of the palettes (slur, arpeggio, hairpin, crescendo line, tempo line, tuplet, octave line, trill,
    // pedal line), each in its own step; `hidden` hides what is made. True when a mark was made.
    bool InsertMarksOverSelection(bool hidden);
    // The creators: each takes what it needs of the committed selection (or the band) in the current row, records
    // one named step and answers whether it made its mark; nothing is recorded when it does not apply.
    bool InsertSlurOverSelection(bool hidden);
    bool InsertArpeggioOverSelection();
    bool InsertHairpinOverSelection(int tool, bool hidden);
    bool InsertCrescendoLineOverSelection(int tool, bool hidden);
    bool InsertTempoLineOverSelection(int tool, bool hidden);
    bool InsertTupletOverSelection(int tool, bool hidden);
    bool InsertOctaveLineOverSelection(int tool, bool hidden);
    bool InsertTrillOverSelection(bool hidden);
    bool InsertPedalLineOverBand(int tool, bool hidden);

    // The canvas point (device pixels) of a place of the current part: staff `staff` of the part, its measure in
    // column `column`, the measure position (0 to 32768) and a staff-step code (32768 the bottom line); false when
    // the measure is not laid out on any page.
    bool CanvasPointOf(int staff, int column, std::int32_t position, std::int32_t step, QPoint& canvas);
    // The canvas rectangle (device pixels) of the current part's first page from its top edge down to a little
    // below its first line's lowest staff: the title and the first line. False when no line is laid out.
    bool FirstLineCanvasRect(QRect& rect);

    // A device point as a hit point of the editor's zoom.
    CHitPoint MakeHitPoint(QPoint device) const;
    // Moves a hit point by device pixels and computes its page point again.
    static void OffsetHitPoint(CHitPoint& point, int dx, int dy, double zoom);

    // Helpers the editing code of the hooks shares with the insertion routines.
    // The measure of the current row under page x (clamped to the row's ends when asked) and the measure position
    // (0 to 32768) of x in it; null when none.
    CMeasure* MeasureAtX(std::int32_t x, bool clamp, std::int32_t& position);
    // The measure that a symbol placed at page x goes into: the measure under x (clamped), shown with undo when it
    // was hidden; null when none.
    CMeasure* ShownMeasureAtX(std::int32_t x, std::int32_t& position);
    // The press changed the score: the hot element is forgotten, since a repagination frees its rectangle.
    void ForgetHotElement();
    // The current part repaginated and the position validated.
    void RepaginateCurrentPart();
    // The transaction edits go to (one that records nothing while the editor was given none).
    COperationTransaction& Transaction();
    // Post-steps of an insertion or deletion in the measure: automatic beaming and spacing by the mode word.
    void AutoBeam(CMeasure* measure);
    void AutoSpace(CMeasure* measure);

private:
    // Lyric entry: the rectangle of the vertical event that is being typed, or null.
    CVerticalEventChunk* EditedEvent();
    // The event's rectangle in its staff row; with `layOut` the page that shows it is laid out when it has none.
    CLayoutRect* FindEventRect(CVerticalEventChunk* event, bool layOut);
    // Makes the event hot, shows it and opens lyric line kind - 3 on it; false when it is not laid out anywhere.
    bool MoveToLyricEvent(CVerticalEventChunk* event, int kind);
    // The current line of music laid out again (a syllable changed its widths); the hot element goes with it.
    void RelayoutCurrentLine();
    // The record check of the open text for its kind.
    void SetFitCheck(CInPlaceTextEditor& text, CChunk* chunk);
    bool OnLyricKey(int key);
    void SetControllerShown(int shown) { m_controllerDisplay = static_cast<std::uint8_t>((shown << 4) | GetControllerDisplay()); }
    void ForgetPosition(bool withPage);
    // The body of Insert Staff Above and Below.
    bool InsertStaffNextToCurrent(bool below);
    // The body of Insert System Above and Below.
    bool InsertSystemBesideLine(bool above);
    void ForceMove(int pageIndex, int systemIndex);
    int PageNumberInPart();
    int PartPageCount();
    int ScoreIndexOfPage(const CScorePage* page) const;
    std::int32_t ToDevice(std::int32_t units) const;
    void ScrollToLine(std::int32_t x, const QRect* visible, bool toStaff);
    void EraseHotMarker();
    std::int32_t StaffStepAt(const CPageStaff* staff, std::int32_t deviceY);
    bool NoteToolActive() const;
    // Whether the press went on past the pointer tracking (a current staff row, no text edit).
    bool TrackPress(QPoint device, unsigned flags, CHitPoint& point);
    void EndDrag();
    // A move of a handle drag; false when the view need not be repainted.
    bool MoveDraggedHandle(const CHitPoint& point);
    // Runs a hook of the installed editing code; false without one.
    bool RunHook(EEditorHook hook, const CHitPoint& point, int tool = 0, int value = 0, bool left = true);
    // The stem leaves its beam, the stems on each side keeping beams of their own.
    void SplitBeamAround(CStemChunk* stem);
    // After a tool of a beam end: the stem joins its neighbours' beam and the tool switches.
    void ApplyBeamEndTools(CStemChunk* stem);
    // A measure about to get a vertical event: shown, without a repeat-last sign or a multiple-measure rest.
    void PrepareMeasureForEvent(CMeasure* measure);
    // Deletes a stem or rest in a step of that name, and its event when no voice is left in it.
    void DeleteVoice(CDurationChunk* chunk, std::int32_t stepName);
    // The Delete body: every part deletes its selected content in one step "Delete selection"; the selection goes.
    void DeleteSelected();
    // The part deselected what the selection held (or deleted it): the editor's selection, pending selection and
    // band go too, so that no later command takes the selection for present.
    void ForgetSelection();
    // A part edit of the selection in one step of its name (the part deselects); nothing without a selection.
    void EditSelectionInPart(std::int32_t stepName, void (CPart::*edit)(COperationTransaction&));

    CScore* m_score;                      // not owned
    COperationTransaction* m_transaction; // not owned
    // Used while no transaction was given: it records nothing.
    std::unique_ptr<COperationTransaction> m_ownTransaction;
    IScoreEditorView* m_view;             // not owned
    CPaletteSet& m_palettes;
    CPart* m_part = nullptr;              // not owned: derived
    CScorePage* m_page = nullptr;         // not owned: derived
    CPageSystem* m_system = nullptr;      // not owned: derived
    CPageStaff* m_staff = nullptr;        // not owned: derived
    // The hot element as its pool and index: pools move their records when they grow.
    TLayoutRectRef m_hot;
    std::unique_ptr<IInPlaceText> m_text;
    std::unique_ptr<IInPlaceText> m_parkedText;
    int m_textKind = 0;
    // The rectangle of the text block or vertical event being typed, and that object's id (the rectangle's record
    // may have gone to another object by the time the text is written back).
    TLayoutRectRef m_textRect;
    std::uint32_t m_textObject = 0;
    std::vector<std::vector<QImage>> m_pageCache;
    CScorePainter m_painter;
    std::atomic<std::uint32_t>* m_idCounter = nullptr; // not owned: the document's counter
    int m_partIndex = 0;
    int m_pageIndex = 0;
    int m_systemIndex = 0;
    int m_staffIndex = 0;
    int m_voiceNumber = 1;
    std::uint32_t m_layoutStamp = 0;
    bool m_lineDialog = false;
    bool m_spacingDialog = false;
    bool m_renderingPicture = false;
    bool m_printing = false;
    std::uint8_t m_controllerDisplay = 0;
    int m_dragState = 0;
    std::unique_ptr<CSelection> m_selection;
    std::unique_ptr<CSelection> m_pendingSelection;
    std::unique_ptr<CSelectionRect> m_band;
    int m_bandStyle = 0;
    bool m_bandShown = false;
    bool m_velocityEditing = false;
    bool m_tempoEditing = false;
    CHitPoint m_dragStart;
    std::tuple<std::uint32_t, std::int32_t, std::int32_t> m_dragHandle{0, 0, 0};
    int m_dragExtra = 0;
    CMarkerPainter m_preview;
    const CPageStaff* m_previewRow = nullptr; // not owned: the row the ghost is drawn on
    int m_previewEraseSkip = 0;
    TLayoutRectRef m_marked;                 // the element shown as current
    const CPageStaff* m_markerRow = nullptr; // not owned
    int m_goToKind = 0;
};
