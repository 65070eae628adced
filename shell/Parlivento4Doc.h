#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Document.h"
#include "recognition/RecogStatistics.h"
#include "shell/Autosave.h"
#include "score/ModelDocument.h"

class CScore;
class CPart;
class CHint;
class CMidi;
class CMidiInstrumentList;
class CMidiPart;
class CMidiTrack;
class QWidget;
class IMidiPathRoot;
class IScorePathRoot;

// The document of a score or of a MIDI file. Its model side (CModelDocument) owns the undo stack, the object-id
// counter from which every id of the document comes, the editing transaction made over both, the score and the
// MIDI model; this class counts edits for the autosave. Path, title and modified flag are those of every document
// (platform::Document). Its settings store holds the "Document Preferences", which travel in the score file. A
// score document owns a score and its MIDI twin; a MIDI-only document owns only a MIDI model. It opens files by
// their extension, saves and exports itself, and keeps a recovery file through its autosave. Needs no display:
// views and frames reach it, it does not reach them.
class CParlivento4Doc : public CModelDocument, public platform::Document {
public:
    CParlivento4Doc();
    CParlivento4Doc(const CParlivento4Doc&) = delete;
    CParlivento4Doc& operator=(const CParlivento4Doc&) = delete;
    virtual ~CParlivento4Doc();

    // The MIDI model of the document (see CModelDocument); a new model is not the score's twin.
    void SetMidi(std::unique_ptr<CMidi> midi) override;

    // Counts one edit (each push, undo and redo of a score document) for the autosave; an installed hook sees it
    // as well.
    void OnEdit() override;
    void SetModifiedFlag(bool modified = true) override { platform::Document::SetModifiedFlag(modified); }
    // Timer 1 is the one-minute timer of the score frames: one autosave tick.
    void OnTimer(int timerId);
    CAutosave& GetAutosave() { return m_autosave; }

    // Framework steps. A new document takes its content by the application's flags (recovery, new MIDI
    // document); opening reads the file by the extension of its name; the framework's save (on closing) writes
    // the document in its own kind; closing a modified document asks whether to save it first.
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;
    bool SaveModified() override;
    // Writes the score as ENF to `path` without touching the path, title or modified flag and without a message;
    // false without a score or when the file could not be written.
    bool SaveEnfTo(const std::string& path);
    // Fills this new document with a copy of one part of another document, with that document's settings.
    bool InitFromPart(const CParlivento4Doc& source, const CPart& part);
    // A new visible score document of the score template filled from one part of `source` (InitFromPart); null
    // when the template cannot make it.
    static CParlivento4Doc* NewFromPart(const CParlivento4Doc& source, const CPart& part);

    // Save, Save As and the export dispatcher. Export types: 0 ENF, 1 MIDI format 0, 2 MIDI format 1,
    // 3 MusicXML, 4 NIFF, 5 FFIN, 6 NIFF short forms, 7 NIFF with further options. Export answers whether the
    // file was written.
    enum ExportType : unsigned { kExportEnf = 0, kExportMidi0 = 1, kExportMidi1 = 2, kExportMusicXml = 3,
                                 kExportNiff = 4, kExportFfin = 5, kExportNiffShort = 6, kExportNiffFull = 7 };
    bool OnFileSave();
    bool OnFileSaveAs();
    bool Export(const std::string& path, unsigned type, bool quiet);
    bool ExportMidiFormat1(const std::string& path);
    // NIFF (types 4, 6, 7: one file per score part, the user told first when there are several) and FFIN (type 5:
    // every score part in one file), from a freshly paginated score; a failure is shown naming the file.
    bool ExportNiff(const std::string& path, unsigned type);
    // The name Save As proposes: the path, else the score's title with ".enf", else "Unnamed.enf"; without the
    // extension of the file name.
    std::string GetSaveAsName() const;

    // A score document owns its score; a MIDI-only document has a MIDI model and no score.
    bool IsMidiOnly() const { return !HasScore() && m_midi != nullptr; }
    // The document has a MIDI model of its own: the twin of its score, or the model of a MIDI file.
    bool HasMidi() const;
    // The score of which the MIDI model is the twin; null for a MIDI-only document.
    CScore* GetTwinScore() const { return m_midiIsTwin || IsTwinDeferred() ? m_score.get() : nullptr; }

    bool IsRecognised() const { return m_recognised; }
    void SetRecognised(bool recognised) { m_recognised = recognised; }
    bool IsRetrieved() const { return m_retrieved; }
    void SetRetrieved(bool retrieved) { m_retrieved = retrieved; }
    bool IsPostRecognitionDone() const { return m_postRecognitionDone; }
    void SetPostRecognitionDone(bool done) { m_postRecognitionDone = done; }
    // What the last recognition run found; the System Report shows it.
    const TRecogStatistics& GetRecognitionStatistics() const { return m_recogStatistics; }
    void SetRecognitionStatistics(const TRecogStatistics& statistics) { m_recogStatistics = statistics; }
    // Clear while the document is being opened, created or exported.
    bool IsReady() const { return m_ready; }
    bool IsBusy() const { return m_busy; }
    // Busy while a job changes the score on another thread: the autosave holds its saves until the job is done and
    // the document refuses its commands, so no half-changed score is saved or edited.
    void SetBusy(bool busy);

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override;

