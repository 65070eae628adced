#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "score/ImageAssociation.h"
#include "score/PageImage.h"
#include "score/PageTemplates.h"
#include "midi/ScoreTwins.h"
#include "score/LinkPlaces.h"
#include "score/ScoreObject.h"

class CBarlineChunk;
class CEnfWriter;
class CLoadedIndex;
class COperationTransaction;
class CMeasure;
class CMidiPart;
struct CNewScoreSettings;
class CPlaySequence;
class CScore;
class CScorePage;
class CSelectionSet;
class CPageSystemList;
class IProgress;
class CScorePainter;
class IPageEditor;
class QRect;
class CStaff;
class CSystem;
class CSystemManager;

// One part of a score: a group of staves that run together through a sequence of measure columns, laid out on
// pages of its own. The score owns it; it owns its system manager (the grid of columns and staves), its page
// formats and the list of page images it was recognised from. It carries the part name and the settings of the
// title area of its first page.
class CPart : public CScoreObject, public IScorePartTwin {
public:
    // Part parameters by kind.
    enum Param { kShowTitle = 0, kShowComposer = 1, kTitleOffset = 2, kComposerOffset = 3 };

    explicit CPart(std::uint32_t id);
    ~CPart() override;

    // A part with one staff and one column made from the given ids.
    void Init(CScore* score, std::uint32_t staffId, std::uint32_t systemId, std::uint32_t measureId,
              std::uint32_t beginBarlineId, std::uint32_t endBarlineId);
    // A part with one staff and one column with new ids, for the recognition builder.
    void InitForRecognition(CScore* score);
    // Sets the score; a part read from records gets its system manager here, sized from the ids it read.
    void AttachToScore(CScore* score);
    // The same for a clone: no score, the target document's id counter.
    void PrepareCloneForLoad(std::atomic<std::uint32_t>* idCounter);
    // After the records are linked, takes the staves, columns, measures and barlines out of the loaded list.
    // False, with the reason, when they do not make a whole grid.
    bool AdoptLoaded(CLoadedIndex& loaded, std::string* error);
    // A deep copy through an in-memory ENF stream, with fresh ids from the target score's counter; null when the
    // copy cannot be read back. The copy has no score until it is attached. Mode 1 copies the whole grid with
    // only the copy-selected notation objects (a selection copy).
    std::unique_ptr<CPart> Clone(CScore& target, int mode = 0) const;

    // The page layout tree: the part's pages in order, rebuilt by LayoutSystems.
    const std::vector<std::unique_ptr<CScorePage>>& GetPages() const { return m_pages; }
    // Paginates the part (single-line in the score's long-view layout mode).
    void LayoutSystems();
    // Look-ups in the page vector: null (or -1, false) for a page that is not the part's.
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CScorePage* GetPage(int n) const;
    int IndexOfPage(const CScorePage* page) const;
    CScorePage* GetNextPage(const CScorePage* page) const;
    CScorePage* GetPrevPage(const CScorePage* page) const;
    bool IsFirstPage(const CScorePage* page) const;
    // Every row of music of the part, in order, as the last pagination made them.
    CPageSystemList& GetPageSystems() { return *m_pageSystems; }
    const CPageSystemList& GetPageSystems() const { return *m_pageSystems; }
    // ---- page operations (PartPages.cpp) ----
    // Every page whose rectangle on the canvas meets the clip (every page without one) draws itself.
    void DrawPages(CScorePainter& painter, IPageEditor* editor, const QRect* clip);
    // Every page places itself and its rows on the painter; false when the part has no page.
    bool RegisterPagesWithPainter(CScorePainter& painter);
    // For every page that meets the clip and has a page image: the image, scaled to the painter's zoom once and
    // kept in the part's cache, on the page sheet.
    void DrawPageImages(CScorePainter& painter, const QRect& clip);
    // How many page images the cache holds at the moment (for the tests and the figures).
    int CountCachedPageImages() const;
    // Makes the present rows stick together, with undo: the columns inside every row (unless they begin a new
    // page) are joined to the row's first column, and the column after every row's last column is not, so that a
    // later pagination never splits a row (a wider page may still take in the next row).
    void RecordLineEnds(COperationTransaction& transaction);
    // Every row that shows the staff moves it: the staff's measure in the row's first column takes `spaceAbove`
    // as its space above, with undo.
    void MoveStaffOnPages(COperationTransaction& transaction, CStaff* staff, std::int32_t spaceAbove);

