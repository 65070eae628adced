#include "shell/Parlivento4Doc.h"

#include <algorithm>
#include <cctype>

#include <QString>

#include "dialogs/drums/DrumTrackCreateDialog.h"
#include "dialogs/instruments/InstrumentTemplatesCommand.h"
#include "dialogs/tempo/TempoCommands.h"
#include "editor/PaletteSet.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiInstrument.h"
#include "console/DocumentRecording.h"
#include "console/DocumentTransport.h"
#include "midiview/MidiViewFrames.h"
#include "midiview/MidiViewRegistry.h"
#include "platform/Document.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "score/Part.h"
#include "score/Score.h"
#include "shell/ChildFrame.h"
#include "shell/DocumentFiles.h"
#include "core/EnfStream.h"
#include "shell/MainFrame.h"
#include "shell/MultiExtDocTemplate.h"
#include "core/PathUtils.h"
#include "shell/Parlivento4App.h"
#include "shell/ProgressDlg.h"

namespace {

// Whether the score's twin, once built, would play percussion, read without building it: the automatic drum track
// plays the default percussion instrument, and a channel record of percussion may be played by a staff. What the
// drum pattern generator needs while the twin waits for its first use.
bool TwinWouldPlayPercussion(const CScore& score, const CMidiInstrumentList* instruments)
{
    if (score.GetDrumPatterns().CountNamed() > 0)
        return true;  // an entry that is no silence plays a pattern
    for (int i = 0; instruments && i < instruments->GetCount(); ++i) {
        if (instruments->GetAt(i)->IsPercussion())
            return true;
    }
    return false;
}

constexpr int kLastScoreFile = 265;
constexpr unsigned kInvalidImageAssociations = 77;
constexpr unsigned kNotAnEnfFile = 64130;          // "The file \"%1\" cannot be opened: it is not an ENF ..."
constexpr unsigned kUnknownFileType = 64131;       // "... cannot be opened: unknown file type: %2"
constexpr unsigned kNoExtension = 64132;           // "... its name has no extension, so its type is unknown."
constexpr std::uint32_t kZovaMagic = 0x5A4F5641;   // "ZOVA": the magic of the oldest score files
constexpr unsigned kAutosaveTimer = 1;
constexpr int kRecognitionsCounter = 144;  // internal values: new documents made by recognition
constexpr int kConversionsCounter = 145;   // and by converting MIDI into notation

// Clears a document's ready flag for the lifetime of this object, then puts back its earlier value.
class ReadyGuard {
public:
    explicit ReadyGuard(bool& ready) : m_ready(ready), m_previous(ready) { m_ready = false; }
    ~ReadyGuard() { m_ready = m_previous; }
    ReadyGuard(const ReadyGuard&) = delete;
    ReadyGuard& operator=(const ReadyGuard&) = delete;

private:
    bool& m_ready;
    bool m_previous;
};

std::uint32_t AppFlags()
{
    const CParlivento4App* app = GetApp();
    return app ? app->GetFlags() : 0;
}

}  // namespace

CParlivento4Doc::NewDocumentHooks& CParlivento4Doc::GetNewDocumentHooks()
{
    static NewDocumentHooks hooks;
    return hooks;
}

CParlivento4Doc::CParlivento4Doc() = default;

CParlivento4Doc::~CParlivento4Doc()
{
    // Views that outlive the document (their frames are deleted later) let go of it before the model goes.
    MidiViewRegistry::DetachDocument(this);
    // The model goes before the autosave and the rest of the document.
    ReleaseModel();
}

void CParlivento4Doc::OnEdit()
{
    m_autosave.OnEdit();
    CModelDocument::OnEdit();
}

void CParlivento4Doc::SetBusy(bool busy)
{
    m_busy = busy;
    m_autosave.SetHeld(busy);
}

void CParlivento4Doc::OnTimer(int timerId)
{
    if (timerId == static_cast<int>(kAutosaveTimer))
        m_autosave.OnTimerTick();
}

void CParlivento4Doc::SetMidi(std::unique_ptr<CMidi> midi)
{
    CModelDocument::SetMidi(std::move(midi));
    m_midiIsTwin = false;
}

void CParlivento4Doc::BuildTwin()
{
    CreateTwin();
    // Measures marked while the twin was built are rebuilt with their groups.
    if (m_midi)
        m_midi->ProcessUpdates(true);
}

void CParlivento4Doc::CreateTwin()
{
    auto twin = std::make_unique<CMidi>();
    twin->SetDocument(this);
    SetMidi(std::move(twin));
    m_midiIsTwin = true;
    // The twin follows the score from here on: build it whole now, edits keep it in step.
    if (m_score)
        m_midi->AttachScore(m_score.get());
}

