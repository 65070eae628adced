/*
 * Runs the two-value dialog for six kinds of clicked notation and carries out its result.
 * EditWithTwoValueDialog picks the edit function by tag and checks the chunk's class; that
 * function fills a CDynaChunkPropValues from the object and the settings, passes the dialog to
 * `run`, and returns true even after a cancel, because the press was dealt with. After OK the
 * settings are written first, then the score or the single object is changed through the editor's
 * transaction, and the part is laid out again last. The kinds with a start and an end share
 * FillPair and StorePair.
 */
#include "dialogs/properties/DynaChunkPropUses.h"

#include <cstdlib>

#include <QApplication>

#include "core/SettingsOwners.h"
#include "core/TypeTags.h"
#include "dialogs/properties/DynaChunkPropDlg.h"
#include "editor/ScoreEditor.h"
#include "editor/StepScope.h"
#include "notation/AccelerandoChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/DynamicsChunkData.h"
#include "notation/SlurChunkData.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "platform/Strings.h"
#include "render/LayoutRect.h"
#include "notation/LongChunk.h"
#include "score/Score.h"

namespace {

constexpr std::int32_t kDynamicSymbolStep = 44109;
constexpr std::int32_t kTempoStep = 44111;
constexpr std::int32_t kATempoSetting = 1067;  // "a tempo" (type 9); types 1 to 8 at 1052 + type
constexpr unsigned kBackToDefaultText = 63508;
constexpr std::int32_t kSlurSetting = 1027;
// The slur setting packs two things into one number: the percentage in the low seven bits and this
// "None" flag above them. 25 percent with "None" on is 128 + 25 = 153.
constexpr std::uint8_t kNoneBit = 0x80;
constexpr std::int32_t kFirstDynamicSetting = 1031;
constexpr std::int32_t kDynamicTypes = 16;
constexpr std::int32_t kOtherDynamicVelocity = 85;
// Indexed by the mark's type, in step with the settings that begin at kFirstDynamicSetting: type 4
// has factory velocity 55 and setting 1035.
constexpr std::int32_t kDynamicFactory[kDynamicTypes] = {0, 0, 0, 45, 55, 65, 75, 85, 95, 105, 115, 110, 110, 35, 125, 80};

IPropertiesOwner& Settings()
{
    return AppProperties();
}

// The pair of settings that holds the start and end of a kind, and their factory values, in start/end order.
struct TPair {
    std::int32_t startSetting;
    std::int32_t endSetting;
    std::int32_t startFactory;
    std::int32_t endFactory;
};

// Fills the values of a two-slider kind from its pair and its object's values.
void FillPair(CDynaChunkPropValues& values, const TPair& pair, std::int32_t start, std::int32_t end, bool rising)
{
    values.default1 = Settings().GetSettingInt(pair.startSetting);
    values.default2 = Settings().GetSettingInt(pair.endSetting);
    values.factory1 = pair.startFactory;
    values.factory2 = pair.endFactory;
    // One of the two order flags is set for a pair, and equal values satisfy both. A rising pair
    // of 60 and 80 whose start is moved to 90 becomes 90 and 90.
    values.endNotBelowStart = rising;
    values.endNotAboveStart = !rising;
    values.value1 = start;
    values.value2 = end;
}

// OK of a two-slider kind: factory values, then the dialog's values, into the pair's settings.
void StorePair(const CDynaChunkPropValues& values, const TPair& pair)
{
    // The order matters when both are set: the factory values go in first and the dialog's values
    // then replace them, so "future files" wins over "Reset Defaults".
    if (values.resetPressed) {
        Settings().SetSettingInt(pair.startSetting, pair.startFactory);
        Settings().SetSettingInt(pair.endSetting, pair.endFactory);
    }
    if (values.future) {
        Settings().SetSettingInt(pair.startSetting, values.value1);
        Settings().SetSettingInt(pair.endSetting, values.value2);
    }
}

// Hairpins and crescendo lines: velocities 10 to 127; a decrescendo reads and stores its pair the other way round.
bool EditDynamicsLine(CScoreEditor& editor, CDynamicsChunkData& line, bool hairpin,
                      const std::function<bool(QDialog&)>& run)
{
    const bool decrescendo = line.GetKind() == CDynamicsChunkData::kDecrescendo;
    const std::int32_t soft = hairpin ? 1025 : 1028;
    const std::int32_t loud = soft + 1;
    // Both directions share the same two settings. A decrescendo hairpin from 100 to 40 stored for
    // future files puts 100 into 1026 and 40 into 1025, and the next crescendo hairpin then gets
    // 40 to 100 as its defaults.
    const TPair pair = decrescendo ? TPair{loud, soft, 105, 50} : TPair{soft, loud, 50, 105};
    CDynaChunkPropValues values;
    values.title = hairpin ? "Hairpin Properties" : decrescendo ? "Decrescendo Properties" : "Crescendo Properties";
    values.applyToAllText = hairpin ? "Apply this velocity range to all Hairpins?"
                            : decrescendo ? "Apply this velocity range to all decrescendos?"
                                          : "Apply this velocity range to all crescendos?";
    values.caption1 = "Start:";
    values.caption2 = "Ending:";
    values.minimum = 10;
    values.maximum = 127;
    FillPair(values, pair, line.GetBeginVelocity(), line.GetEndVelocity(), !decrescendo);
    CDynaChunkPropDlg dialog(values, QApplication::activeWindow());
    // A cancel leaves before any setting or object is touched, although the dialog may already
    // have changed the local values.
    if (!run(dialog))
        return true;
    StorePair(values, pair);
    CScore* score = editor.GetScore();
    // Without a score the change falls back to the clicked line, even with the switch on.
    if (values.applyToAll && score) {
        if (hairpin)
            score->SetHairpinVelocities(editor.Transaction(), values.value1, values.value2, line.GetKind());
        else
            score->SetCrescendoVelocities(editor.Transaction(), values.value1, values.value2, line.GetKind());
    } else {
        line.SetBeginEndVelocity(editor.Transaction(), values.value1, values.value2);
    }
    editor.RepaginateCurrentPart();
    return true;
}

bool EditSlur(CScoreEditor& editor, CSlurChunkData& slur, const std::function<bool(QDialog&)>& run)
{
    CDynaChunkPropValues values;
    values.title = "Slur Properties";
    values.applyToAllText = "Apply extended duration (legato) to all slurs?";
    values.caption2 = "Extend duration:\n (in %)";
    // A slur has one number, which lives in value 2. Neither order flag is set, so moving slider 2
    // leaves the unused value 1 alone.
    values.hideSlider1 = true;
    values.noneHidden = false;
    values.minimum = 10;
    values.maximum = 50;
    const std::int32_t stored = Settings().GetSettingInt(kSlurSetting);
    // Unpacks the setting: 153 gives 25 percent with "None" on, and 25 gives the same percentage
    // with it off.
    values.default2 = stored & 0x7F;
    values.defaultNone = (stored & kNoneBit) != 0;
    values.factory2 = 25;
    values.factoryNone = false;
    values.value2 = slur.GetExtendDuration();
    values.none = slur.IsExtendOff();
    values.applyToAll = true;
    CDynaChunkPropDlg dialog(values, QApplication::activeWindow());
    if (!run(dialog))
        return true;
    // A moved slider gives 10 to 50, but an untouched value 2 is still what the slur returned, so
    // the sign is dropped before the number is packed or passed on.
    const std::int32_t percentage = std::abs(values.value2);
    // The factory percentage is stored bare, which matches factoryNone being false. When "future"
    // is also on, the next write replaces it.
    if (values.resetPressed)
        Settings().SetSettingInt(kSlurSetting, values.factory2);
    // "None" keeps its percentage: 30 with "None" on is stored as 158, so the number is still
    // there when the switch is turned off later.
    if (values.future)
        Settings().SetSettingInt(kSlurSetting, percentage | (values.none ? kNoneBit : 0));
    // The last argument says whether the extension is on, hence the negated "None".
    if (values.applyToAll && editor.GetScore())
        editor.GetScore()->SetSlurExtension(editor.Transaction(), percentage, !values.none);
    else
        slur.SetExtendDuration(editor.Transaction(), percentage, !values.none);
    editor.RepaginateCurrentPart();
    return true;
}

// Accelerando (kind 3), descelerando (4) and ritenuto (9) lines: tempo percentages.
bool EditTempoLine(CScoreEditor& editor, CAccelerandoChunkData& line, const std::function<bool(QDialog&)>& run)
{
    const std::int32_t kind = line.GetKind();
    const bool accelerando = kind == 3;
    CDynaChunkPropValues values;
    values.title = accelerando ? "Accelerando Properties" : kind == 4 ? "Descelerando Properties" : "Ritenuto Properties";
    values.applyToAllText = "Apply this tempo range to all tempo markings of this type? ";
    values.caption1 = "Start (in %):";
    values.caption2 = "Ending (in %):";
    // The ranges meet at 100, the factory start of the three kinds: an accelerando runs from there
    // up to 400, the others down to 15.
    values.minimum = accelerando ? 100 : 15;
    values.maximum = accelerando ? 400 : 100;
    const TPair pair = accelerando ? TPair{1047, 1048, 100, 150} : kind == 4 ? TPair{1049, 1050, 100, 35}
                                                                             : TPair{1051, 1052, 100, 35};
    // Only an accelerando rises. For the others the end may not exceed the start, so with a start
    // of 80 an end moved to 90 lifts the start to 90 as well.
    FillPair(values, pair, line.GetBeginValue(), line.GetEndValue(), accelerando);
    CDynaChunkPropDlg dialog(values, QApplication::activeWindow());
    if (!run(dialog))
        return true;
    StorePair(values, pair);
    if (values.applyToAll && editor.GetScore())
        editor.GetScore()->SetTempoRange(editor.Transaction(), values.value1, values.value2, kind);
    else
        line.SetBeginEndValues(editor.Transaction(), values.value1, values.value2);
    editor.RepaginateCurrentPart();
    return true;
}

bool EditDynamicMark(CScoreEditor& editor, CDynaSymbolChunk& mark, const std::function<bool(QDialog&)>& run)
{
    const std::int32_t type = mark.GetKind();
    // A type outside 0 to 15 has no setting and no table entry. This flag guards both lookups and
    // the later store; such a mark uses 85 as default and factory velocity.
    const bool known = type >= 0 && type < kDynamicTypes;
    CDynaChunkPropValues values;
    values.title = "Dynamic Marking Properties";
    values.applyToAllText = "Apply this volume to all dynamic markings of this type?";
    values.caption2 = "Volume";
    values.hideSlider1 = true;
    values.showName = true;
    values.minimum = 10;
    values.maximum = 127;
    values.default2 = known ? Settings().GetSettingInt(kFirstDynamicSetting + type) : kOtherDynamicVelocity;
    values.factory2 = known ? kDynamicFactory[type] : kOtherDynamicVelocity;
    values.value2 = mark.GetVelocity();
    values.applyToAll = true;
    // Kept to tell after OK whether the name changed. Finish trims the dialog's copy, so a text
    // with blanks at its ends counts as changed even if nobody edited it.
    const std::string shownName = mark.GetText();
    values.uncommonName = shownName;
    CDynaChunkPropDlg dialog(values, QApplication::activeWindow());
    if (!run(dialog))
        return true;
    COperationTransaction& transaction = editor.Transaction();
    {
        // The scope puts the name and the velocity under one step; it closes before the part is
        // laid out again.
        CStepScope step(transaction, kDynamicSymbolStep);
        if (values.uncommonName != shownName)
            mark.SetUncommonNameWithUndo(transaction, values.uncommonName);
        // One write covers both switches, with the same precedence as StorePair: the shown value
        // when "future" is on, otherwise the factory value.
        if (known && (values.future || values.resetPressed))
            Settings().SetSettingInt(kFirstDynamicSetting + type, values.future ? values.value2 : values.factory2);
        if (values.applyToAll && editor.GetScore())
            editor.GetScore()->SetDynamicsVolume(transaction, values.value2, type);
        else if (mark.GetVelocity() != values.value2)
            mark.SetVolumeWithUndo(transaction, values.value2);
    }
    editor.RepaginateCurrentPart();
    return true;
}

// The score's default tempo in quarter notes per minute.
std::int32_t DefaultQuarterTempo(const CScore* score)
{
    // These values stand when there is no score.
    int beat = 4, dots = 0, rate = 120;
    if (score)
        score->GetDefaultTempo(beat, dots, rate);
    // The product is formed in 64 bits so that it cannot overflow before the division. A rate of
    // 80 with a beat length of 24576 gives 120; the division drops any fraction.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(rate) * TempoBeatLength(beat, dots) / 16384);
}

// The setting that keeps the default tempo of a tempo-word type (1 to 9), or 0 for other types.
std::int32_t TempoWordSetting(std::int32_t type)
{
    if (type == 9)
        return kATempoSetting;
    // Type 1 maps to 1053 and type 8 to 1060. A result of 0 means that there is nothing to read or
    // store, which EditTempoWord checks before using it.
    return type >= 1 && type <= 8 ? 1052 + type : 0;
}

// Tempo words: the tempo in quarters per minute, or (the check "Back to default") the score's default tempo,
// stored as 0.
bool EditTempoWord(CScoreEditor& editor, CTempoSymbolChunk& word, const std::function<bool(QDialog&)>& run)
{
    const std::int32_t type = word.GetKind();
    const std::int32_t setting = TempoWordSetting(type);
    const std::int32_t scoreTempo = DefaultQuarterTempo(editor.GetScore());
    CDynaChunkPropValues values;
    values.title = "Tempo Marking Properties";
    values.applyToAllText = "Apply this tempo setting to all tempo markings of this type? ";
    values.caption2 = "Tempo:";
    values.hideSlider1 = true;
    values.showName = true;
    values.noneHidden = false;
    values.noneText = platform::LoadString(kBackToDefaultText);
    values.minimum = 20;
    values.maximum = 400;
    values.applyToAll = true;
    // A stored tempo of 0 means "follow the score". It lies below the slider's minimum of 20, so
    // the score's own tempo is shown in its place with the switch on.
    values.none = word.GetTempoValue() == 0;
    values.value2 = values.none ? scoreTempo : word.GetTempoValue();
    // The settings use the same zero convention as the word itself; types without a setting start
    // from 120.
    const std::int32_t stored = setting != 0 ? Settings().GetSettingInt(setting) : 120;
    values.defaultNone = stored == 0;
    values.default2 = stored == 0 ? scoreTempo : stored;
    // Types 1 to 8 rise in steps of 30, so type 4 gives 120 and type 8 gives 240. Type 9 gets 0,
    // which again stands for the score's default tempo.
    const std::int32_t factory = type == 9 ? 0 : type >= 1 && type <= 8 ? type * 30 : 120;
    values.factoryNone = factory == 0;
    values.factory2 = factory == 0 ? scoreTempo : factory;
    const std::string shownName = word.GetText();
    values.uncommonName = shownName;
    CDynaChunkPropDlg dialog(values, QApplication::activeWindow());
    if (!run(dialog))
        return true;
    // The switch overrules the slider, which may still show a tempo while "None" is on.
    const std::int32_t tempo = values.none ? 0 : values.value2;
    COperationTransaction& transaction = editor.Transaction();
    {
        CStepScope step(transaction, kTempoStep);
        if (values.uncommonName != shownName)
            word.SetUncommonNameWithUndo(transaction, values.uncommonName);
        // Uses the local factory number and not values.factory2: for type 9 the latter is the
        // score's tempo made fit to show, while the setting has to receive 0.
        if (setting != 0 && (values.future || values.resetPressed))
            Settings().SetSettingInt(setting, values.future ? tempo : factory);
        if (values.applyToAll && editor.GetScore())
            editor.GetScore()->SetTempoMarks(transaction, tempo, type);
        else if (word.GetTempoValue() != tempo)
            word.SetTempoWithUndo(transaction, tempo);
    }
    editor.RepaginateCurrentPart();
    return true;
}

}  // namespace

