#include "shell/Parlivento4App.h"

#include "image/ScanLayer.h"

#include <atomic>
#include <mutex>

#include <QCoreApplication>
#include <QDateTime>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "midi/MidiInstrument.h"
#include "core/instruments/InstrumentNames.h"
#include "dialogs/ScoreEditorDialogs.h"
#include "dialogs/newscore/NewScoreDocument.h"
#include "editor/DialogPaste.h"
#include "editor/Parlivento4View.h"
#include "editor/ScoreEditor.h"
#include "editor/ScoreEditorClickTools.h"
#include "editor/ScoreEditorModeHooks.h"
#include "image/ImgFile.h"
#include "image/ThresholdDlg.h"
#include "imageview/ImageDoc.h"
#include "imageview/ImageFrame.h"
#include "midi/convert/MidiToScoreSession.h"
#include "console/DocumentRecording.h"
#include "console/MidiConsole.h"
#include "midiview/MidiViewFrames.h"
#include "shell/MidiToScoreDocument.h"
#include "notation/NotePreview.h"
#include "platform/Document.h"
#include "playback/PlaybackNotePreview.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "platform/UiThread.h"
#include "render/GlyphTable.h"
#include "shell/Autosave.h"
#include "shell/ChildFrame.h"
#include "shell/CommandPictures.h"
#include "shell/EMFFrame.h"
#include "shell/FileTypeRegistration.h"
#include "shell/MainFrame.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/Parlivento4Doc.h"
#include "shell/RecognitionJob.h"
#include "shell/ShellLog.h"
#include "shell/SingleInstance.h"
#include "shell/Splash.h"
#include "shell/SummaryAfterRecogDlg.h"

namespace {

std::atomic<CParlivento4App*> g_app{nullptr};

constexpr unsigned kMakerName = 63510;           // "Koranel"
constexpr unsigned kMusicFontWarning = 105;
constexpr unsigned kCriticalError = 1176;
constexpr unsigned kCongratulation = 57349;      // "%1!\nCongratulations!"
constexpr int kRunCounter = 146;
constexpr int kCustomInstrumentFile = 147;
constexpr int kShowTaskWindowAtStart = 67;
constexpr unsigned kShowTaskWindowCommand = 32899;

QString Text(unsigned id)
{
    return QString::fromStdString(platform::LoadString(id));
}

}  // namespace

CParlivento4App* GetApp()
{
    return g_app.load();
}

void ReportCriticalError()
{
    // One message per escaped exception; an exception while the message is up does not stack another.
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    qCWarning(lcShell).noquote() << "critical error:" << Text(kCriticalError);
    platform::MessageBox(kCriticalError, platform::Buttons::Ok, platform::Icon::Error);
    showing = false;
}

CParlivento4App::CParlivento4App() : m_startMs(QDateTime::currentMSecsSinceEpoch()) {}

CParlivento4App::~CParlivento4App()
{
    qApp->removeEventFilter(this);
    m_mainFrame.reset();
    m_templates.clear();
    if (g_app.load() == this) {
        g_app.store(nullptr);
        SetAppProperties(nullptr);
        ImgSetThresholdChooser(nullptr);
        CParlivento4View::SetRecognitionSummary({});
        SetNotePreview(nullptr);
        CParlivento4View::SetImageOpener(nullptr);
    }
    if (CScoreEditor::GetPasteContext() == m_pasteContext.get())
        CScoreEditor::SetPasteContext(nullptr);
    if (CScoreEditor::GetHooks() == m_editorHooks.get())
        CScoreEditor::SetHooks(nullptr);
    if (m_pasteDialog)
        CPasteContext::SetOptionsDialog(nullptr);
}

std::int64_t CParlivento4App::GetRunningSeconds() const
{
    return (QDateTime::currentMSecsSinceEpoch() - m_startMs) / 1000;
}

// Start-up ---------------------------------------------------------------------------------------------------

