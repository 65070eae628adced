// The score view's editing commands: Cut, Copy, Paste, Paste Replace, Delete and Select All of the Edit menu, the
// "Special" commands on the selection (beams, stems, voices, articulations, automatic beaming and spacing), the
// switches of the View menu (active staff, error measures, play as written, part names, lyrics, automatic spacing
// and beaming), Hidden Symbols and the voice colours. The editor carries out each command; the view adds what is
// redrawn, repaginated and updated around it.

#include <QAction>
#include <QMenu>
#include <QPixmap>

#include "core/EnfStream.h"
#include "core/SettingsOwners.h"
#include "dialogs/properties/DialogPropertiesManager.h"
#include "editor/PaletteSet.h"
#include "editor/Parlivento4View.h"
#include "editor/ScoreEditor.h"
#include "platform/CheckedMessageBox.h"
#include "score/PasteContext.h"
#include "score/Score.h"
#include "shell/MainFrame.h"
#include "shell/Parlivento4Doc.h"

namespace {

// Carries out the editing and display-switch commands and reports their menu states. OnEditCommand
// picks the branch by command number, lets the editor, the palette modes, the document options or
// the application settings take the change, and repaginates where the branch asks for it. Branches
// that break share one ending, which validates the editor and updates all views of the document;
// those that return true have done their own redraw or need none. False means the command was not
// carried out here. OnUpdateEditCommand reads the same modes, options and settings back for the
// check marks.
enum : unsigned {
    kDeleteCommand = 57632,
    kCopyCommand = 57634,
    kCutCommand = 57635,
    kPasteCommand = 57637,
    kPasteReplaceCommand = 57639,
    kSelectAllCommand = 57642,
    kBeamNotesCommand = 32776,
    kFlipStemCommand = 32837,
    kSplitVoicesCommand = 32936,
    kAlignmentCommand = 32901,
    kSwapStemsCommand = 63502,
    kHalfBeamCommand = 63547,
    kDeleteArticulationsCommand = 32900,
    kDefaultVoicesCommand = 32892,
    kAutoBeamingApplyCommand = 63546,
    kAutoSpacingApplyCommand = 63545,
    kShowActiveStaffCommand = 32918,
    kErrorMeasuresCommand = 32960,
    kPlayAsWrittenCommand = 32770,
    kFirstPartNamesCommand = 63539,
    kLastPartNamesCommand = 63542,
    kLyricsShownCommand = 63543,
    kLyricsHiddenCommand = 63544,
    kAutoSpacingCommand = 63505,
    kAutoBeamingCommand = 63506,
    kBlackVoicesCommand = 115,
    kColourByPartCommand = 117,
    kVoiceVisibilityCommand = 33189,
    kVoiceColourCommand = 32839,
    kFirstVoiceCommand = 300,
    kLastVoiceCommand = 304,
    kHiddenSymbolsCommand = 33159,
    kDocumentPreferencesCommand = 35024,
};

// Options and settings the switches change.
constexpr std::int32_t kShowActiveStaffOption = 65;
constexpr std::int32_t kErrorMeasuresOption = 8252;
constexpr std::int32_t kPlayAsWrittenOption = 8321;
constexpr std::int32_t kPartNamesOption = 8240;
constexpr std::int32_t kLyricsOption = 8247;
constexpr std::int32_t kVoiceColourSetting = 160;
constexpr std::int32_t kHiddenSymbolsNotice = 1061;
// Voice colours of the user preferences, voices 1 to 4.
constexpr std::int32_t kFirstVoiceColour = 1554;
// The hidden-symbols notice: caption, text, check box, information icon.
constexpr unsigned kProgramTitle = 57344;
constexpr unsigned kHiddenSymbolsHint = 132;
constexpr unsigned kDoNotShowAgain = 30;
constexpr unsigned kInformationIcon = 0x40;

std::uint32_t ColourMode()
{
    // Only the two lowest bits of the setting hold the mode; the others belong to the same stored
    // word and must survive a change. Without a setting set the mode counts as 0.
    return AppProperties().GetSettingSet() ? AppProperties().GetSettingColor(kVoiceColourSetting) & 3u : 0u;
}

// Used for the enabled state alone: OnEditCommand itself tests for an editor, not for a selection.
bool NeedsSelection(unsigned id)
{
    switch (id) {
    case kCopyCommand:
    case kCutCommand:
    case kBeamNotesCommand:
    case kSplitVoicesCommand:
    case kAlignmentCommand:
    case kSwapStemsCommand:
    case kHalfBeamCommand:
    case kDeleteArticulationsCommand:
    case kDefaultVoicesCommand:
        return true;
    default:
        return false;
    }
}

// The working values of the document's preferences in their stream form, to tell whether a dialog changed them.
std::vector<std::uint8_t> PreferenceBytes(const CParlivento4Doc& document)
{
    // Writing the whole set to memory allows a plain byte comparison, with no list of options to
    // maintain. A document without an option set gives an empty vector.
    CEnfWriter writer;
    if (const CPropertySet* set = document.GetOptionSet())
        set->Write(writer);
    return std::vector<std::uint8_t>(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
}

} // namespace

void CParlivento4View::OnPreferencesApplied()
{
    CScore* score = GetScore();
    if (!m_document || !score)
        return;
    // The score takes the new preferences first, then the editor follows the score, and the views
    // are updated last so that they draw the finished state.
    score->RefreshAfterPreferences();
    if (m_editor)
        m_editor->SyncWithScore();
    m_document->OnActivate();
    UpdateAllViews(m_document, nullptr, kHintGeneral);
}

bool CParlivento4View::OnEditCommand(unsigned id)
{
    CScoreEditor* editor = m_editor.get();
    CScore* score = GetScore();
    CPaletteSet& palettes = Palettes();
    switch (id) {
    case kCopyCommand:
        if (!editor)
            return false;
        // Copying leaves the score as it is, so this branch redraws its own view and skips the
        // shared ending.
        editor->CopySelection();
        RefreshToolCursor(false);
        InvalidateAll();
        return true;
    case kCutCommand:
        if (!editor)
            return false;
        editor->CutSelection();
        break;
    case kPasteCommand:
    case kPasteReplaceCommand: {
        // While a text is typed, the clipboard's text is typed into it.
        if (editor && editor->IsTextEditOpen()) {
            editor->PasteTextIntoEditor();
            break;
        }
        // The paste itself happens at the next click; the options dialog is offered again.
        if (CPasteContext* context = CScoreEditor::GetPasteContext())
            context->SetShowOptionsDialog(true);
        // Paste and Paste Replace differ only in the mode bit they switch on.
        const std::uint32_t bit = id == kPasteCommand ? EditMode::kPaste : EditMode::kPasteReplace;
        // A paste mode that is already on is left alone; choosing the command again does not
        // switch it off.
        if (!(palettes.GetMode() & bit)) {
            // The first argument names the bits to clear, the second those to set: the other
            // exclusive modes go off as the paste mode comes on.
            palettes.ModifyModeFlags(EditMode::kExclusive, bit);
            RefreshToolCursor(false);
        }
        break;
    }
    case kDeleteCommand:
        if (!editor)
            return false;
        editor->DeleteSelection();
        if (score)
            score->Repaginate();
        break;
    case kSelectAllCommand:
        if (!editor)
            return false;
        editor->SelectAll(-1, -1, -1);
        break;
    case kBeamNotesCommand:
        if (!editor)
            return false;
        editor->BeamSelection();
        break;
    case kFlipStemCommand:
        if (!editor)
            return false;
        if (editor->FlipSelectedStems()) {
            if (score)
                score->Repaginate();
        } else {
            // Nothing flipped: the stem direction of new notes changes instead.
            constexpr std::uint32_t kStemBits = EditMode::kInvertStem | EditMode::kStemDown;
            // Both bits are cleared and their inverted values set. If only kStemDown was on, only
            // kInvertStem is on afterwards; if neither was on, both are. A second call restores
            // the first state.
            palettes.ModifyModeFlags(kStemBits, (palettes.GetMode() & kStemBits) ^ kStemBits);
            RefreshToolCursor(false);
        }
        break;
    case kSplitVoicesCommand:
    case kAlignmentCommand:
    case kSwapStemsCommand:
    case kHalfBeamCommand:
    case kDeleteArticulationsCommand:
        if (!editor)
            return false;
        // The outer case lets in just five commands, so the last else can only be the deletion of
        // articulations.
        if (id == kSplitVoicesCommand)
            editor->SplitSelectedVoices();
        else if (id == kAlignmentCommand)
            editor->AlignSelectedStems();
        else if (id == kSwapStemsCommand)
            editor->SwapSelectedStems();
        else if (id == kHalfBeamCommand)
            editor->FlipSelectedHalfBeams();
        else
            editor->DeleteSelectedArticulations();
        if (score)
            score->Repaginate();
        // The editor is synchronised after the repagination, so that it follows the new layout and
        // not the old one.
        editor->SyncWithScore();
        break;
    case kDefaultVoicesCommand:
        if (!editor)
            return false;
        editor->SetDefaultVoices();
        // Returns without the shared ending, so the redraw of this view is asked for here.
        InvalidateAll();
        return true;
    case kAutoBeamingApplyCommand:
        if (!editor)
            return false;
        editor->ApplyAutoBeaming();
        break;
    case kAutoSpacingApplyCommand:
        if (!editor)
            return false;
        editor->ApplyAutoSpacing();
        break;
    case kShowActiveStaffCommand:
        // This switch lives in the application properties, not in the document, so it holds for
        // other open scores as well.
        AppProperties().SetOptionBool(kShowActiveStaffOption, !AppProperties().GetOptionBool(kShowActiveStaffOption));
        break;
    case kErrorMeasuresCommand:
        if (!m_document)
            return false;
        m_document->SetOptionBool(kErrorMeasuresOption, !m_document->GetOptionBool(kErrorMeasuresOption));
        break;
    case kDocumentPreferencesCommand: {
        if (!m_document || !m_document->GetOptionSet())
            return false;
        // The dialog's commits refresh the score and the views (OnPreferencesApplied); the document is changed
        // only when a commit changed a value.
        const std::vector<std::uint8_t> before = PreferenceBytes(*m_document);
        // The snapshot has to be taken before this call, because the dialog commits into the same
        // option set that is compared afterwards.
        ShowOptionsDialog(*m_document, this);
        if (m_document && PreferenceBytes(*m_document) != before)
            m_document->SetModifiedFlag(true);
        break;
    }
    case kPlayAsWrittenCommand:
        if (!m_document)
            return false;
        // The option is a number, not a flag: 1 becomes 0, and any other value becomes 1.
        m_document->SetOptionInt(kPlayAsWrittenOption, m_document->GetOptionInt(kPlayAsWrittenOption) == 1 ? 0 : 1);
        // The systems are updated before the editor is synchronised with the score, so the editor
        // sees the result of the switch.
        if (score)
            score->UpdateAllSystems();
        if (editor)
            editor->SyncWithScore();
        break;
    case kLyricsShownCommand:
    case kLyricsHiddenCommand:
        if (!m_document)
            return false;
        // The option counts the other way round from the command names: 0 shows the lyrics and 1
        // hides them.
        m_document->SetOptionInt(kLyricsOption, id == kLyricsShownCommand ? 0 : 1);
        if (score)
            score->Repaginate();
        break;
    case kAutoSpacingCommand:
    case kAutoBeamingCommand: {
        const std::uint32_t bit = id == kAutoSpacingCommand ? EditMode::kAutoSpacing : EditMode::kAutoBeaming;
        const bool on = (palettes.GetMode() & bit) != 0;
        // A toggle: the bit goes into the clear argument when it is on and into the set argument
        // when it is off. No existing notes are touched here, so no redraw follows.
        palettes.ModifyModeFlags(on ? bit : 0, on ? 0 : bit);
        return true;
    }
    case kVoiceVisibilityCommand:
        // Switches between two of the three colour modes by calling the matching command: from
        // mode 1 or 2 it sends 115 and ends in mode 0, from mode 0 it sends 116 and ends in mode
        // 1.
        return OnEditCommand(ColourMode() != 0 ? kBlackVoicesCommand : kBlackVoicesCommand + 1);
    case kVoiceColourCommand: {
        if (!editor)
            return false;
        // The voice mode is switched on before the menu opens, so it stays on even when the menu
        // is dismissed without a choice.
        if (!(palettes.GetMode() & EditMode::kVoice)) {
            palettes.SetExclusiveMode(EditMode::kVoice, editor->IsControllerEditing());
            RefreshToolCursor(false);
        }
        QMenu menu(this);
        for (unsigned voice = 1; voice <= 4; ++voice) {
            QPixmap swatch(12, 12);
            swatch.fill(QColor::fromRgb(static_cast<QRgb>(AppProperties().GetOptionInt(kFirstVoiceColour +
                                                                                          static_cast<int>(voice) - 1))));
            QAction* action = menu.addAction(QIcon(swatch), QStringLiteral("Voice %1").arg(voice));
            action->setCheckable(true);
            action->setChecked(static_cast<int>(voice) == editor->GetVoiceNumber());
            // Each entry carries the command of its voice, 300 for voice 1 up to 303 for voice 4,
            // so the choice can run through the ordinary voice branch.
            action->setProperty("commandId", kFirstVoiceCommand + voice - 1);
        }
        const CMainFrame* frame = GetMainFrame();
        const QRect button = frame ? frame->GetVoiceButtonRect() : QRect();
        // exec() waits for the choice and returns null when the menu is dismissed. Without a main
        // window or a button rectangle, the menu opens at the mouse.
        QAction* chosen = menu.exec(button.isNull() ? QCursor::pos() : button.bottomLeft());
        if (chosen)
            OnEditCommand(chosen->property("commandId").toUInt());
        break;
    }
    default:
        if (id >= kFirstPartNamesCommand && id <= kLastPartNamesCommand) {
            if (!m_document)
                return false;
            // The stored value is the command's place in its group: 63541 - 63539 = 2.
            m_document->SetOptionInt(kPartNamesOption, static_cast<std::int32_t>(id - kFirstPartNamesCommand));
            m_document->SetModifiedFlag(true);
            break;
        }
        if (id >= kBlackVoicesCommand && id <= kColourByPartCommand) {
            if (!AppProperties().GetSettingSet())
                return false;
            const std::uint32_t word = AppProperties().GetSettingColor(kVoiceColourSetting);
            // Only the two mode bits are replaced. With a word of 13 and command 117, 13 & ~3 is
            // 12, and 12 | 2 stores 14.
            AppProperties().SetSettingColor(kVoiceColourSetting, (word & ~3u) | (id - kBlackVoicesCommand));
            // The mode buttons show the voice and whether colours are on, so they are refreshed
            // after the setting is stored. With no editor, voice 1 is shown.
            if (CMainFrame* frame = GetMainFrame())
                frame->SetModeButtonImages(editor ? editor->GetVoiceNumber() : 1, ColourMode() != 0);
            break;
        }
        if (id >= kFirstVoiceCommand && id <= kLastVoiceCommand) {
            if (!editor)
                return false;
            // Voices count from 1, so command 302 selects voice 3. The score does not change,
            // hence the direct return once the buttons are refreshed.
            editor->SetVoiceNumber(static_cast<int>(id - kFirstVoiceCommand + 1));
            if (CMainFrame* frame = GetMainFrame())
                frame->SetModeButtonImages(editor->GetVoiceNumber(), ColourMode() != 0);
            return true;
        }
        if (id == kHiddenSymbolsCommand) {
            // The direction is taken before the mode changes, since the notice below must appear
            // only when the symbols are switched on.
            const bool turningOn = !(palettes.GetMode() & EditMode::kHiddenSymbols);
            palettes.ModifyModeFlags(turningOn ? 0 : EditMode::kHiddenSymbols, turningOn ? EditMode::kHiddenSymbols : 0);
            if (turningOn && AppProperties().GetOptionBool(kHiddenSymbolsNotice)) {
                bool ticked = false;
                CheckedMessageBoxIds(kProgramTitle, kHiddenSymbolsHint, kDoNotShowAgain, kInformationIcon, &ticked);
                // Ticking the box clears the option tested above, so the notice is not shown at
                // the next switch.
                if (ticked)
                    AppProperties().SetOptionBool(kHiddenSymbolsNotice, false);
            }
            RefreshToolCursor(false);
            if (score)
                score->Repaginate();
            InvalidateAll();
            break;
        }
        // An unknown number is passed back, and the view's dispatcher goes on to its other
        // handlers.
        return false;
    }
    // Reached by the branches that break. The editor is validated before the views are told, so
    // that they do not draw from a stale one.
    if (editor)
        editor->ValidateIfStale();
    UpdateAllViews(m_document, nullptr, kHintGeneral);
    return true;
}

bool CParlivento4View::OnUpdateEditCommand(unsigned id, platform::CmdUI& ui)
{
    const CScoreEditor* editor = m_editor.get();
    const CPaletteSet& palettes = Palettes();
    // The commands that work on a selection share one rule and are answered before the switch;
    // they have no check mark.
    if (NeedsSelection(id)) {
        // Copy and Cut also take the text being typed.
        const bool typing = editor && editor->IsTextEditOpen() && (id == kCopyCommand || id == kCutCommand);
        ui.enabled = editor && (editor->HasSelection() || typing);
        return true;
    }
    switch (id) {
    case kDocumentPreferencesCommand:
        ui.enabled = m_document && m_document->GetOptionSet();
        return true;
    case kPasteCommand:
    case kPasteReplaceCommand:
        // Paste is offered while a text is typed, or when the paste context holds a fragment; a
        // context without one leaves it disabled.
        ui.enabled = editor && (editor->IsTextEditOpen() ||
                                (CScoreEditor::GetPasteContext() && CScoreEditor::GetPasteContext()->HasFragment()));
        ui.checked = (palettes.GetMode() & (id == kPasteCommand ? EditMode::kPaste : EditMode::kPasteReplace)) != 0;
        return true;
    case kDeleteCommand:
    case kSelectAllCommand:
    case kFlipStemCommand:
    case kAutoBeamingApplyCommand:
    case kAutoSpacingApplyCommand:
        ui.enabled = editor != nullptr;
        return true;
    case kShowActiveStaffCommand:
        ui.enabled = true;
        ui.checked = AppProperties().GetOptionBool(kShowActiveStaffOption);
        return true;
    case kErrorMeasuresCommand:
        ui.enabled = m_document != nullptr;
        ui.checked = m_document && m_document->GetOptionBool(kErrorMeasuresOption);
        return true;
    case kPlayAsWrittenCommand:
        ui.enabled = m_document != nullptr;
        ui.checked = m_document && m_document->GetOptionInt(kPlayAsWrittenOption) == 1;
        return true;
    case kLyricsShownCommand:
    case kLyricsHiddenCommand:
        ui.enabled = m_document != nullptr;
        // Each of the two commands compares the option with the value it would store, so they act
        // as a pair of radio entries.
        ui.checked = m_document && m_document->GetOptionInt(kLyricsOption) == (id == kLyricsShownCommand ? 0 : 1);
        return true;
    case kAutoSpacingCommand:
    case kAutoBeamingCommand:
        ui.enabled = true;
        ui.checked = (palettes.GetMode() &
                      (id == kAutoSpacingCommand ? EditMode::kAutoSpacing : EditMode::kAutoBeaming)) != 0;
        return true;
    case kVoiceVisibilityCommand:
        ui.enabled = true;
        ui.checked = ColourMode() != 0;
        return true;
    case kVoiceColourCommand:
        // The voice menu is available only in colour mode 1, the mode set by command 116; with
        // mode 0 or 2 it is disabled.
        ui.enabled = editor && ColourMode() == 1;
        ui.checked = (palettes.GetMode() & EditMode::kVoice) != 0;
        return true;
    case kHiddenSymbolsCommand:
        ui.enabled = editor != nullptr;
        ui.checked = (palettes.GetMode() & EditMode::kHiddenSymbols) != 0;
        return true;
    default:
        break;
    }
    if (id >= kFirstPartNamesCommand && id <= kLastPartNamesCommand) {
        ui.enabled = m_document != nullptr;
        ui.checked = m_document && m_document->GetOptionInt(kPartNamesOption) ==
                                       static_cast<std::int32_t>(id - kFirstPartNamesCommand);
        return true;
    }
    if (id >= kBlackVoicesCommand && id <= kColourByPartCommand) {
        ui.enabled = AppProperties().GetSettingSet() != nullptr;
        // The mode is compared with the command's place after 115, so at most one of the three
        // entries is checked.
        ui.checked = ColourMode() == id - kBlackVoicesCommand;
        return true;
    }
    return false;
}

void CParlivento4View::ShiftSelectionStep(int delta)
{
    if (!m_editor)
        return;
    m_editor->ShiftSelection(delta, 0);
    UpdateAllViews(m_document, nullptr, kHintGeneral);
}
