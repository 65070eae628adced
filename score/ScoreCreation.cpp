// Scores made new from the new-score dialog's records, a part inserted from them, page formats given to every
// part, and the finishing pass over a score assembled from recognised pages.

#include <algorithm>

#include "core/DataFiles.h"
#include "notation/TimeSignatureChunk.h"
#include "score/NewScoreRecord.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/EnfStream.h"
#include "score/ModelDocument.h"
#include "core/Progress.h"
#include "undo/OperationTransaction.h"
#include "undo/PartOperations.h"

namespace {
// Builds a score from the settings in a new-score record, either by loading a template file or by
// inserting one part set up from the record. Both ways meet in FinishNewScore, which sets the
// titles and tempo, numbers the parts and paginates. Edits that need a transaction run inside
// WithoutUndo during building, while the same part insertion can also run in a transaction its
// caller supplies. The recognition pass uses the same wrapper, after the parts are set up and
// paginated.
constexpr std::int32_t kInsertPartStep = 44121;
constexpr const char* kTemplateFolder = "Templates";

// Applies `work` inside a transaction of the score's document that records nothing (a new score's own building
// steps are not for the user to undo).
template <class Work>
void WithoutUndo(CScore& score, Work work)
{
    // The transaction gets the score's own id counter, so objects made while building are numbered
    // in the same sequence as the rest of the score.
    COperationTransaction transaction(score.GetDocument(), nullptr, &score.GetIdCounter());
    // This pair stays open around the work, so a Begin and End made inside it, as in
    // InsertPartFromTemplateWithUndo, are nested.
    transaction.Begin(0);
    work(transaction);
    transaction.End();
}
}  // namespace

// Returns false when the choice is out of range or the template cannot be read or loaded; the
// document is already set by then. The record is changed only for the custom choice, which fills
// in its system and the header's two tables.
bool CScore::BuildNewScore(CModelDocument* document, CNewScoreRecord& record)
{
    SetDocument(document);
    const bool custom = record.choice == CNewScoreRecord::kCustomChoice;
    if (!custom) {
        if (record.choice < 0 || record.choice >= record.templates.GetCount())
            return false;
        const std::string& name = record.templates.GetTemplate(record.choice).name;
        CEnfReader reader(datafiles::ProgramFolderPath(std::string(kTemplateFolder) + "/" + name), document);
        if (!reader.ReadFile() || !LoadEnf(document, reader))
            return false;
    }
    LoadInstrumentTemplates();
    if (custom) {
        // The dialog's own set-up takes the staves of the template of its staff count: one staff is a solo
        // part, two a piano.
        int source = record.choice;
        if (record.system.staffCount == 1)
            source = 0;
        else if (record.system.staffCount == 2)
            source = 1;
        // Must precede the table loop below, which reads the staves. With a staff count other than
        // 1 or 2, the custom choice value itself is passed as the source.
        record.system.CopyFromTemplate(record.templates, source, record.pageLayout.paperType);
        ResetPairTable(record.header);
        // Staves beyond the table size get no entry: 70 staves fill 64 entries, while 3 staves
        // fill entries 0 to 2 and leave the others at 1 and 0 from the reset.
        const std::size_t entries = std::min<std::size_t>(record.system.staffCount, CScoreHeader::kTableSize);
        for (std::size_t i = 0; i < entries; ++i) {
            record.header.m_firstTable[i] = record.system.staves[i].parameterA;
            record.header.m_secondTable[i] = record.system.staves[i].parameterB;
        }
    }
    FinishNewScore(record, custom);
    return true;
}

// Copies no template staves and fills no header tables, as BuildNewScore does for the custom
// choice, so the record must arrive with its system and header complete.
void CScore::BuildFromSetup(CModelDocument* document, const CNewScoreRecord& record)
{
    SetDocument(document);
    LoadInstrumentTemplates();
    FinishNewScore(record, true);
}

void CScore::LoadInstrumentTemplates()
{
    // The factory file is read only if the user's file does not load.
    if (!m_instrumentTemplates.LoadUserFile())
        m_instrumentTemplates.LoadFactoryFile();
}