bool CParlivento4App::InitInstance(const QStringList& files)
{
    m_exitCode = 1;
    OnStartupStep("framework");
    OnStartupStep("program folder");
    ShowSplash();
    OnStartupStep("profile key");
    QCoreApplication::setOrganizationName(Text(kMakerName));
    QCoreApplication::setApplicationName(QStringLiteral("Parlivento"));
    // The program's pictures: its own icon in window titles and the task bar (found by the desktop entry's name
    // there), Breeze for the desktop's commands where the desktop's theme has none.
    QGuiApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("parlivento"));
    UseFallbackIconTheme();
    CheckMusicFont();
    OnStartupStep("recent files");
    OnStartupStep("application pointer");
    g_app.store(this);
    SetAppProperties(this);
    OnStartupStep("settings");
    DefineSets();
    qApp->installEventFilter(this);
    // The cursors are pictures of our own in the program's resources: there is no library to load.
    OnStartupStep("cursors");
    OnStartupStep("templates");
    RegisterTemplates();
    // A new document made for a conversion takes its score from the MIDI-to-notation conversion in progress.
    CParlivento4Doc::GetNewDocumentHooks().convertMidi = ConvertMidiToScoreForDocument;
    // A new score asks what it is to be in the new-score dialog.
    CParlivento4Doc::GetNewDocumentHooks().newScore = MakeNewScoreForDocument;
    // Recognize gathers the pages, recognises them and makes the score of the new document.
    CParlivento4Doc::GetNewDocumentHooks().recognize = RecognizeImages;
    MidiViewFrames::InstallHooks();
    // The playback console opens with a MIDI file and lets go of a closing document.
    CMidiConsole::InstallHooks();
    // Recording: the recorder of every player, the end of a recording, the drum keyboard and the step palette's
    // keys, and new MIDI documents.
    DocumentRecording::InstallHooks(*this);
    // The editor's metronome-mark and alternative-ending tools ask their values in the program's dialogs.
    CScoreEditorDialogs::Install();
    // The clipboard of score fragments and the editing code of the band and paste modes and of the signature and
    // clef tools of score views.
    m_pasteContext = std::make_unique<CPasteContext>();
    CScoreEditor::SetPasteContext(m_pasteContext.get());
    static CScoreEditorClickHooks clickTools;
    m_editorHooks = std::make_unique<CScoreEditorModeHooks>(&clickTools);
    CScoreEditor::SetHooks(m_editorHooks.get());
    m_pasteDialog = std::make_unique<CDialogPaste::Asker>();
    CPasteContext::SetOptionsDialog(m_pasteDialog.get());
    // A grey page that the image loader reads asks for its threshold; a recognised score shows its System Report.
    CThresholdDlg::Install();
    CParlivento4View::SetRecognitionSummary(RunSystemReport);
    // A note entered in a score is heard on the MIDI output (silent while there is none).
    static CPlaybackNotePreview notePreview;
    SetNotePreview(&notePreview);
    // The page images of a recognised score open in image windows when its System Report asks for them.
    CParlivento4View::SetImageOpener([this](const std::string& path) {
        if (CMultiExtDocTemplate* pages = GetTemplateByMask(4))
            pages->OpenDocumentFile(path);
    });
    RegisterDocumentFileType(129, QCoreApplication::applicationFilePath().toStdString());

    OnStartupStep("main frame");
    if (m_singleInstance) {
        if (CSingleInstance::HandOff(files)) {
            qCInfo(lcShell).noquote() << "handed over to the running instance:" << files.join(QStringLiteral(", "));
            CloseSplash();
            m_exitCode = 0;
            return false;
        }
        m_instance = new CSingleInstance(this);
        if (m_instance->Listen())
            qCInfo(lcShell).noquote() << "listening:" << CSingleInstance::ServerPath();
        else
            qCWarning(lcShell) << "no other start can reach this instance:" << CSingleInstance::ServerPath();
        connect(m_instance, &CSingleInstance::FilesReceived, this, &CParlivento4App::OnFilesHandedOver);
    }
    m_mainFrame = std::make_unique<CMainFrame>();
    if (!m_mainFrame->OnCreate()) {
        CloseSplash();
        return false;
    }
    for (const auto& docTemplate : m_templates)
        docTemplate->SetFrameHost([frame = m_mainFrame.get()](CChildFrame* child) { frame->AddChildFrame(child); });

    OnStartupStep("midi");
    StartMidi();

    // A file that is refused is said (the document's open step names it and why) and the program starts without
    // it: ending the program over it would leave the user with no window at all.
    if (!files.isEmpty()) {
        OnStartupStep("command line");
        for (const QString& file : files)
            OpenDocumentFile(file.toStdString());
    }
    CloseSplash();
    OnStartupStep("show");
    m_mainFrame->show();
    m_mainFrame->raise();
    m_mainFrame->activateWindow();
    m_mainFrame->setAcceptDrops(true);

    CountRun();
    OnStartupStep("twain");
    if (IsTwainInstalled())
        SetFlags(kFlagTwain);
    OfferAutosaveRecovery();
    // The task window offers the first action of a start without a document; over a score from the command line
    // or a recovered one it would only stand in the way.
    if (GetOptionBool(kShowTaskWindowAtStart) && CountDocuments(7) == 0) {
        OnStartupStep("task window");
        m_mainFrame->PostCommand(kShowTaskWindowCommand);
    }
    m_exitCode = 0;
    return true;
}