void CParlivento4Doc::UpdateFrameTitles()
{
    CParlivento4App* app = GetApp();
    if (app == nullptr)
        return;
    for (const auto& docTemplate : app->GetTemplates())
        for (CChildFrame* frame : docTemplate->GetFrames(*this))
            frame->OnUpdateFrameTitle();
}

// New ----------------------------------------------------------------------------------------------------------

namespace {
// The part that the next new score document is filled from (NewFromPart), taken by its new step.
struct TPartSource {
    const CParlivento4Doc* document = nullptr;
    const CPart* part = nullptr;
};
TPartSource* g_partSource = nullptr;
}  // namespace

CParlivento4Doc* CParlivento4Doc::NewFromPart(const CParlivento4Doc& source, const CPart& part)
{
    CParlivento4App* app = GetApp();
    CMultiExtDocTemplate* scores = app ? app->GetTemplateByMask(1) : nullptr;
    if (scores == nullptr)
        return nullptr;
    TPartSource request{&source, &part};
    g_partSource = &request;
    platform::Document* made = scores->OpenDocumentFile("", true);
    g_partSource = nullptr;
    return dynamic_cast<CParlivento4Doc*>(made);
}

bool CParlivento4Doc::OnNewDocument()
{
    if (g_partSource) {
        const TPartSource request = *g_partSource;
        g_partSource = nullptr;
        return InitFromPart(*request.document, *request.part);
    }
    ReadyGuard ready(m_ready);
    SetModifiedFlag(false);
    CreateTransaction();
    CParlivento4App* app = GetApp();
    const std::uint32_t flags = AppFlags();
    const NewDocumentHooks& hooks = GetNewDocumentHooks();
    bool made = false;
    if (flags & CParlivento4App::kFlagRecognize) {
        app->ClearFlags(CParlivento4App::kFlagRecognize);
        made = hooks.recognize && hooks.recognize(*this);
        m_recognised = made;
        // A recognised score is corrected before it is respaced or rebeamed: both automatic modes go off.
        SetEditModes(EditMode::kAutoBeaming | EditMode::kAutoSpacing, 0);
        if (made)
            CountUse(kRecognitionsCounter);
    } else if (flags & CParlivento4App::kFlagConvertMidi) {
        made = hooks.convertMidi && hooks.convertMidi(*this);
        app->ClearFlags(CParlivento4App::kFlagConvertMidi);
        if (made)
            CountUse(kConversionsCounter);
    } else if (flags & CParlivento4App::kFlagRecover) {
        // The recovery file becomes a document of its own, without a path and modified, so that Save asks for a
        // name; this new document is given up.
        OpenRecoveryFile(GetOfferedRecoveryPath());
        app->ClearFlags(CParlivento4App::kFlagRecover);
        return false;
    } else if (flags & CParlivento4App::kFlagNewMidi) {
        made = hooks.newMidi && hooks.newMidi(*this);
        app->ClearFlags(CParlivento4App::kFlagNewMidi | CParlivento4App::kFlagMidiInput);
    } else {
        made = hooks.newScore && hooks.newScore(*this);
        if (made) {
            // A new score starts from the default settings and text styles, in no exclusive mode, with automatic
            // spacing and beaming on.
            RefreshSets();
            if (m_score)
                m_score->GetTextStyles().SetDefaultStyles();
            SetEditModes(EditMode::kExclusive, EditMode::kAutoBeaming | EditMode::kAutoSpacing);
        }
    }
    if (made && m_score && !m_midi)
        CreateTwin();
    if (made)
        PlacePalettes(false);
    return made;
}

void CParlivento4Doc::SetEditModes(std::uint32_t remove, std::uint32_t add)
{
    CPaletteSet::Global().ModifyModeFlags(remove, add);
    if (CParlivento4App* app = GetApp(); app && app->GetMainFrame())
        app->GetMainFrame()->OnResetToolsAndPalettes();
}

void CParlivento4Doc::CountUse(int counter)
{
    IPropertiesOwner& settings = AppProperties();
    settings.SetSettingInt(counter, settings.GetSettingInt(counter) + 1);
}

void CParlivento4Doc::ClearRecordingTarget()
{
    m_recordingTarget.track = m_recordingTarget.secondTrack = nullptr;
    m_recordingTarget.value = m_recordingTarget.secondValue = TRecordingTarget::kNoValue;
    m_recordingTarget.option = 0;
    m_recordingTarget.drumKit = false;
    m_recordingTarget.newTrack = false;
}

