// Save, Save As and the export dispatcher of the score document, and the framework's save on closing.
#include "exchange/EMF_FIN.h"
#include "exchange/MusicXmlWriter.h"
#include "midi/Midi.h"
#include "midi/MidiFileWriter.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "score/Score.h"
#include "platform/CheckedMessageBox.h"
#include "shell/DocumentFiles.h"
#include "core/EnfStream.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"
#include "shell/ProgressDlg.h"
#include "core/PathUtils.h"

namespace {

constexpr int kLastScoreFile = 265;
constexpr int kWriteMidi = 1442;         // 0 without articulations, 1 with them
constexpr int kAskMidiFormat = 1443;
constexpr unsigned kAppTitle = 57344;
constexpr unsigned kArticulationQuestion = 303;
constexpr unsigned kDoNotDisplay = 30;
constexpr unsigned kRemoveArticulations = 304;
constexpr unsigned kLeaveArticulations = 305;
constexpr unsigned kQuestionTwoButtons = 0x24;
constexpr int kRemoveAnswer = 6;         // the box's code of its first button
constexpr unsigned kUnnamed = 63527;     // "Unnamed.enf"
constexpr unsigned kExportMissing = 64701;  // "The file \"%s\" was not written: ..."
constexpr unsigned kSeveralScoreParts = 24763;  // "This ENF contains %d score parts.\nEach one will be ..."
constexpr unsigned kSeveralNiffFiles = 24719;   // the same words before a NIFF export
constexpr unsigned kNotSaved = 64601;           // "The file \"%s\" could not be saved: %s."

CParlivento4App* App()
{
    return GetApp();
}

void AddToRecentFiles(const std::string& path)
{
    if (CParlivento4App* app = App())
        app->AddToRecentFileList(path);
}

// MusicXML: one file per score part, numbered when there are several (the user is told so first). The layout that
// the export reads is made here, on the thread that owns the score; the files are then written beside a progress
// window whose Cancel leaves no file, while the document is busy and its views draw nothing of the score. A file
// that could not be written is reported with its name.
bool ExportMusicXmlFile(CParlivento4Doc& document, CScore& score, const std::string& path)
{
    if (score.GetPartCount() >= 2)
        platform::MessageBox(
            FillPlaces(platform::LoadString(kSeveralScoreParts), {std::to_string(score.GetPartCount())}, "%d"));
    PrepareScoreForMusicXml(score);
    const TMusicXmlOptions options = TMusicXmlOptions::FromSettings();
    std::string error;
    document.SetBusy(true);
    CProgressDlg progress(
        [&](CProgressDlg& shown, void*) { return WriteScoreAsMusicXml(score, path, options, &error, &shown) ? 1 : 0; },
        nullptr);
    int result = progress.Run();
    // Without a worker thread the files are written here, without the window.
    if (result == CPleaseWaitDialog::kNotRun)
        result = WriteScoreAsMusicXml(score, path, options, &error) ? 1 : 0;
    const bool written = result == 1;
    document.SetBusy(false);
    if (!written && !error.empty())
        platform::MessageBox(error, platform::Buttons::Ok, platform::Icon::Error);
    return written;
}

}  // namespace

bool CParlivento4Doc::NeedsSaveAs() const
{
    // A score is only ever written as ENF over a file of that extension: a score imported from another format
    // keeps that file's path, and writing ENF over it would destroy it and leave a file that no longer opens.
    return GetPathName().empty() || m_recognised || (HasScore() && FileExtension(GetPathName()) != "enf");
}

bool CParlivento4Doc::SaveEnfTo(const std::string& path)
{
    if (!m_score)
        return false;
    CEnfWriter writer(path);
    m_score->SaveEnf(writer, false);
    return writer.WriteFile();
}

bool CParlivento4Doc::OnSaveDocument(const std::string& path)
{
    if (m_score) {
        if (!m_score->SaveEnfFile(path))
            return false;
        SetPathName(path);
        AddToRecentFiles(path);
        UpdateFrameTitles();
        return true;
    }
    // A MIDI-only document has no score to write as ENF: it is written as the MIDI file it came from.
    if (m_midi && SaveMidiFileForDocument(*this, path, m_midi->GetFileFormat() == 0 ? 0 : 1, false)) {
        SetModifiedFlag(false);
        return true;
    }
    return false;
}

bool CParlivento4Doc::OnFileSave()
{
    if (NeedsSaveAs())
        return OnFileSaveAs();
    if (HasScore())
        return Export(GetPathName(), kExportEnf, false);
    if (m_midi)
        return Export(GetPathName(), m_midi->GetFileFormat() == 0 ? kExportMidi0 : kExportMidi1, false);
    return false;
}

std::string CParlivento4Doc::GetSaveAsName() const
{
    std::string name = GetPathName();
    if (name.empty() && m_score && !m_score->GetTitle().empty())
        name = m_score->GetTitle() + ".enf";
    if (name.empty())
        name = platform::LoadString(kUnnamed);
    return WithoutExtension(name);
}