void CParlivento4App::RegisterTemplates()
{
    auto scoreDocument = [] { return std::unique_ptr<platform::Document>(std::make_unique<CParlivento4Doc>()); };
    m_templates.push_back(std::make_unique<CParliventoMultiDocTemplate>(
        129, scoreDocument, [](CMultiExtDocTemplate& t, platform::Document& d) -> CChildFrame* {
            // A score is shown in score views; a MIDI file opened here has no score to show.
            // A score is shown in score views; its MIDI twin, and a document that has only a MIDI model, in the
            // MIDI overview.
            auto* document = dynamic_cast<CParlivento4Doc*>(&d);
            if (document && document->GetScore() && !MidiViewFrames::IsFramePending())
                return new CEMFFrame(t, d, [document] { return new CParlivento4View(document); });
            return MidiViewFrames::MakeFrame(t, d);
        }));
    m_templates.push_back(std::make_unique<CMultiExtDocTemplate>(20753, scoreDocument, MidiViewFrames::MakeFrame));
    m_templates.push_back(std::make_unique<CMultiExtDocTemplate>(
        130, [] { return std::unique_ptr<platform::Document>(std::make_unique<CImageDoc>()); }, CImageFrame::Make));
}

void CParlivento4App::CountRun()
{
    OnStartupStep("run counter");
    const bool firstRun = GetSettingInt(kRunCounter) == 0;
    SetSettingInt(kRunCounter, GetSettingInt(kRunCounter) + 1);
    const int runs = GetSettingInt(kRunCounter);
    if (runs % 1000 == 0) {
        RunCongratulation(runs);
        RunAboutBox(true);
    } else if (firstRun) {
        RunAboutBox(true);
    }
}

bool CParlivento4App::CheckMusicFont()
{
    OnStartupStep("music font");
    if (CMusicFont::Instance().GetError().isEmpty())
        return true;
    platform::MessageBox(kMusicFontWarning, platform::Buttons::Ok, platform::Icon::Warning);
    return false;
}

void CParlivento4App::StartMidi()
{
    // The playback window, the MIDI timer, the port manager and the echo come with the playback subsystem; the
    // custom instrument names are read here already.
    LoadCustomInstrumentNames(GetSettingString(kCustomInstrumentFile));
}

bool CParlivento4App::IsTwainInstalled()
{
    // The scanner library initialised is enough: devices are looked for only when the user scans or chooses one.
    return ScanLayerInitialise();
}