bool CParlivento4Doc::HasMidi() const
{
    return IsTwinDeferred() || (m_midi != nullptr && m_midi->GetDocument() == this);
}

CParlivento4Doc* CParlivento4Doc::OpenRecoveryFile(const std::string& path)
{
    CParlivento4App* app = GetApp();
    CMultiExtDocTemplate* scores = app ? app->GetTemplateByMask(1) : nullptr;
    if (scores == nullptr || path.empty())
        return nullptr;
    // Opened through the template, not the application's open: the recovery file is no file of the user's, so it
    // goes neither into the recent-file list nor into the last score file.
    auto* recovered = dynamic_cast<CParlivento4Doc*>(scores->OpenDocumentFile(path, true));
    if (recovered == nullptr)
        return nullptr;
    recovered->SetPathName("");
    // Under its own title, as it was before the program ended; a file without its name gets the score's title.
    std::string title = GetOfferedRecoveryPath() == path ? GetOfferedRecoveryTitle() : std::string();
    if (title.empty() && recovered->GetScore())
        title = recovered->GetScore()->GetTitle();
    recovered->SetTitle(title.empty() ? scores->GetDocString(2) : title);
    recovered->SetModifiedFlag(true);
    recovered->UpdateFrameTitles();
    return recovered;
}

// Open ---------------------------------------------------------------------------------------------------------

bool CParlivento4Doc::OnOpenDocument(const std::string& path)
{
    ReadyGuard ready(m_ready);
    if (!platform::Document::OnOpenDocument(path))
        return false;
    const std::uint32_t flags = AppFlags();
    if (flags & CParlivento4App::kFlagRecover)
        m_retrieved = true;
    const std::string extension = FileExtension(path);
    bool opened = false;
    if (extension == "mid" || extension == "midi" || extension == "rmi") {
        opened = OpenMidiFile(path);
    } else if (extension == "nif") {
        // A NIFF file becomes a new score of one part; the import shows its own refusals.
        SetScore(std::make_unique<CScore>());
        CreateTransaction();
        COperationTransaction import(this, nullptr, &m_score->GetIdCounter());
        opened = m_score->ImportNiff(import, path) && m_score->GetPartCount() > 0;
        if (!opened)
            SetScore(nullptr);
    } else if (extension == "enf") {
        opened = OpenScoreFile(path);
    } else {
        // A file of a type that no reader takes is refused with a word, not in silence.
        // One pass over the markers: a name that holds "%2" itself stays as it is.
        const QString text = extension.empty()
                                 ? QString::fromStdString(platform::LoadString(kNoExtension)).arg(QString::fromStdString(path))
                                 : QString::fromStdString(platform::LoadString(kUnknownFileType))
                                       .arg(QString::fromStdString(path), QString::fromStdString("." + extension));
        platform::MessageBox(text.toStdString(), platform::Buttons::Ok, platform::Icon::Error);
    }
    if (!opened)
        return false;
    if (m_score) {
        // Every system recomputes its measures; the twin is built once, from the score as it stands when playback,
        // a MIDI view, an export or a MIDI-side edit first needs it (BuildTwin), not here: building it was most of
        // the open of a long score, which a person reading or editing the notation never needed.
        m_score->UpdateAllSystems();
        DeferTwin();
        if (CParlivento4App* app = GetApp())
            app->SetFrameMode(1);
    } else if (m_midi) {
        if (const MidiWindowHooks& hooks = GetMidiWindowHooks(); hooks.showConsole)
            hooks.showConsole(*this);
    }
    PlacePalettes(!(flags & CParlivento4App::kFlagQuietExport));
    return true;
}

bool CParlivento4Doc::OpenMidiFile(const std::string& path)
{
    CreateTransaction();
    return OpenMidiFileForDocument(*this, path);
}

