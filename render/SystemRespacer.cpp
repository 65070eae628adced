#include "render/SystemRespacer.h"

#include "render/PageSystem.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/Progress.h"
#include "core/PropertiesOwner.h"

CSystemRespacer::CSystemRespacer(IProgress* progress, CPart* part)
    : m_progress(progress), m_part(part), m_systems(part ? part->GetSystemManager() : nullptr)
{
}

void CSystemRespacer::Record()
{
    m_table.clear();
    if (!m_part)
        return;
    m_part->LayoutSystems();
    const CPageSystemList& rows = m_part->GetPageSystems();
    for (int n = 0; n < rows.GetCount(); ++n) {
        const CPageSystem* row = rows.GetAt(n);
        if (!row)
            continue;
        CRespaceEntry entry;
        entry.contentWidth = row->GetContentWidth();
        for (const CRowColumn& column : row->GetColumns())
            entry.widths.push_back(column.system->GetLaidOutWidth());
        m_table.push_back(std::move(entry));
    }
}

bool CSystemRespacer::Apply(COperationTransaction& transaction)
{
    if (!m_part || !m_systems || m_table.empty())
        return false;
    progress::PushStage(m_progress, static_cast<int>(m_table.size()));
    int first = 0;
    // Each row is scaled against a layout that already holds the earlier rows' new widths. A row whose content
    // width is unchanged only takes the widths it is laid out with: the same columns still fill it exactly, so
    // the layout stays good for the rows after it and is made again only after a row was really scaled.
    bool stale = true;
    for (const CRespaceEntry& entry : m_table) {
        if (stale)
            m_part->LayoutSystems();
        stale = false;
        const CSystem* system = m_systems->GetSystem(first);
        const CPageSystem* row = system ? m_part->GetPageSystems().FindBySystem(system) : nullptr;
        // A row recorded without content width has no ratio to keep: its widths stay as they are.
        if (row && entry.contentWidth > 0) {
            const double ratio = static_cast<double>(row->GetContentWidth()) / entry.contentWidth;
            stale = row->GetContentWidth() != entry.contentWidth;
            for (std::size_t k = 0; k < entry.widths.size(); ++k) {
                CSystem* column = m_systems->GetSystem(first + static_cast<int>(k));
                if (column)
                    column->ResizeWithUndo(transaction, static_cast<std::int32_t>(entry.widths[k] * ratio));
            }
        }
        progress::Step(m_progress, 1);
        first += static_cast<int>(entry.widths.size());
    }
    progress::PopStage(m_progress);
    return m_progress && m_progress->IsCancelRequested();
}

bool CSystemRespacer::KeepsWidths(const CPart* part)
{
    // The option is on in a new document, and for a score without document settings.
    const CScore* score = part ? part->GetScore() : nullptr;
    const IPropertiesOwner* settings = score ? score->GetDocumentSettings() : nullptr;
    return !settings || !settings->GetOptionSet() || settings->GetOptionBool(kKeepWidthsOption);
}

void CSystemRespacer::SetRowIndentWithUndo(COperationTransaction& transaction, IProgress* progress, CSystem* first,
                                           bool right, std::int32_t value)
{
    CPart* part = first ? first->GetPart() : nullptr;
    if (!part)
        return;
    const bool keep = KeepsWidths(part);
    CSystemRespacer respacer(progress, part);
    progress::PushStage(progress, 3);
    if (keep)
        respacer.Record();
    else
        part->LayoutSystems();
    progress::Step(progress, 1);
    if (CPageSystem* row = part->GetPageSystems().FindBySystem(first)) {
        if (right)
            row->SetRightIndentWithUndo(transaction, value);
        else
            row->SetLeftIndentWithUndo(transaction, value);
    }
    progress::Step(progress, 1);
    if (keep)
        respacer.Apply(transaction);
    progress::PopStage(progress);
}
