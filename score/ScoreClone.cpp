// In-memory copies of a score: a clone for another document and the copy of a selection. Both carry the parts
// through the ENF records (CPart::Clone), so a copy holds exactly what a saved file would.

#include "score/Part.h"
#include "score/Score.h"
#include "score/ModelDocument.h"

namespace {
// Whether nothing of `document` holds an object id yet, so that its counter may start again from 0: no
// document (the score counts its own ids), or one whose score has no part and whose undo stack is empty.
bool IsNewEmptyDocument(const CModelDocument* document)
{
    if (!document)
        return true;
    const CScore* score = document->GetScore();
    return (!score || score->GetPartCount() == 0) && document->GetUndoStack().GetUndoCount() == 0 &&
           document->GetUndoStack().GetRedoCount() == 0;
}
}  // namespace

std::unique_ptr<CScore> CScore::Clone(CModelDocument* document, const CPart* part) const
{
    const bool startCounter = IsNewEmptyDocument(document);
    auto score = std::make_unique<CScore>();
    score->SetDocument(document);
    // The copies of all parts are numbered from one counter, so every id stays unique in the new document.
    if (startCounter)
        score->GetIdCounter().store(0);
    std::vector<const CPart*> sources;
    if (part) {
        sources.push_back(part);
    } else {
        for (const auto& each : m_parts)
            sources.push_back(each.get());
    }
    for (const CPart* source : sources) {
        std::unique_ptr<CPart> copy = source->Clone(*score);
        if (!copy)
            return nullptr;
        CPart* added = score->AddPart(std::move(copy));
        if (source == m_currentPart)
            score->m_currentPart = added;
    }
    score->m_textStyles = m_textStyles;
    score->m_instrumentTemplates = m_instrumentTemplates;
    score->m_drumSet = m_drumSet;
    score->m_drumPatterns = m_drumPatterns;
    score->m_tempoBeat = m_tempoBeat;
    score->m_tempoDots = m_tempoDots;
    score->m_tempoRate = m_tempoRate;
    score->m_title = m_title;
    score->m_composer = m_composer;
    score->m_flag = m_flag;
    for (auto& copied : score->m_parts)
        copied->Refresh();
    score->Repaginate();
    score->BumpChangeCounter();
    return score;
}

std::unique_ptr<CScore> CScore::CopySelection()
{
    auto copy = std::make_unique<CScore>();
    for (auto& part : m_parts) {
        if (!part->CopySelectionState())
            continue;
        std::unique_ptr<CPart> selected = part->Clone(*copy, 1);
        if (!selected)
            return nullptr;
        CPart* added = copy->AddPart(std::move(selected));
        if (part.get() == m_currentPart)
            copy->m_currentPart = added;
    }
    copy->m_textStyles = m_textStyles;
    copy->BumpChangeCounter();
    return copy;
}