    CScore* GetScore() const { return m_score; }
    void SetScore(CScore* score) { m_score = score; }
    CSystemManager* GetSystemManager() const { return m_manager.get(); }
    // The MIDI twin's view of the part.
    bool HasSystemManager() const override { return m_manager != nullptr; }
    // The MIDI twin of the part; null without one.
    CMidiPart* GetMidiPart() const;
    int GetNonOssiaStaffCount() const override;
    // Every staff runs the column grids of its vertical events.
    void RunColumnGrids();
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    std::int32_t GetParam(int kind) const;
    void SetParam(int kind, std::int32_t value);
    void SetParamWithUndo(COperationTransaction& transaction, int kind, std::int32_t value);
    void SetNameWithUndo(COperationTransaction& transaction, const std::string& name);
    const CPageTemplates& GetPageTemplates() const { return m_pageTemplates; }
    void SetPageTemplates(const CPageTemplates& templates) { m_pageTemplates = templates; }
    void SetPageTemplatesWithUndo(COperationTransaction& transaction, const CPageTemplates& templates);
    // The same; with `keepProportions` every column keeps its share of its row across the change (the respacer
    // records the rows before it and scales the columns' base widths with undo after it). One progress stage of
    // three steps when a progress is given.
    void SetPageTemplatesWithUndo(COperationTransaction& transaction, const CPageTemplates& templates,
                                  bool keepProportions, IProgress* progress);

    // The page images the part was recognised from, by recognised page.
    const CPageImageList& GetPageImages() const { return m_pageImages; }
    CPageImageList& GetPageImages() { return m_pageImages; }
    // Stores entry `index`, growing the list with empty entries.
    void SetPageImage(int index, std::string fileName, std::uint16_t page);
    bool HasPageImages() const { return !m_pageImages.IsEmpty(); }
    // Appends the association of every image entry (as part `partIndex`), then an empty one for every laid-out
    // page beyond the entries.
    void AssociatePageImages(CImageAssociationList& associations, int partIndex) const;

    // The execution of a staff insertion: a new empty staff at `index`.
    CStaff* InsertStaff(int index, std::uint32_t staffId, std::int32_t ossiaKind);
    // Step "Create staff": a new staff at `index` with a measure in every column.
    CStaff* InsertStaffWithUndo(COperationTransaction& transaction, std::int32_t ossiaKind, int index);
    // Step "Create staff": a new staff at `index` with a measure in every column (formatted like the template
    // staff's, with its start clef), all hidden, joined to the template staff's connection groups.
    CStaff* InsertStaffWithUndo(COperationTransaction& transaction, int index, std::int32_t ossiaKind,
                                const CStaff* templateStaff);

    // Deletes the part's content with undo down to one empty staff and one empty column, clears its name, title
    // flags and formats with undo, and removes the part (inside the score's step "Delete part").
    void DeleteWithUndo(COperationTransaction& transaction);

    int GetSystemCount() const;
    // Fills the sequence with the systems in the order they are played: repeats, endings and jumps unrolled.
    void BuildPlaySequence(CPlaySequence& sequence) const;
    CSystem* FindSystemById(std::uint32_t id) const;
    CStaff* FindStaffById(std::uint32_t id) const;
    CBarlineChunk* FindBarlineById(std::uint32_t id) const;
    std::int32_t RenumberMeasures();
    // Increments the score's change counter.
    void BumpChangeCounter();

    // Used by the reader of old files: the ids of the staves and columns in order.
    void AddStaffId(std::uint32_t id) { AddPendingLink(0, id); }
    void AddSystemId(std::uint32_t id) { AddPendingLink(1, id); }

    // ---- part edits and set-up (PartEdits.cpp, PartSetup.cpp, RecognisedPartCleanup.cpp) ----
    // The part's layout afresh (the pagination of LayoutSystems).
    void Repaginate() { LayoutSystems(); }
    // Builds the staff-connection list, propagates its bits and applies it with undo.
    void NormalizeConnections(COperationTransaction& transaction);
    // Step "Add empty pages": appends `lines` rows of `columnsPerLine` columns of equal width each.
    void AddEmptyLinesWithUndo(COperationTransaction& transaction, int lines, int columnsPerLine);
    // Makes the rows that hold the columns first..last hold `columnsPerLine` columns of equal width each.
    void DistributeWidths(COperationTransaction& transaction, int first, int last, int columnsPerLine);
    void SetIndentsWithUndo(COperationTransaction& transaction, std::int32_t firstIndent);
    void FormatMeasuresWithUndo(COperationTransaction& transaction, std::int32_t lineMargin, std::int32_t spaceAbove,
                                std::int32_t spaceBelow);
    void SetStaffSpacingForAll(COperationTransaction& transaction, std::int32_t spacing);
    void SetLineMarginForAll(COperationTransaction& transaction, std::int32_t value);
    // For the first 100 staves and their voices 0..3 (4 flags per staff): a voice whose flag is 0 is deleted.
    void DeleteUncheckedVoices(COperationTransaction& transaction, const std::vector<std::int32_t>& voiceFlags);
    // Appends the other part (its page images, page formats and columns); its staves are paired with these.
    void MergeFrom(CPart& other, bool fromBottom);
    // Sets the part up from the new-score dialog's settings: columns, staves, clefs, keys, 4/4, formats.
    void SetUpFromNewScoreSettings(COperationTransaction& transaction, const CNewScoreSettings& settings);
    // The part-wide steps of "Unify Score": every staff drops repeated key signatures, every column takes one
    // key across its staves, every staff keeps one key signature and one clef in its first measure, and only the
    // first column keeps a time signature (4/4 is made when none is in effect).
    void RemoveUselessKeySignatures(COperationTransaction& transaction);
    void UnifyKeySignaturesInColumns(COperationTransaction& transaction);
    void ResetKeySignatures(COperationTransaction& transaction);
    void KeepFirstTimeSignature(COperationTransaction& transaction);
    void ResetClefs(COperationTransaction& transaction, bool flag);
    // Every column of the part spaces its measures' contents afresh, with undo.
    void ApplyPunctuation(COperationTransaction& transaction);
    // Every staff drops clefs that repeat the clef in force.
    void RemoveUselessClefs(COperationTransaction& transaction);
    // After staves were relinked: every staff rebuilds its spanning pieces and drops the objects that lost their
    // anchors; then each ossia staff shows only the measures that hold an ossia piece, and one without any goes.
    void RefreshSpanningObjects(COperationTransaction& transaction);
    void ForwardToSystemManager4(COperationTransaction& transaction);
    // The finishing pass over a part that recognition built (its own transaction, without undo).
    void SetUpAfterRecognition();

