#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/drums/DrumPatternList.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "core/textstyles/TextStyles.h"
#include "score/DrumSet.h"
#include "undo/ScoreAtomOperation.h"

class CPart;
class CScore;

// Sets the default tempo of the score (beat note, dots, beats per minute).
class COpScoreDefaultTempo : public CScoreAtomOperation {
public:
    COpScoreDefaultTempo(CScore* score, int beat, int dots, int rate);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpScoreDefaultTempo() = default;
    int m_new[3] = {};
    int m_old[3] = {};
};

// Sets one parameter of the score (CScore::SetParam).
class COpScoreParam : public CScoreAtomOperation {
public:
    COpScoreParam(CScore* score, int index, bool value);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpScoreParam() = default;
    int m_index = 0;
    bool m_new = false;
    bool m_old = false;
};

// Replaces the score's drum set.
class COpScoreDrumSet : public CScoreAtomOperation {
public:
    COpScoreDrumSet(CScore* score, const CDrumSet& drumSet);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpScoreDrumSet() = default;
    CDrumSet m_new;
    CDrumSet m_old;
};

// Replaces the score's automatic drum track and the part that plays it. Parts are kept by id (kNoPart for none)
// and found again on every execution.
class COpScoreDrumTrack : public CScoreAtomOperation {
public:
    static constexpr std::uint32_t kNoPart = 0xFFFFFFFF;

    // `track` null resets the score's drum track; `part` null: no drum part.
    COpScoreDrumTrack(CScore* score, const CDrumPatternList* track, CPart* part);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpScoreDrumTrack() = default;
    CDrumPatternList m_old;
    std::optional<CDrumPatternList> m_new;
    std::uint32_t m_oldPart = kNoPart;
    std::uint32_t m_newPart = kNoPart;
};

// Replaces the score's text-style table.
class COpScoreTextStylesChange : public CScoreAtomOperation {
public:
    COpScoreTextStylesChange(CScore* score, const CETextStyleMgr& styles);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpScoreTextStylesChange() = default;
    CETextStyleMgr m_old;
    CETextStyleMgr m_new;
};

// Sets the score's title and composer.
class COpScoreTitleComposer : public CScoreAtomOperation {
public:
    COpScoreTitleComposer(CScore* score, std::string title, std::string composer);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpScoreTitleComposer() = default;
    std::string m_newTitle;
    std::string m_oldTitle;
    std::string m_newComposer;
    std::string m_oldComposer;
};

// Replaces the score's instrument-template table (its "voices").
class COpScoreVoicesChange : public CScoreAtomOperation {
public:
    COpScoreVoicesChange(CScore* score, const CInstrumentTemplateTable& table);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpScoreVoicesChange() : m_old(CInstrumentTemplateTable::Empty()), m_new(CInstrumentTemplateTable::Empty()) {}
    CInstrumentTemplateTable m_old;
    CInstrumentTemplateTable m_new;
};
