#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/drums/DrumPatternList.h"
#include "score/DrumSet.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "core/textstyles/TextStyles.h"
#include "score/PageLayout.h"
#include "score/Part.h"
#include "score/ScoreObject.h"
#include "undo/ScorePath.h"

class CEnfReader;
class CEnfRecordRegistry;
class IProgress;

class CEnfWriter;
class COperationTransaction;
class CModelDocument;
class CScoreHeader;
class CSystemSetup;
struct CNewScoreRecord;
class CScorePage;
struct CScoreRecordPools;
class CScorePainter;
class IPageEditor;
class QRect;
class IPropertiesOwner;

// The ids of the skeleton of a new part: its first staff, column and measure and the column's two barlines.
struct CPartSkeletonIds {
    std::uint32_t staffId = 0;
    std::uint32_t systemId = 0;
    std::uint32_t measureId = 0;
    std::uint32_t beginBarlineId = 0;
    std::uint32_t endBarlineId = 0;

    // Fresh ids for every piece, taken from the transaction's counter.
    static CPartSkeletonIds Take(COperationTransaction& transaction);
};

// The root of the score model, one per score document. It owns the parts in score order and knows the current
// one; it holds what belongs to the whole score (title, composer, default tempo, the instrument templates, the
// text styles, the drum patterns, the volumes of the MIDI output ports, the page layout, the layout mode of the
// views) and the change counter through which views learn that the score changed. It answers the look-ups by id
// through which undo operations find their targets. The document settings it reads belong to its document.
class CScore : public CScoreObject, public IScorePathRoot {
public:
    static constexpr int kPortCount = 32;
    static constexpr std::int32_t kPortVolumeNotSet = 0xCCCC;
    // Layout modes of the views.
    enum LayoutMode : std::int32_t { kHorizontal = 0, kVertical = 1, kFacingPages = 2, kLongView = 3 };

    CScore();
    ~CScore() override;

    CModelDocument* GetDocument() const { return m_document; }
    // Sets the owning document; the score then answers the document's look-ups of score operations.
    void SetDocument(CModelDocument* document);
    // The document's object-id counter; a score without a document (a clipboard or test score) counts its own.
    std::atomic<std::uint32_t>& GetIdCounter();

    // Parts.
    int GetPartCount() const { return static_cast<int>(m_parts.size()); }
    // Every part runs the column grids of its vertical events (after settings that change the placing).
    void RunColumnGrids();
    CPart* GetPart(int index) const;
    // Appends the part, renumbers the parts and makes this the part's score.
    CPart* AddPart(std::unique_ptr<CPart> part);
    // The execution of a part insertion: a part with one staff and one column made from the ids, at `index`.
    CPart* InsertNewPart(int index, std::uint32_t id, const CPartSkeletonIds& ids);
    // The execution of a part deletion. False when the index names no part.
    bool RemovePartAt(int index);
    // Step "Insert part": answers the new part, or null.
    CPart* InsertPartWithUndo(COperationTransaction& transaction, int index);
    // Step "Delete part": the part's content is deleted with undo, then the part itself.
    void DeletePartWithUndo(CPart* part, COperationTransaction& transaction);
    CPart* FindPartById(std::uint32_t id) const override;
    int IndexOfPart(const CPart* part) const;
    void RenumberParts();
    CPart* GetCurrentPart() const { return m_currentPart; }
    void SetCurrentPart(CPart* part) { m_currentPart = part; }
    CPart* FindFirstCopySelectedPart() const;
    int CountCopySelectedParts();

    // The change counter, incremented by every structural change and repagination; never 0.
    std::uint32_t GetChangeCounter() const { return m_changeCounter; }
    void BumpChangeCounter();
    void SetChangeCounter(std::uint32_t value) { m_changeCounter = value ? value : 1; }
    std::int32_t GetLayoutMode() const { return m_layoutMode; }
    // Stores the mode and counts a change (the pagination of the parts joins with the page layout tree).
    void SetLayoutMode(std::int32_t mode);
    const CPageLayout& GetPageLayout() const { return m_pageLayout; }
    void SetPageLayout(const CPageLayout& layout) { m_pageLayout = layout; }

    void GetDefaultTempo(int& beat, int& dots, int& rate) const;
    void SetDefaultTempo(int beat, int dots, int rate);
    // Step "Set default tempo".
    void SetDefaultTempoWithUndo(COperationTransaction& transaction, int beat, int dots, int rate);
    // When the first column of the first part is in 2/4, the default tempo becomes 60 quarter notes a minute.
    void SetDefaultTempoForTwoFour(COperationTransaction& transaction);
    bool GetParam(int index) const;
    void SetParam(int index, bool value);
    void SetParamWithUndo(COperationTransaction& transaction, int index, bool value);
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(std::string title) { m_title = std::move(title); }
    const std::string& GetComposer() const { return m_composer; }
    void SetComposer(std::string composer) { m_composer = std::move(composer); }
    std::int32_t GetPortVolumeLeft(int port) const;
    std::int32_t GetPortVolumeRight(int port) const;
    void SetPortVolumes(int port, std::int32_t left, std::int32_t right);