    // ---- the editor's selection commands over every staff or column (PartSelection.cpp) ----
    // Each records into the caller's open step; those that say so deselect everything afterwards.
    // Beams the selected eighths and shorter of every staff with a selected stem, voice by voice (normal stems,
    // then grace stems); a selection that all stood on one beam is taken off it instead. Then deselects.
    void BeamSelectedNotes(COperationTransaction& transaction);
    // Flips the selected stems; true when one flipped. Then deselects.
    bool FlipSelectedStems(COperationTransaction& transaction);
    void SplitSelectedStems(COperationTransaction& transaction);
    // One selected vertical event is separated by voice, several are merged into one; then deselects.
    void AlignSelectedEvents(COperationTransaction& transaction);
    void SwapSelectedStems(COperationTransaction& transaction);
    void SetHalfBeamDirection(COperationTransaction& transaction);
    // Answers how many articulations went.
    int DeleteSelectedArticulations(COperationTransaction& transaction);
    void ResetSelectedVoices(COperationTransaction& transaction);
    // Every selected stem and rest moves by `steps` staff steps (and `staves` staves).
    void ShiftSelectedWithUndo(COperationTransaction& transaction, std::int32_t steps, std::int32_t staves);
    void RelinkLongChunks(COperationTransaction& transaction);
    // The selected content of every column goes; a column that this left all hidden goes too (the part's last
    // column is emptied instead). Then deselects.
    void DeleteSelection(COperationTransaction& transaction);
    // Every column's selected objects (whole-selected measures whole) into the selection.
    void CollectSelection(CSelectionSet& selection);
    // The columns first to last (-1: to the end; first -1: from the start) whole into the selection, only the cells
    // of staff `staff` when it is not -1; AddMeasuresToSelection adds only those measures to the measure list.
    void AddRangeToSelection(CSelectionSet& selection, int first, int last, int staff);
    void AddMeasuresToSelection(CSelectionSet& selection, int first, int last, int staff);

    void SetCopySelected(bool copySelected) override;
    bool CopySelectionState() override;
    void Read(CEnfReader& reader) override;
    // A staff whose id is the k-th staff id read becomes staff k, a column the k-th column likewise.
    void Link(CScoreObject* object) override;
    void Refresh() override;
    void Collect(CScoreObjectList& list) override;
    // The "part" record, then the records of the staves and of the columns with their measures and barlines.
    virtual void Write(CEnfWriter& writer, int mode) const;

private:
    void MakeManager(std::atomic<std::uint32_t>* idCounter);

    CScore* m_score = nullptr;  // not owned: the owner
    std::unique_ptr<CSystemManager> m_manager;
    // The places of the staff and column ids the record names, while a load links them.
    std::array<CLinkPlaces, 2> m_linkPlaces;
    int m_index = 0;
    std::string m_name;
    bool m_showTitle = false;
    bool m_showComposer = false;
    std::int32_t m_titleOffset = 0;
    std::int32_t m_composerOffset = 0;
    // The paper and orientation of the program preferences (both 0 by default) until the settings store is here.
    CPageTemplates m_pageTemplates{0, 0};
    CPageImageList m_pageImages;
    std::vector<std::unique_ptr<CScorePage>> m_pages;
    std::unique_ptr<CPageSystemList> m_pageSystems;
    // The page images scaled to the painter's zoom, by page index; dropped when the zoom changes.
    std::vector<QImage> m_pageBitmaps;
    double m_pageBitmapZoom = 0;
};