void CScore::FinishNewScore(const CNewScoreRecord& record, bool ownSetup)
{
    m_title = record.header.m_title;
    m_composer = record.header.m_composer;
    if (ownSetup) {
        WithoutUndo(*this, [&](COperationTransaction& transaction) {
            InsertPartFromTemplateWithUndo(transaction, GetPartCount(), record.system, record.pageTemplates, record.header,
                                           record.pageLayout);
        });
    }
    SetDefaultTempo(record.header.m_tempoBeat, record.header.m_tempoDots, record.header.m_tempoRate);
    RenumberParts();
    Repaginate();
    BumpChangeCounter();
    // A part inserted above already received the page templates through its settings. Parts loaded
    // from a template file still have the file's formats, so they are given the record's here and
    // paginated again.
    if (!ownSetup) {
        WithoutUndo(*this, [&](COperationTransaction& transaction) {
            ApplyPageTemplates(transaction, record.pageTemplates, true, nullptr);
        });
        Repaginate();
        BumpChangeCounter();
    }
}

CPart* CScore::InsertPartFromTemplateWithUndo(COperationTransaction& transaction, int index, const CSystemSetup& system,
                                              const CPageTemplates& pageTemplates, const CScoreHeader& header,
                                              const CPageLayout& pageLayout)
{
    // The page layout of the dialog reaches the part through its page templates, which carry the paper.
    (void)pageLayout;
    // The ids are drawn before the operation is built, because the operation carries them and the
    // new part is then found by its id.
    const std::uint32_t id = transaction.NewObjectId();
    const CPartSkeletonIds ids = CPartSkeletonIds::Take(transaction);
    transaction.Begin(kInsertPartStep);
    // The index is clamped to the valid places: with 3 parts, 9 becomes 3 (the end) and -1 becomes
    // 0.
    transaction.Add(std::make_unique<COpPartIns>(this, std::clamp(index, 0, GetPartCount()), id, ids));
    CPart* part = FindPartById(id);
    if (part)
        part->SetUpFromNewScoreSettings(transaction, MakeNewScoreSettings(system, header, pageTemplates));
    transaction.End();
    Repaginate();
    BumpChangeCounter();
    return part;
}

void CScore::ApplyPageTemplates(COperationTransaction& transaction, const CPageTemplates& source, bool keepWidths,
                                IProgress* progress)
{
    progress::PushStage(progress, GetPartCount());
    for (auto& part : m_parts) {
        // Starts from the part's own templates, so whatever is not overwritten below stays as the
        // part had it.
        CPageTemplates copy = part->GetPageTemplates();
        copy.SetMode(source.GetMode());
        copy.SetPaper(source.GetPaperType(), source.GetOrientation());
        for (int n = CPageTemplates::kCentre; n <= CPageTemplates::kRight; ++n)
            copy.SetAt(n, source.GetFixedLayout(n));
        part->SetPageTemplatesWithUndo(transaction, copy, keepWidths, progress);
        progress::Step(progress);
    }
    progress::PopStage(progress);
}

void CScore::FinishRecognisedScore()
{
    for (auto& part : m_parts)
        part->SetUpAfterRecognition();
    // Measures are updated and pages laid out before the transaction, whose steps then work on a
    // paginated score.
    UpdateAllSystems();
    Repaginate();
    BumpChangeCounter();
    WithoutUndo(*this, [&](COperationTransaction& transaction) {
        for (auto& part : m_parts)
            part->RecordLineEnds(transaction);
        RemoveUselessClefs(transaction);
        for (auto& part : m_parts) {
            if (CSystemManager* grid = part->GetSystemManager())
                grid->CopyFirstVisibleParamsWithUndo(transaction);
        }
        SetDefaultTempoForTwoFour(transaction);
    });
}

void CScore::UpdateAllSystems()
{
    for (auto& part : m_parts) {
        CSystemManager* grid = part->GetSystemManager();
        // The grid test in the loop condition skips a part without a system manager.
        for (int k = 0; grid && k < grid->GetSystemCount(); ++k)
            grid->GetSystem(k)->UpdateMeasures();
    }
}