    // The document's settings store, null without a document.
    IPropertiesOwner* GetDocumentSettings() const;
    // Document settings that the grid reads: "Starting number" (8242, default 1) and "Lock to Time Signature:"
    // (8321: 1 for "Play all measures as written"). A score without a document (a clipboard or test score) keeps
    // values of its own.
    std::int32_t GetStartingMeasureNumber() const;
    void SetStartingMeasureNumber(std::int32_t number);
    bool GetPlayAllMeasuresAsWritten() const;
    void SetPlayAllMeasuresAsWritten(bool playAll);

    // The tables every score carries in its record.
    CInstrumentTemplateTable& GetInstrumentTemplates() { return m_instrumentTemplates; }
    const CInstrumentTemplateTable& GetInstrumentTemplates() const { return m_instrumentTemplates; }
    void SetInstrumentTemplates(const CInstrumentTemplateTable& table) { m_instrumentTemplates = table; }
    CETextStyleMgr& GetTextStyles() { return m_textStyles; }
    const CETextStyleMgr& GetTextStyles() const { return m_textStyles; }
    // The drum set: the percussion key of each staff position of a percussion staff.
    const CDrumSet& GetDrumSet() const { return m_drumSet; }
    void SetDrumSet(const CDrumSet& drumSet) { m_drumSet = drumSet; }
    CDrumPatternList& GetDrumPatterns() { return m_drumPatterns; }
    const CDrumPatternList& GetDrumPatterns() const { return m_drumPatterns; }
    // The part that plays the automatic drum track; null for none. A removed part stops being the drum part.
    CPart* GetDrumPart() const { return m_drumPart; }
    // Copies the drum track (resets it when none is given) and keeps the part as the drum part.
    void SetDrumTrack(const CDrumPatternList* track, CPart* part);
    // Copies the instrument templates and the text styles of another score.
    void CopyTemplatesAndStyles(const CScore& other);
    void RenumberAllMeasures();
    // Paginates every part, then collects their pages.
    void Repaginate();
    // Reads the NIFF file `path` into a new part through `transaction` and completes the part; false, after the
    // refusal was shown, when the file cannot be imported (defined with the NIFF import, in exchange/).
    bool ImportNiff(COperationTransaction& transaction, const std::string& path);
    // The pages of every part, part after part.
    void RebuildPageVector();
    const std::vector<CScorePage*>& GetAllPages() const { return m_allPages; }
    // The record pools of the page layout of every part (rectangles, handles, overlay marks, staff slots).
    CScoreRecordPools& GetRecordPools() { return *m_recordPools; }
    // Forwarded to every part (ScorePages.cpp): drawing the pages that meet the clip, placing the pages on the
    // painter (the answer is the last part's), drawing the page images that meet the clip.
    void DrawPages(CScorePainter& painter, IPageEditor* editor, const QRect* clip);
    bool RegisterPagesWithPainter(CScorePainter& painter);
    void DrawPageImages(CScorePainter& painter, const QRect& clip);
    // Page images (ScorePages.cpp): the current association of every part's pages, part after part; whether any
    // part has one; storing an association (an index past the last part does nothing).
    void AssociatePageImages(CImageAssociationList& associations) const;
    bool HasPageImages() const;
    void SetPartPageImageEntry(int partIndex, int entryIndex, const std::string& fileName, int imagePage);

    // The file header and the "scor" record with its part ids, then every part (with `copySelectedOnly`, only
    // the copy-selected parts) with everything under it.
    void SaveEnf(CEnfWriter& writer, bool copySelectedOnly);
    // The record body after the part ids. Writing answers false when a table could not be written; reading answers
    // false when the body is damaged.
    bool WriteBody(CEnfWriter& writer) const;
    bool ReadBody(CEnfReader& reader);
    // Builds the score from a run of records that starts with the "scor" record (the reader's cursor on it):
    // every record becomes an object, the parts named by the score record take their staves, columns, measures
    // and barlines, every object gets a fresh id, then refreshes itself. False, with the reason, when the records
    // are damaged (a record length that does not fit, two objects with one id, a grid with an empty cell, an
    // object that no part owns); the score then keeps nothing of them: no part, and its own fields, the document
    // settings and the id counter as they were. Reports eight steps to `progress` when one is given.
    bool ReadRecords(CEnfReader& reader, std::string* error, IProgress* progress = nullptr);
    // The same with the record kinds of `registry` (tests add kinds of their own).
    bool ReadRecords(CEnfReader& reader, std::string* error, const CEnfRecordRegistry& registry,
                     IProgress* progress = nullptr);

