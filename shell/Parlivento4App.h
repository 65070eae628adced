#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>

#include "image/ImgBitmap.h"
#include "platform/CommandTarget.h"
#include "core/SettingsOwners.h"
#include "score/PasteContext.h"

class IScoreEditorHooks;
class CMainFrame;
class CMultiExtDocTemplate;
class CSingleInstance;
class CSplash;
class QDialog;
class QKeyEvent;
class QMenu;
namespace platform {
class Document;
}

// The application object: it starts the program (InitInstance), owns the program preferences and internal
// values (its settings store, published through AppProperties), the three document templates (score, MIDI,
// page images), the splash and a word of flags through which commands pass one-shot requests to the code that
// makes documents; it answers the application's commands and shuts the program down. One exists while the
// program runs; main() owns it, and it points to the main frame (owned by main() as well).
class CParlivento4App : public QObject, public CAppSettingsOwner, public platform::CommandTarget {
    Q_OBJECT
public:
    // The flags word.
    enum Flag : std::uint32_t {
        kFlagRecognize = 0x1,
        kFlagConvertMidi = 0x2,
        kFlagOpenFilterChosen = 0x4,
        kFlagGoToKind = 0x300,  // two bits: the Go To dialog's first kind plus 1
        kFlagQuietExport = 0x400,
        kFlagTwain = 0x1000,
        kFlagRecover = 0x10000,
        kFlagNewMidi = 0x20000,
        kFlagMidiInput = 0x40000,
        kFlagConvertOnView = 0x80000,
    };

    CParlivento4App();
    ~CParlivento4App() override;

    // Start-up with the files named on the command line; false when the program is to end at once (see
    // GetExitCode). With single-instance checking off (tests), no other instance is looked for.
    bool InitInstance(const QStringList& files);
    void SetSingleInstance(bool on) { m_singleInstance = on; }
    // 0 after a hand-over to a running instance, 1 after a failed start-up.
    int GetExitCode() const { return m_exitCode; }
    void ExitInstance();

    CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }

    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags |= flags; }
    void ClearFlags(std::uint32_t flags) { m_flags &= ~flags; }
    // The Go To kind (1 part, 2 page, 3 position) in the flags, as the status bar's panes set it.
    void SetGoToKind(int kind);

    // Templates in registration order; mask bit 1 the score template, 2 MIDI, 4 images.
    const std::vector<std::unique_ptr<CMultiExtDocTemplate>>& GetTemplates() const { return m_templates; }
    // The program's paste context (null before start-up).
    CPasteContext* GetPasteContext() const { return m_pasteContext.get(); }
    CMultiExtDocTemplate* GetTemplateByMask(int mask) const;
    int CountDocuments(int mask) const;
    // Bit 1 of `mask` for a score view, 4 for an image view, 2 for a MIDI view, 0 for any other view or none.
    int GetActiveViewKind(int mask) const;
    void SetFrameMode(int viewKind);
    void ShowFrameBars(int mode, bool force);
    // Repaints every view of every open document.
    // Every instrument of every open document's instrument list is marked changed, so that ports and programs
    // are sent again (the MIDI devices changed).
    void MarkAllInstrumentsChanged();
    void UpdateAllDocuments();

    // The template that opens `path`: the first whose MatchDocType answers kNative or more, else the first
    // template (which opens the file as foreign); null without templates.
    CMultiExtDocTemplate* FindTemplateForPath(const std::string& path) const;
    // Opens `path`; an already open document is activated instead (or, when modified, reloaded on request).
    platform::Document* OpenDocumentFile(const std::string& path);
    // The recent-file list (4 entries, newest first).
    std::vector<std::string> GetRecentFiles() const;
    void AddToRecentFileList(const std::string& path);

    // The image file whose pages a new recognition document reads: set where scanned pages were saved into one
    // file, or by an image view's Recognize command; the recognition job takes it and empties it.
    const std::string& GetRecognitionImagePath() const { return m_recognitionImagePath; }
    void SetRecognitionImagePath(std::string path) { m_recognitionImagePath = std::move(path); }

    void ShowTaskWindow();
    void ShowAboutBox();

    // Scanning (File > Scan Music > Acquire): the program's scan dialog, or with bit 0x8 of setting 208 the
    // scanner's own settings before every page, then what becomes of the pages.
    void OnScanAcquire();
    void ScanWithScannerInterface();
    // Select Scanner: the devices the scanner library lists; the choice is kept in the profile.
    void SelectTwainSource();
    // What becomes of scanned pages (working polarity). Each step that takes pages out of the list leaves it
    // empty; a step that stops early leaves the pages with the caller.
    // Asks for a file (Group 4 or uncompressed TIFF), writes every page into it, lists it among the recent files
    // and, with `recognize`, starts the recognition of it.
    void SaveScansAndRecognize(std::vector<ImgBitmapPtr>& pages, bool recognize);
    // A new page-image document of the pages, modified, with the selection tool, in the image layout.
    void OpenScansAsImages(std::vector<ImgBitmapPtr>& pages);
    static void DiscardScans(std::vector<ImgBitmapPtr>& pages);

    // New ENF (57600), New MIDI (32923), MIDI input (32913) and Recognize (32863) are there only while the part
    // of the program that fills such a document has installed its hook (CParlivento4Doc::NewDocumentHooks).
    bool CanMakeNewDocument(unsigned command) const;
    // The command's flags, then the score or MIDI template makes a new visible document; the flags are cleared
    // afterwards whatever the document made of them.
    void NewDocument(unsigned command);
    // Hands a web address or file to the desktop; a failure is said. False when nothing opened it.
    bool OpenExternal(const std::string& target);

    // For worker threads: runs the dialog modally or shows a message box (OK and Cancel) on the user-interface
    // thread and answers its result; 0 when there is no main window. Calls from several workers are taken one
    // after the other; each waits, without polling, until its call has run.
    int DoModalFromWorker(QDialog* dialog);
    int MessageBoxFromWorker(const std::string& text, const std::string& caption);

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override;

    // Filters that see key presses and releases before any window does: the PC-keyboard note map (never given
    // the space bar), then the step-recording palette. Each answers true when it consumed the event; their owners
    // install them, and an empty filter removes one. Before a press a filter is asked with the press's shortcut
    // override (QEvent::ShortcutOverride): it answers whether it will take the key, and acts only on the press, so
    // that a key it takes fires no shortcut.
    using KeyFilter = std::function<bool(QKeyEvent&)>;
    void SetKeyboardMapFilter(KeyFilter filter) { m_keyboardMap = std::move(filter); }
    void SetStepRecordingFilter(KeyFilter filter) { m_stepRecording = std::move(filter); }
    // True when a filter consumed the key event.
    bool FilterKeyEvent(QKeyEvent& event);

    // Seconds since this object was made (for the About box's running time).
    std::int64_t GetRunningSeconds() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Each step of start-up reports its name here before it runs.
    virtual void OnStartupStep(const char* name) { (void)name; }
    // Pieces of start-up that other parts of the program provide; tests replace them.
    virtual bool CheckMusicFont();
    virtual void StartMidi();
    virtual bool IsTwainInstalled();
    virtual void OfferAutosaveRecovery();
    virtual void RunCongratulation(int runCount);
    virtual void RunAboutBox(bool firstRun);
    virtual void RunTaskWindow();
    // The dialogs of scanning: the scan dialog (the pages it scanned in `pages`; OK or Cancel) and the post-scan
    // question (with "Scan Next Page" when `nextPage`: OK, 1024, 1025 or Cancel).
    virtual int RunScanDialog(std::vector<ImgBitmapPtr>* pages);
    virtual int RunPostScanDialog(bool nextPage);
    virtual void ShowSplash();
    virtual void CloseSplash();
    // The address of a help page (334 manual online, 331 interactive manual, 336 updates) from the string
    // table; empty when the program has none, and the command is then disabled.
    virtual std::string GetHelpAddress(unsigned command) const;

private:
    void RegisterTemplates();
    void OnFilesHandedOver(const QStringList& paths);
    void CountRun();
    void OnFileOpen();
    void OpenWithFilter(int filterIndex);
    // The manual in the program folder, else one that the user finds (remembered in setting 1538).
    void OnManualOnComputer();
    // Opens the manual's PDF file on the desktop, or says where it is when no program there shows PDF files.
    void OpenManual(const std::string& path);
    bool OnToggleCommand(unsigned id);

    std::uint32_t m_flags = 0;
    std::vector<std::unique_ptr<CMultiExtDocTemplate>> m_templates;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<CSplash> m_splash;
    // The fragment that Copy and Cut make, pasted into any score while the program runs; the editing code of the
    // score editor's band and paste modes; the paste options dialog.
    std::unique_ptr<CPasteContext> m_pasteContext;
    std::unique_ptr<IScoreEditorHooks> m_editorHooks;
    std::unique_ptr<CPasteContext::IOptionsDialog> m_pasteDialog;
    CSingleInstance* m_instance = nullptr;  // owned (Qt child)
    bool m_singleInstance = true;
    QStringList m_handedOver;          // paths handed over and not yet opened
    bool m_openingHandedOver = false;  // the hand-over queue is being worked through
    int m_exitCode = 1;
    std::int64_t m_startMs;
    KeyFilter m_keyboardMap;
    KeyFilter m_stepRecording;
    std::string m_recognitionImagePath;
};

// The application object, published during start-up; null before and after.
CParlivento4App* GetApp();

// Shows the critical-error message (string 1176) once for an exception that escaped the handling of an event or
// command; the program goes on.
void ReportCriticalError();
