/*
 * Undoable edits of settings that belong to the score as a whole. Their path stays empty, so the
 * score pointer is the entire address and EnsureResolved, where it is called, only confirms that
 * pointer. Constructors copy the present value before anything changes, Execute writes the new
 * one, and the inverse writes the old one back. Tempo and drum track changes are also passed on to
 * the MIDI side, after the score has been updated.
 */
#include "undo/ScoreOperations.h"

#include "midi/ScoreMidiSync.h"
#include "score/Part.h"
#include "score/Score.h"

COpScoreDefaultTempo::COpScoreDefaultTempo(CScore* score, int beat, int dots, int rate)
    : m_new{beat, dots, rate}
{
    SetScore(score);
    // Fills the three old values in the same order as m_new: beat, dots, rate.
    score->GetDefaultTempo(m_old[0], m_old[1], m_old[2]);
}

bool COpScoreDefaultTempo::Execute()
{
    auto* score = dynamic_cast<CScore*>(GetScore());
    if (!EnsureResolved() || !score)
        return false;
    score->SetDefaultTempo(m_new[0], m_new[1], m_new[2]);
    // Must follow SetDefaultTempo, since the call is given the score and not the new values.
    MidiSyncDefaultTempoChanged(*score);
    return true;
}

std::unique_ptr<COperation> COpScoreDefaultTempo::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpScoreDefaultTempo>(new COpScoreDefaultTempo());
    CopyAddressTo(*inverse);
    // Going from {4, 0, 120} to {4, 0, 90}, the inverse sets 120 again and holds 90 as its old
    // value.
    for (int i = 0; i < 3; ++i) {
        inverse->m_new[i] = m_old[i];
        inverse->m_old[i] = m_new[i];
    }
    return inverse;
}

// The old value is read with the same index that Execute writes, so the inverse must carry the
// index too.
COpScoreParam::COpScoreParam(CScore* score, int index, bool value)
    : m_index(index), m_new(value), m_old(score->GetParam(index))
{
    SetScore(score);
}

bool COpScoreParam::Execute()
{
    auto* score = dynamic_cast<CScore*>(GetScore());
    if (!EnsureResolved() || !score)
        return false;
    score->SetParam(m_index, m_new);
    return true;
}

std::unique_ptr<COperation> COpScoreParam::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpScoreParam>(new COpScoreParam());
    CopyAddressTo(*inverse);
    inverse->m_index = m_index;
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

// Both drum sets are held in full by the operation, so undo does not depend on the caller's
// object.
COpScoreDrumSet::COpScoreDrumSet(CScore* score, const CDrumSet& drumSet)
    : m_new(drumSet), m_old(score->GetDrumSet())
{
    SetScore(score);
}

bool COpScoreDrumSet::Execute()
{
    auto* score = dynamic_cast<CScore*>(GetScore());
    if (!EnsureResolved() || !score)
        return false;
    score->SetDrumSet(m_new);
    return true;
}

std::unique_ptr<COperation> COpScoreDrumSet::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpScoreDrumSet>(new COpScoreDrumSet());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

COpScoreDrumTrack::COpScoreDrumTrack(CScore* score, const CDrumPatternList* track, CPart* part)
    : m_old(score->GetDrumPatterns()),
      m_oldPart(score->GetDrumPart() ? score->GetDrumPart()->GetId() : kNoPart),
      m_newPart(part ? part->GetId() : kNoPart)
{
    // Without a track m_new stays empty, which Execute passes on as a null pointer to reset the
    // drum track. m_old is always a real list, so undo hands back the recorded patterns.
    if (track)
        m_new = *track;
    SetScore(score);
}

bool COpScoreDrumTrack::Execute()
{
    auto* score = dynamic_cast<CScore*>(GetScore());
    if (!score)
        return false;
    // kNoPart skips the look-up. A recorded part that is no longer in the score gives null as
    // well, and the track is then set without a part.
    score->SetDrumTrack(m_new ? &*m_new : nullptr, m_newPart == kNoPart ? nullptr : score->FindPartById(m_newPart));
    MidiSyncDrumTrackChanged(*score);
    return true;
}