    // The second half of ReadRecords, shared with the conversion of old files: the objects of `list` (made with
    // pending links, not yet owned by the score) are linked by their ids, renumbered, taken by the parts that
    // `partIds` names in order, refreshed, and the parts are appended to the score. False, with the reason in
    // `why`, when they do not make whole parts; the caller then restores what the score held. `recordIds`, when
    // given, holds the id of each object's record in list order (see CreateEnfObjects), else the objects' own ids
    // are the ids of their records.
    bool AdoptLoadedObjects(std::vector<std::unique_ptr<CScoreObject>>& list, const std::vector<std::uint32_t>& partIds,
                            std::string& why, IProgress* progress,
                            const std::vector<std::uint32_t>* recordIds = nullptr);

    // Opening a score file: makes `document` this score's document and loads the reader, which has read its
    // file, into this new, empty score. The header decides: a magic other than "ENF " or "ZOVA" is refused
    // without a message; a version above the current one is refused with "Incorrect file version"; a version
    // below 512 goes to the old-file reader. Damage is reported with a message that names the file. The load
    // reports its steps and the status text "Loading file ..." to `progress` (the caller runs it on the worker
    // thread of a progress dialog). True when the score was loaded.
    bool LoadEnf(CModelDocument* document, CEnfReader& reader, IProgress* progress = nullptr);
    // Saving a score file: the whole score in the current version, written to a temporary file beside `path` and
    // renamed over it, so that a failed save keeps the previous file. A failure is reported with a message that
    // names the file; answers whether the file was written.
    bool SaveEnfFile(const std::string& path);

    // A new score for `document` made through the in-memory records: a copy of `part` alone or, without one, of
    // every part, with the text styles, instrument templates, drum set and patterns, default tempo, title,
    // composer and score flag. The copied part that was current is current in the copy. Ids come from the
    // document's counter, which starts again from 0 only when the document is new and empty. Null when a part
    // cannot be copied.
    std::unique_ptr<CScore> Clone(CModelDocument* document, const CPart* part) const;
    // Moves the content of one recognised page score into this score (called once per page, in page order):
    // the page's text styles from index 5 on become recognition styles of this score (one per font height and
    // slant); then the page's part joins as the last part when `newPart` is set or this score has no part yet,
    // else its columns are appended to the last part (a part of another staff count joins as a part of its
    // own, unless `linkParts` is set: then the part with fewer staves gains hidden staves at the bottom and the
    // page joins). The page's images and page formats follow the part's. The page score is left without parts.
    // Answers the map from the page's text-style indices to this score's, which the texts of the moved part take.
    std::vector<int> AppendPageScore(CScore& page, bool newPart, bool linkParts);

    // ---- new scores (ScoreCreation.cpp) ----
    // Builds this new, empty score for `document` from the new-score dialog's records: from the template score
    // file named by the chosen system type ("Templates/<name>" in the program folder), or, for the custom type,
    // one part set up from the dialog's own set-up (which takes the staves of the template of its staff count).
    // Title, composer and default tempo come from the header; a template score takes the dialog's page formats.
    // False when the template score cannot be read or loaded.
    bool BuildNewScore(CModelDocument* document, CNewScoreRecord& record);
    // Builds a new score of one part from the record's set-up and header exactly as they stand (the template
    // scores of the program folder are made so, each from its own system template).
    void BuildFromSetup(CModelDocument* document, const CNewScoreRecord& record);
    // Inserts one part set up from the dialog's set-up and header at `index` (held within 0 .. the part count),
    // as the step "Insert part".
    CPart* InsertPartFromTemplateWithUndo(COperationTransaction& transaction, int index, const CSystemSetup& system,
                                          const CPageTemplates& pageTemplates, const CScoreHeader& header,
                                          const CPageLayout& pageLayout);
    // Gives every part the mode, paper and four fixed page formats of `source`, keeping the part's list of
    // recognised page formats; with `keepWidths` every column keeps its share of its row. One progress step per
    // part.
    void ApplyPageTemplates(COperationTransaction& transaction, const CPageTemplates& source, bool keepWidths,
                            IProgress* progress);
    // The finishing pass over a score assembled from recognised pages (after AppendPageScore): every part sets
    // itself up, every system recomputes its measures, the parts are laid out; then, recording nothing, the line
    // ends are recorded, useless clefs removed, the first visible measure parameters handed back, and a first
    // column in 2/4 gives the default tempo 60 quarters per minute.
    void FinishRecognisedScore();
    // Every system of every part recomputes its measures.
    void UpdateAllSystems();
    // Every system of every part hands its time-signature lock (which follows document option 8321) to its MIDI
    // twin.
    void UpdateSystemParams();
    // After the document's preferences changed: measures renumbered, the systems' parameters and measures
    // recomputed, and every staff's column grids run again.
    void RefreshAfterPreferences();