void CParlivento4App::OfferAutosaveRecovery()
{
    OnStartupStep("recovery");
    ::OfferAutosaveRecovery([this](const std::string&) {
        // As the New command with the recovery flag: the new score document opens the offered file as a document
        // of its own and gives itself up.
        CMultiExtDocTemplate* scores = GetTemplateByMask(1);
        if (scores == nullptr)
            return false;
        const int before = CountDocuments(1);
        SetFlags(kFlagRecover);
        scores->OpenDocumentFile("", true);
        ClearFlags(kFlagRecover);
        return CountDocuments(1) > before;
    });
}

void CParlivento4App::RunCongratulation(int runCount)
{
    QString text = Text(kCongratulation);
    text.replace(QStringLiteral("%1"), QString::number(runCount));
    platform::MessageBox(text.toStdString(), platform::Buttons::Ok, platform::Icon::Information);
}

void CParlivento4App::ShowSplash()
{
    m_splash = std::make_unique<CSplash>();
    m_splash->show();
    QCoreApplication::processEvents();
}

void CParlivento4App::CloseSplash()
{
    if (m_splash)
        m_splash->Close();
}

void CParlivento4App::OnFilesHandedOver(const QStringList& paths)
{
    qCInfo(lcShell).noquote() << "handed over:" << paths.join(QStringLiteral(", "));
    if (m_mainFrame) {
        if (m_mainFrame->isMinimized())
            m_mainFrame->showNormal();
        m_mainFrame->raise();
        m_mainFrame->activateWindow();
    }
    // Hand-overs that come while one is being opened (a refusal waits for the user) queue behind it, so that the
    // files open one after another in the order they came.
    m_handedOver.append(paths);
    if (m_openingHandedOver)
        return;
    m_openingHandedOver = true;
    while (!m_handedOver.isEmpty())
        OpenDocumentFile(m_handedOver.takeFirst().toStdString());
    m_openingHandedOver = false;
}

void CParlivento4App::ExitInstance()
{
    m_mainFrame.reset();
    for (const auto& docTemplate : m_templates)
        docTemplate->CloseAllDocuments();
    ScanLayerExit();
}

// Templates, documents, views ----------------------------------------------------------------------------------

void CParlivento4App::SetGoToKind(int kind)
{
    ClearFlags(kFlagGoToKind);
    SetFlags((static_cast<std::uint32_t>(kind) << 8) & kFlagGoToKind);
}

CMultiExtDocTemplate* CParlivento4App::GetTemplateByMask(int mask) const
{
    for (std::size_t i = 0; i < m_templates.size(); ++i)
        if (mask & (1 << i))
            return m_templates[i].get();
    return nullptr;
}

int CParlivento4App::CountDocuments(int mask) const
{
    int count = 0;
    for (std::size_t i = 0; i < m_templates.size(); ++i)
        if (mask & (1 << i))
            count += static_cast<int>(m_templates[i]->GetDocuments().size());
    return count;
}

int CParlivento4App::GetActiveViewKind(int mask) const
{
    const CChildFrame* frame = m_mainFrame ? m_mainFrame->GetActiveFrame() : nullptr;
    return frame && frame->GetActiveView() ? frame->GetViewKind() & mask : 0;
}

void CParlivento4App::SetFrameMode(int viewKind)
{
    if (m_mainFrame)
        m_mainFrame->SetFrameMode(viewKind);
}

void CParlivento4App::ShowFrameBars(int mode, bool force)
{
    if (m_mainFrame)
        m_mainFrame->ShowModeBars(mode, force);
}

void CParlivento4App::MarkAllInstrumentsChanged()
{
    for (const auto& docTemplate : m_templates)
        for (const auto& document : docTemplate->GetDocuments())
            if (auto* score = dynamic_cast<CParlivento4Doc*>(document.get()))
                score->GetInstrumentList().MarkAllChanged();
}