bool EditWithTwoValueDialog(CScoreEditor& editor, std::uint32_t tag, CLayoutRect& hot,
                            const std::function<bool(QDialog&)>& run)
{
    if (tag == MakeTag("dyns")) {
        auto* mark = dynamic_cast<CDynaSymbolChunk*>(hot.chunk);
        return mark && EditDynamicMark(editor, *mark, run);
    }
    if (tag == MakeTag("temp")) {
        auto* word = dynamic_cast<CTempoSymbolChunk*>(hot.chunk);
        return word && EditTempoWord(editor, *word, run);
    }
    // The remaining kinds are lines. The clicked chunk is a piece of such a line, and the values
    // belong to the data behind it, so the edit is made on the data.
    auto* piece = dynamic_cast<CLongChunk*>(hot.chunk);
    CLongChunkData* data = piece ? piece->GetData() : nullptr;
    if (!data)
        return false;
    // Both tags share one data class; the tag decides which texts and settings are used, and the
    // data's kind decides the direction.
    if (tag == MakeTag("dyn~") || tag == MakeTag("cre~")) {
        auto* line = dynamic_cast<CDynamicsChunkData*>(data);
        return line && EditDynamicsLine(editor, *line, tag == MakeTag("dyn~"), run);
    }
    if (tag == MakeTag("slu~")) {
        auto* slur = dynamic_cast<CSlurChunkData*>(data);
        return slur && EditSlur(editor, *slur, run);
    }
    if (tag == MakeTag("acc~")) {
        auto* line = dynamic_cast<CAccelerandoChunkData*>(data);
        return line && EditTempoLine(editor, *line, run);
    }
    return false;
}