    // A score without a document holding what is copy-selected: each part that holds a copy selection, with
    // its whole grid and only the copy-selected notation objects. Null when a part cannot be copied.
    std::unique_ptr<CScore> CopySelection();

    void Collect(CScoreObjectList& list) override;

    // Look-ups of score operations.
    CScoreObject* FindSystemById(CScoreObject* part, std::uint32_t id) const override;
    CScoreObject* FindStaffById(CScoreObject* part, std::uint32_t id) const override;
    CScoreObject* FindMeasureInSystem(CScoreObject* system, std::uint32_t id) const override;
    CScoreObject* FindMeasureInStaff(CScoreObject* staff, std::uint32_t id) const override;
    CScoreObject* FindChunkById(CScoreObject* measure, std::uint32_t id) const override;
    CScoreObject* FindChildById(CScoreObject* chunk, std::uint32_t id) const override;

    // ---- whole-score value edits (ScoreValueEdits.cpp) ----
    // Each walks every measure (or every spanning object) of every part in order; those with a step name open
    // their own step around the walk, the others work in the caller's. True when anything changed.
    bool EvenVelocities(COperationTransaction& transaction, double ratio);
    bool ResetVelocities(COperationTransaction& transaction);
    bool RemoveTempoChanges(COperationTransaction& transaction);
    bool EvenTempoChanges(COperationTransaction& transaction, double ratio);
    bool SetHairpinVelocities(COperationTransaction& transaction, std::int32_t begin, std::int32_t end,
                              std::int32_t kind);
    bool SetCrescendoVelocities(COperationTransaction& transaction, std::int32_t begin, std::int32_t end,
                                std::int32_t kind);
    bool SetSlurExtension(COperationTransaction& transaction, std::int32_t percentage, bool on);
    bool SetTrillValue(COperationTransaction& transaction, std::int32_t value);
    bool SetTempoRange(COperationTransaction& transaction, std::int32_t begin, std::int32_t end, std::int32_t kind);
    bool SetDynamicsVolume(COperationTransaction& transaction, std::int32_t value, std::int32_t kind);
    bool SetTempoMarks(COperationTransaction& transaction, std::int32_t value, std::int32_t kind);
    bool SetArpeggioProperty(COperationTransaction& transaction, std::int32_t value);
    bool SetDurationParam(COperationTransaction& transaction, int kind, std::int32_t value, bool stems, bool rests);
    bool SetTupletText(COperationTransaction& transaction, std::int32_t actual, std::int32_t normal,
                       const std::string& text);
    bool RefreshTextsOfStyle(COperationTransaction& transaction, std::int32_t style);
    // Every selected text block whose style differs takes `style`, with undo; true when any changed.
    bool ApplyTextStyleToSelection(COperationTransaction& transaction, std::int32_t style);
    // Every text block of the score in `style` takes the default style 0, with undo; true when any changed.
    bool ResetTextStyle(COperationTransaction& transaction, std::int32_t style);
    // Every staff drops the clefs that repeat the clef in force and chains its clefs again.
    void RemoveUselessClefs(COperationTransaction& transaction);

private:
    void LoadInstrumentTemplates();
    // The steps common to every new score: title, composer, the part of an own set-up, tempo, layout; a score
    // read from a template file takes the dialog's page formats instead.
    void FinishNewScore(const CNewScoreRecord& record, bool ownSetup);

    CModelDocument* m_document = nullptr;  // not owned: the owner
    std::atomic<std::uint32_t> m_ownIdCounter{0};
    std::array<std::int32_t, kPortCount> m_portLeft{};
    std::array<std::int32_t, kPortCount> m_portRight{};
    CPart* m_currentPart = nullptr;  // not owned: one of m_parts
    std::uint32_t m_currentPartId = 0;
    // Declared before the parts, so that the parts' pages and notation objects release their records first.
    std::unique_ptr<CScoreRecordPools> m_recordPools;
    std::vector<std::unique_ptr<CPart>> m_parts;
    std::vector<CScorePage*> m_allPages;  // not owned: the parts own their pages
    CPageLayout m_pageLayout;
    std::uint32_t m_changeCounter = 1;
    std::int32_t m_layoutMode = kVertical;
    int m_tempoBeat = 4;
    int m_tempoDots = 0;
    int m_tempoRate = 120;
    std::string m_title;
    std::string m_composer;
    bool m_flag = false;
    std::int32_t m_startingNumber = 1;
    bool m_playAllAsWritten = false;
    CInstrumentTemplateTable m_instrumentTemplates;
    CETextStyleMgr m_textStyles;
    CDrumPatternList m_drumPatterns;
    CPart* m_drumPart = nullptr;  // not owned: one of m_parts
    CDrumSet m_drumSet;
};