bool CParlivento4Doc::OnFileSaveAs()
{
    const bool scoreDocument = HasScore();
    platform::FileRequest request;
    request.initialPath = GetSaveAsName();
    request.filter = SaveAsFilter(scoreDocument);
    const platform::FileChoice choice = platform::CurrentUi().ChooseFileToSave(request);
    if (choice.Cancelled())
        return false;
    const int type = SaveAsType(scoreDocument, choice.filterIndex);
    if (type < 0)
        return false;
    std::string path = choice.paths.front();
    if (FileExtension(path).empty())
        path += DefaultExtension(static_cast<unsigned>(type));
    // The recognised mark goes only once the score is safely written under a name.
    if (!Export(path, static_cast<unsigned>(type), false))
        return false;
    m_recognised = false;
    return true;
}

bool CParlivento4Doc::ExportMidiFormat1(const std::string& path)
{
    Export(path, kExportMidi1, true);
    return true;
}

bool CParlivento4Doc::Export(const std::string& path, unsigned type, bool quiet)
{
    const bool ready = m_ready;
    m_ready = false;
    bool written = false;
    switch (type) {
    case kExportEnf:
        written = ExportEnf(path);
        break;
    case kExportMidi0:
    case kExportMidi1:
        written = ExportMidi(path, type == kExportMidi0 ? 0 : 1, quiet);
        break;
    case kExportMusicXml:
        written = m_score ? ExportMusicXmlFile(*this, *m_score, path) : ExportUnavailable(path, "MusicXML");
        break;
    case kExportNiff:
    case kExportFfin:
    case kExportNiffShort:
    case kExportNiffFull:
        written = ExportNiff(path, type);
        break;
    default: {
        const platform::MessageRequest request{"Not Implemented!", "", platform::Buttons::Ok, platform::Icon::None};
        platform::CurrentUi().ShowMessage(request);
        break;
    }
    }
    m_ready = ready;
    return written;
}

bool CParlivento4Doc::ExportEnf(const std::string& path)
{
    if (!m_score || !m_score->SaveEnfFile(path))
        return false;
    SetModifiedFlag(false);
    SetPathName(path);
    AppProperties().SetSettingString(kLastScoreFile, path);
    AddToRecentFiles(path);
    UpdateFrameTitles();
    return true;
}

bool CParlivento4Doc::ExportMidi(const std::string& path, int format, bool quiet)
{
    if (!GetMidi())
        return false;
    IPropertiesOwner& settings = AppProperties();
    bool withArticulations = settings.GetOptionInt(kWriteMidi) != 0;
    if (GetTwinScore() == nullptr) {
        withArticulations = true;
    } else if (settings.GetOptionBool(kAskMidiFormat) && !quiet) {
        bool ticked = false;
        const int answer = CheckedMessageBoxFull(kAppTitle, kArticulationQuestion, kDoNotDisplay, kRemoveArticulations,
                                                 kLeaveArticulations, 0, kQuestionTwoButtons, &ticked,
                                                 withArticulations ? 2 : 1);
        withArticulations = answer != kRemoveAnswer;
        settings.SetOptionInt(kWriteMidi, withArticulations ? 1 : 0);
        if (ticked)
            settings.SetOptionBool(kAskMidiFormat, false);
    }
    const bool removeArticulations = !withArticulations && !quiet;
    if (!SaveMidiFileForDocument(*this, path, format, removeArticulations))
        return false;
    const CParlivento4App* app = App();
    if (!quiet && !(app && (app->GetFlags() & CParlivento4App::kFlagQuietExport)))
        AddToRecentFiles(path);
    return true;
}

bool CParlivento4Doc::ExportNiff(const std::string& path, unsigned type)
{
    if (!m_score)
        return false;
    // The exporter walks the page layout, so the layout must be that of the score as it stands.
    m_score->Repaginate();
    const int parts = m_score->GetPartCount();
    if (type != kExportFfin && parts > 1)
        platform::MessageBox(FillPlaces(platform::LoadString(kSeveralNiffFiles), {std::to_string(parts)}, "%d"));
    CEMF_FIN exporter;
    int result = CEMF_FIN::kOk;
    if (type == kExportFfin) {
        result = exporter.ExportFfin(*m_score, path);
    } else {
        CEMF_FIN::TOptions options;
        options.longForms = type == kExportNiff || type == kExportNiffFull;
        options.staffParts = options.allStaves = options.separateSyllables = type == kExportNiffFull;
        result = exporter.ExportNiff(*m_score, path, options);
    }
    if (result == CEMF_FIN::kOk)
        return true;
    // The exporter's words name the file; a failure without words still names it.
    std::string text = exporter.GetLastMessage();
    if (text.empty())
        text = FillPlaces(platform::LoadString(kNotSaved), {GetPathFileName(path), "unknown error"});
    platform::MessageBox(text, platform::Buttons::Ok, platform::Icon::Error);
    return false;
}

bool CParlivento4Doc::ExportUnavailable(const std::string& path, const char* format)
{
    platform::MessageBox(FillPlaces(platform::LoadString(kExportMissing), {GetPathFileName(path), format}),
                         platform::Buttons::Ok, platform::Icon::Error);
    return false;
}
