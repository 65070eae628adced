#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/SettingsOwners.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

class CScore;
class CHint;
class CMidi;
class CMidiInstrumentList;
class IMidiPathRoot;
class IScorePathRoot;

// What the model (score, notation, MIDI model, undo operations) needs of the document that owns it: the undo
// stack and the editing transaction over it, the object-id counter from which every id of the document comes, the
// document's settings store (the "Document Preferences", which travel in the score file), the MIDI channel
// records, the roots in which operations find their targets, the score and the MIDI model it owns, the MIDI views
// it tells about changes, and the count of edits. The application's document (CParlivento4Doc) derives from it
// and adds files, frames and the autosave; a model document alone serves work that needs a document of its own
// without a window (a MIDI-to-notation conversion's copy, the model's tests). Owns the undo stack, the
// transaction, the score, the MIDI model and the channel records.
class CModelDocument : public CDocumentSettingsOwner {
public:
    CModelDocument();
    CModelDocument(const CModelDocument&) = delete;
    CModelDocument& operator=(const CModelDocument&) = delete;
    virtual ~CModelDocument();

    // Makes the editing transaction over the undo stack and the id counter, replacing an earlier one; done when a
    // new document is started, a file is opened or a document is made from a part.
    COperationTransaction& CreateTransaction();
    // The editing transaction; null until CreateTransaction.
    COperationTransaction* GetTransaction() const { return m_transaction.get(); }
    COperationStack& GetUndoStack() { return m_undoStack; }
    const COperationStack& GetUndoStack() const { return m_undoStack; }

    // The object-id counter: 0 in a new document; every id handed out is its value after an increment.
    // New ids are drawn through the transaction (COperationTransaction::NewObjectId).
    std::atomic<std::uint32_t>& GetObjectIdCounter() { return m_objectIdCounter; }

    // The score tree in which score operations find their targets, and the MIDI model for MIDI operations. The
    // score and the MIDI model attach themselves here; the document does not own them through these links.
    IScorePathRoot* GetScorePathRoot() const { return m_scoreRoot; }
    void AttachScorePathRoot(IScorePathRoot* score) { m_scoreRoot = score; }
    IMidiPathRoot* GetMidiPathRoot() const { return m_midiRoot; }
    void AttachMidiPathRoot(IMidiPathRoot* midi) { m_midiRoot = midi; }
    // A score document holds a score of its own; a MIDI-only document does not. Taking a score makes the score's
    // document this one (so that its look-ups serve the score operations); a previous score is destroyed.
    void SetScore(std::unique_ptr<CScore> score);
    CScore* GetScore() const { return m_score.get(); }
    bool HasScore() const { return m_score != nullptr || m_scoreRoot != nullptr; }

    // The MIDI model of the document, owned by it (the twin of its score, or the model of a MIDI file). A twin
    // whose build was put off (DeferTwin) is built here, on the first call, from the score as it then stands.
    virtual void SetMidi(std::unique_ptr<CMidi> midi);
    CMidi* GetMidi() const
    {
        if (m_twinDeferred)
            BuildDeferredTwin();
        return m_midi.get();
    }
    // The MIDI model as it is now, never building a deferred twin: for readers to whom a twin not yet built means
    // what it would say (nothing plays, nothing records), such as the updates of commands and the drawing of views.
    CMidi* GetBuiltMidi() const { return m_midi.get(); }
    // Puts off the build of the score's twin until something needs it (GetMidi): opening a long score, reading
    // it and turning its pages then cost no twin. The first edit builds it before it changes the score (see
    // COperationTransaction::Begin). Nothing without a score; a model set or released meanwhile cancels it.
    void DeferTwin() { m_twinDeferred = m_score != nullptr; }
    // Whether the score has a twin that is not built yet.
    bool IsTwinDeferred() const { return m_twinDeferred; }
    // The document's MIDI channel records, made on first use; they outlive the MIDI models made for the document.
    CMidiInstrumentList& GetInstrumentList();

    // Whether the next play of the MIDI model records (a recording is armed); the application's document says.
    virtual bool HasTrackFocus() const { return false; }

    // Passes a hint of the MIDI model to the document's MIDI views except `sender`; the views install their
    // listener here.
    using MidiViewsListener = std::function<void(void* sender, std::uint32_t code, CHint* hint)>;
    void UpdateMidiViews(void* sender, std::uint32_t code, CHint* hint);
    void SetMidiViewsListener(MidiViewsListener listener) { m_midiViewsListener = std::move(listener); }

    // Counts one edit (each push, undo and redo of a score document): an installed hook sees it.
    virtual void OnEdit();
    void SetEditHook(std::function<void()> hook) { m_editHook = std::move(hook); }
    // Marks the document changed since it was last saved; a document without a file keeps no such mark.
    virtual void SetModifiedFlag(bool modified = true);

protected:
    // Builds the twin of the score now (the document that defers it says how); nothing here.
    virtual void BuildTwin() {}
    // Destroys the score, then its MIDI twin, then the transaction, the undo steps and the channel records, in
    // that order, while everything they may tell the document about is still there. Done again safely.
    void ReleaseModel();

    // The document's own code works on these directly.
    COperationStack m_undoStack;
    std::atomic<std::uint32_t> m_objectIdCounter{0};
    std::unique_ptr<COperationTransaction> m_transaction;
    IScorePathRoot* m_scoreRoot = nullptr;  // not owned
    IMidiPathRoot* m_midiRoot = nullptr;    // not owned
    std::function<void()> m_editHook;
    std::unique_ptr<CScore> m_score;  // destroyed first (see ReleaseModel)
    MidiViewsListener m_midiViewsListener;
    std::unique_ptr<CMidi> m_midi;    // destroyed right after the score
    std::unique_ptr<CMidiInstrumentList> m_instruments;  // destroyed after the MIDI model, whose events use it

private:
    // The deferred build: once, by BuildTwin (the model itself changes, not what the document answers of it).
    void BuildDeferredTwin() const;
    mutable bool m_twinDeferred = false;
};