void CParlivento4App::UpdateAllDocuments()
{
    for (const auto& docTemplate : m_templates)
        for (const auto& document : docTemplate->GetDocuments())
            for (CChildFrame* frame : docTemplate->GetFrames(*document))
                if (QWidget* view = frame->widget())
                    view->update();
}

CMultiExtDocTemplate* CParlivento4App::FindTemplateForPath(const std::string& path) const
{
    for (const auto& docTemplate : m_templates) {
        platform::Document* document = nullptr;
        if (docTemplate->MatchDocType(path, document) >= CMultiExtDocTemplate::kNative)
            return docTemplate.get();
    }
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

platform::Document* CParlivento4App::OpenDocumentFile(const std::string& path)
{
    CMultiExtDocTemplate* docTemplate = FindTemplateForPath(path);
    if (docTemplate == nullptr)
        return nullptr;
    platform::Document* open = nullptr;
    if (docTemplate->MatchDocType(path, open) == CMultiExtDocTemplate::kAlreadyOpen && open) {
        bool reload = false;
        if (open->IsModified()) {
            QString text = Text(26);
            text.replace(QStringLiteral("%1"), QString::fromStdString(open->GetTitle()));
            reload = platform::MessageBox(text.toStdString(), platform::Buttons::YesNo, platform::Icon::Question) ==
                     platform::Answer::Yes;
        }
        if (!reload) {
            // The document is already open: its first window comes to the front instead of a second copy.
            const std::vector<CChildFrame*> frames = docTemplate->GetFrames(*open);
            if (!frames.empty() && m_mainFrame) {
                m_mainFrame->GetMdiArea()->setActiveSubWindow(frames.front());
                m_mainFrame->activateWindow();
            }
            return open->IsModified() ? nullptr : open;
        }
        docTemplate->CloseDocument(*open);
    }
    platform::Document* document = docTemplate->OpenDocumentFile(path, true);
    if (document)
        AddToRecentFileList(document->GetPathName());
    return document;
}

// Key filters -------------------------------------------------------------------------------------------------

bool CParlivento4App::FilterKeyEvent(QKeyEvent& event)
{
    if (m_keyboardMap && event.key() != Qt::Key_Space && m_keyboardMap(event))
        return true;
    return m_stepRecording && m_stepRecording(event);
}

bool CParlivento4App::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
         event->type() == QEvent::ShortcutOverride) &&
        watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key that a widget ignores goes on to its parents: it is filtered once, at its first receiver (the
        // focus widget, or the window when nothing has the focus), not again on its way up.
        const QWidget* focus = QApplication::focusWidget();
        const auto* widget = static_cast<QWidget*>(watched);
        if (focus && widget != focus && widget->isAncestorOf(focus))
            return false;
        if (FilterKeyEvent(*key)) {
            // A key that a filter takes is no shortcut either: accepting the override lets the press come.
            if (event->type() == QEvent::ShortcutOverride)
                key->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Worker calls -------------------------------------------------------------------------------------------------

namespace {

std::mutex& WorkerCallMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

int CParlivento4App::DoModalFromWorker(QDialog* dialog)
{
    std::lock_guard<std::mutex> serialised(WorkerCallMutex());
    if (!m_mainFrame || dialog == nullptr)
        return 0;
    return platform::RunOnUiThread([dialog] { return dialog->exec(); });
}

int CParlivento4App::MessageBoxFromWorker(const std::string& text, const std::string& caption)
{
    std::lock_guard<std::mutex> serialised(WorkerCallMutex());
    if (!m_mainFrame)
        return 0;
    const platform::MessageRequest request{text, caption, platform::Buttons::OkCancel, platform::Icon::None};
    const platform::Answer answer =
        platform::RunOnUiThread([&request] { return platform::CurrentUi().ShowMessage(request); });
    return answer == platform::Answer::Ok ? 1 : 2;
}