std::unique_ptr<COperation> COpScoreDrumTrack::CreateInverse() const
{
    auto* score = dynamic_cast<CScore*>(GetScore());
    if (!score) {
        // Without a score the inverse keeps the recorded values; its execution fails like this one's.
        auto inverse = std::unique_ptr<COpScoreDrumTrack>(new COpScoreDrumTrack());
        inverse->m_new = m_old;
        inverse->m_newPart = m_oldPart;
        return inverse;
    }
    CPart* part = m_oldPart == kNoPart ? nullptr : score->FindPartById(m_oldPart);
    // The public constructor reads its old patterns and part from the score as it is now. The
    // inverse's own old state is therefore whatever the score holds when CreateInverse is called,
    // not a copy of m_new.
    return std::make_unique<COpScoreDrumTrack>(score, &m_old, part);
}

COpScoreTextStylesChange::COpScoreTextStylesChange(CScore* score, const CETextStyleMgr& styles)
    : m_old(score->GetTextStyles()), m_new(styles)
{
    SetScore(score);
}

bool COpScoreTextStylesChange::Execute()
{
    auto* score = dynamic_cast<CScore*>(GetScore());
    if (!score)
        return false;
    // GetTextStyles returns a reference, so this assignment replaces the score's whole table in
    // place.
    score->GetTextStyles() = m_new;
    return true;
}

std::unique_ptr<COperation> COpScoreTextStylesChange::CreateInverse() const
{
    // With a score, the new operation takes its old styles from the live table at this moment;
    // without one, the recorded tables are simply exchanged.
    if (auto* score = dynamic_cast<CScore*>(GetScore()))
        return std::make_unique<COpScoreTextStylesChange>(score, m_old);
    auto inverse = std::unique_ptr<COpScoreTextStylesChange>(new COpScoreTextStylesChange());
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

// Title and composer travel together, so one undo step restores both. A caller changing just one
// must pass the present text for the other.
COpScoreTitleComposer::COpScoreTitleComposer(CScore* score, std::string title, std::string composer)
    : m_newTitle(std::move(title)), m_oldTitle(score->GetTitle()), m_newComposer(std::move(composer)),
      m_oldComposer(score->GetComposer())
{
    SetScore(score);
}

bool COpScoreTitleComposer::Execute()
{
    auto* score = dynamic_cast<CScore*>(GetScore());
    if (!score)
        return false;
    score->SetTitle(m_newTitle);
    score->SetComposer(m_newComposer);
    return true;
}

std::unique_ptr<COperation> COpScoreTitleComposer::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpScoreTitleComposer>(new COpScoreTitleComposer());
    // Copies a null score as it is, so no separate branch is needed here as in the inverses that
    // use the public constructor.
    CopyAddressTo(*inverse);
    inverse->m_newTitle = m_oldTitle;
    inverse->m_oldTitle = m_newTitle;
    inverse->m_newComposer = m_oldComposer;
    inverse->m_oldComposer = m_newComposer;
    return inverse;
}

COpScoreVoicesChange::COpScoreVoicesChange(CScore* score, const CInstrumentTemplateTable& table)
    : m_old(score->GetInstrumentTemplates()), m_new(table)
{
    SetScore(score);
}

bool COpScoreVoicesChange::Execute()
{
    auto* score = dynamic_cast<CScore*>(GetScore());
    if (!score)
        return false;
    // The table is replaced as a whole; single templates are not compared or merged.
    score->SetInstrumentTemplates(m_new);
    return true;
}

std::unique_ptr<COperation> COpScoreVoicesChange::CreateInverse() const
{
    // As with the text styles, the live table becomes the inverse's old value when there is a
    // score.
    if (auto* score = dynamic_cast<CScore*>(GetScore()))
        return std::make_unique<COpScoreVoicesChange>(score, m_old);
    auto inverse = std::unique_ptr<COpScoreVoicesChange>(new COpScoreVoicesChange());
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}