bool CParlivento4Doc::OpenScoreFile(const std::string& path)
{
    SetScore(std::make_unique<CScore>());
    CreateTransaction();
    CEnfReader reader(path, this);
    if (!reader.ReadFile()) {
        SetScore(nullptr);
        platform::MessageBox(platform::OpenFailureText(path), platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    // The score loader refuses a file of another magic without a word (other callers rely on that): here the user
    // chose the file, so the refusal is said. A file too short for its header is the loader's to report.
    if (reader.ReadFileHeader() && reader.GetMagic() != kEnfMagic && reader.GetMagic() != kZovaMagic) {
        SetScore(nullptr);
        platform::MessageBox(
            QString::fromStdString(platform::LoadString(kNotAnEnfFile)).arg(QString::fromStdString(path)).toStdString(),
            platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    reader.SetCursor(0);
    reader.ClearFailure();
    // The load runs on the worker thread of a progress dialog; the loader reports its own failures.
    CProgressDlg progress(
        [this, &reader](CProgressDlg& dialog, void*) { return m_score->LoadEnf(this, reader, &dialog) ? 1 : 0; },
        nullptr);
    if (progress.Run() != 1) {
        SetScore(nullptr);
        return false;
    }
    const std::uint32_t flags = AppFlags();
    // A recovery file is no file of the user's: it is not remembered as the last score.
    if (!(flags & CParlivento4App::kFlagRecover))
        AppProperties().SetSettingString(kLastScoreFile, CanonicalPath(path));
    if (!(flags & CParlivento4App::kFlagQuietExport)) {
        bool found = true;
        for (int i = 0; i < m_score->GetPartCount(); ++i)
            found = found && m_score->GetPart(i)->GetPageImages().AllLoaded();
        if (!found)
            platform::MessageBox(kInvalidImageAssociations, platform::Buttons::Ok, platform::Icon::Warning);
    }
    return true;
}

bool CParlivento4Doc::InitFromPart(const CParlivento4Doc& source, const CPart& part)
{
    ReadyGuard ready(m_ready);
    const CScore* from = source.GetScore();
    if (from == nullptr)
        return false;
    std::unique_ptr<CScore> copy = from->Clone(this, &part);
    if (!copy)
        return false;
    SetScore(std::move(copy));
    if (!CopyValuesFrom(source))
        return false;
    CreateTwin();
    CreateTransaction();
    PlacePalettes(false);
    SetModifiedFlag(false);
    return true;
}

// Close --------------------------------------------------------------------------------------------------------

bool CParlivento4Doc::SaveModified()
{
    if (!IsModified())
        return true;
    const platform::Answer answer =
        platform::MessageBox(FillPlaces(platform::LoadString(kAskToSave), {GetTitle()}, "%1"),
                             platform::Buttons::YesNoCancel, platform::Icon::Warning);
    if (answer == platform::Answer::No)
        return true;
    if (answer != platform::Answer::Yes)
        return false;
    if (NeedsSaveAs())
        return OnFileSaveAs();
    return OnSaveDocument(GetPathName());
}

// Commands -----------------------------------------------------------------------------------------------------

bool CParlivento4Doc::OnCommand(unsigned id)
{
    // While busy the document's own commands are taken and refused; the others go on along the chain.
    if (m_busy) {
        platform::CmdUI probe;
        return UpdateOwnCommand(id, probe);
    }
    if (MidiViewFrames::OnDocumentCommand(*this, id) || DocumentTransport::OnCommand(*this, id) ||
        DocumentRecording::OnCommand(*this, id))
        return true;
    switch (id) {
    case kSaveCommand:
        OnFileSave();
        return true;
    case kSaveAsCommand:
        OnFileSaveAs();
        return true;
    case kInstrumentTemplatesCommand:
        EditInstrumentTemplates(*this);
        return true;
    case kDefaultTempoCommand:
        EditDefaultTempo(*this);
        return true;
    case kDrumPatternGeneratorCommand: {
        CMidi* midi = GetMidi();
        if (!midi)
            return false;
        CParlivento4App* app = GetApp();
        CDrumTrackCreateDialog dialog(*midi, app ? app->GetMainFrame() : nullptr);
        dialog.DoModal();
        return true;
    }
    default:
        return false;
    }
}

bool CParlivento4Doc::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    const bool own = UpdateOwnCommand(id, ui);
    if (own && m_busy)
        ui.enabled = false;
    return own;
}

bool CParlivento4Doc::UpdateOwnCommand(unsigned id, platform::CmdUI& ui)
{
    if (id == kSaveCommand || id == kSaveAsCommand) {
        ui.enabled = HasScore() || m_midi != nullptr;
        return true;
    }
    if (id == kInstrumentTemplatesCommand || id == kDefaultTempoCommand) {
        ui.enabled = HasScore();
        return true;
    }
    if (id == kDrumPatternGeneratorCommand) {
        // A twin not built yet is not built for this: the score says whether it would play percussion.
        ui.enabled = IsTwinDeferred() ? TwinWouldPlayPercussion(*m_score, m_instruments.get())
                                      : m_midi != nullptr && PercussionInUse(*m_midi);
        return true;
    }
    return MidiViewFrames::OnUpdateDocumentCommand(*this, id, ui) || DocumentTransport::OnUpdateCommand(*this, id, ui) ||
           DocumentRecording::OnUpdateCommand(*this, id, ui);
}