    // What making a new document needs of later parts of the program: recognition, the MIDI-to-notation
    // conversion, a new MIDI document with its track view and the new-score dialog. Each fills the document and
    // answers whether it made one; a missing hook fails the new document.
    struct NewDocumentHooks {
        std::function<bool(CParlivento4Doc&)> recognize;
        std::function<bool(CParlivento4Doc&)> convertMidi;
        std::function<bool(CParlivento4Doc&)> newMidi;
        std::function<bool(CParlivento4Doc&)> newScore;
    };
    static NewDocumentHooks& GetNewDocumentHooks();

    // Opens a recovery file as a score document of its own, without a path and modified; null when it did not
    // open.
    static CParlivento4Doc* OpenRecoveryFile(const std::string& path);

    // The framework's close: the MIDI model stops playing (a recording is ended and kept), its position goes back
    // to the start and the MIDI views are told (hint 12); the playback console lets go of the document.
    void OnCloseDocument() override;

    // What the document needs of the playback console, the recording commands and the MIDI views, which later
    // parts of the program make and which install these hooks; a missing hook does nothing unless said.
    struct MidiWindowHooks {
        // Ends the recording of the document's MIDI model and takes what was recorded into the document; when
        // missing, closing stops the player (with a rewind) as for a plain stop.
        std::function<void(CParlivento4Doc&)> stopRecording;
        // Shows the playback console for the document's MIDI model (a MIDI file was opened).
        std::function<void(CParlivento4Doc&)> showConsole;
        // When the console shows this document's MIDI model, it takes its view away from the document.
        std::function<void(CParlivento4Doc&)> detachConsoleView;
        // Opens a MIDI view of `kind` (the index of the view templates) in a new frame of the document, pointed at
        // the part and the track (either may be null), and answers the view; null when there is none of that kind.
        std::function<QWidget*(CParlivento4Doc&, int kind, CMidiPart* part, CMidiTrack* track)> openMidiView;
    };
    static MidiWindowHooks& GetMidiWindowHooks();
    // A new MIDI view of the document (see the hook); null without one.
    QWidget* OpenMidiView(int kind, CMidiPart* part, CMidiTrack* track);
    // What the next Play-Pause records into (the recording commands arm it, and the overview of the track's part
    // shows it): the track and a second track, the value of each (the voice of a staff's track or the channel of
    // another track to record into, taken from the track when it is armed; kNoValue when none), the key at which
    // input splits between the two, and the kind of recording armed. Armed while a track is set.
    struct TRecordingTarget {
        static constexpr int kNoValue = -1;
        CMidiTrack* track = nullptr;        // not owned: the model's
        CMidiTrack* secondTrack = nullptr;  // not owned
        int value = kNoValue;
        int secondValue = kNoValue;
        int option = 0;
        bool drumKit = false;
        bool stepTime = false;
        bool newTrack = false;
    };
    TRecordingTarget& GetRecordingTarget() { return m_recordingTarget; }
    const TRecordingTarget& GetRecordingTarget() const { return m_recordingTarget; }
    // Whether a recording is armed (Play-Pause then records).
    bool HasTrackFocus() const override { return m_recordingTarget.track != nullptr; }
    // Disarms: no track, no option, no drum kit (step time stays as chosen).
    void ClearRecordingTarget();

    // A view of the document became active: rehearsal marks as letters by document option 8224, and the palettes
    // redraw their pictures and the tool cursor.
    void OnActivate();
    // Gives the frame of `view` the title suffix " : " and `text` (none for an empty text).
    static void SetViewFrameTitle(QWidget* view, const std::string& text);

private:
    // The update of the commands the document answers itself (false for the others).
    bool UpdateOwnCommand(unsigned id, platform::CmdUI& ui);
    static constexpr unsigned kSaveCommand = 57603;
    static constexpr unsigned kSaveAsCommand = 57604;
    static constexpr unsigned kInstrumentTemplatesCommand = 32816;
    // Edit > Generate Drum Pattern...: a drum pattern file from the percussion notes of the MIDI model.
    static constexpr unsigned kDrumPatternGeneratorCommand = 22466;
    static constexpr unsigned kDefaultTempoCommand = 32889;
    static constexpr unsigned kAskToSave = 61699;  // "Save changes to %1?"

    // Whether Save must ask for a name: no path, a recognised score, or a score whose file is no ENF file.
    bool NeedsSaveAs() const;
    // The editor's mode bits of the palette set: `remove` cleared, `add` set; then the main frame resets its
    // tools and palettes.
    static void SetEditModes(std::uint32_t remove, std::uint32_t add);
    // One more in the application's usage counter `counter`.
    static void CountUse(int counter);
    // Retitles the frames of the document after its path changed.
    void UpdateFrameTitles();
    // Makes the MIDI twin of the score.
    void CreateTwin();
    // The deferred twin's build: the twin made, then the measures its build marked rebuilt with their groups.
    void BuildTwin() override;
    // After a document was opened or made: the main frame applies the stored palette placement and, when asked,
    // resets its tools and palettes.
    void PlacePalettes(bool resetTools);
    bool OpenScoreFile(const std::string& path);
    bool OpenMidiFile(const std::string& path);
    bool ExportEnf(const std::string& path);
    bool ExportMidi(const std::string& path, int format, bool quiet);
    // Output that no writer of the program makes yet: a message naming the file.
    bool ExportUnavailable(const std::string& path, const char* format);

    bool m_midiIsTwin = false;         // the MIDI model was made from the score
    bool m_busy = false;
    bool m_recognised = false;
    bool m_postRecognitionDone = false;
    TRecogStatistics m_recogStatistics;
    bool m_retrieved = false;
    bool m_ready = true;
    TRecordingTarget m_recordingTarget;
    CAutosave m_autosave{this};        // its destruction deletes the recovery file
};
