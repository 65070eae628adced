#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Document.h"
#include "shell/SettingsOwners.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

class CScore;
class CHint;
class CMidi;
class IMidiPathRoot;
class IScorePathRoot;

// The document of a score or of a MIDI file. It owns the undo stack, the object-id counter from which every id
// of the document comes, and the editing transaction made over both; it counts edits for the autosave. Path,
// title and modified flag are those of every document (platform::Document). Its settings store holds the
// "Document Preferences", which travel in the score file. Needs no display: views and frames reach it, it does
// not reach them.
class CParlivento4Doc : public CDocumentSettingsOwner, public platform::Document {
public:
    CParlivento4Doc();
    CParlivento4Doc(const CParlivento4Doc&) = delete;
    CParlivento4Doc& operator=(const CParlivento4Doc&) = delete;
    virtual ~CParlivento4Doc();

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

    // The MIDI model of the document, owned by it (the twin of its score, or the model of a MIDI file).
    void SetMidi(std::unique_ptr<CMidi> midi);
    CMidi* GetMidi() const { return m_midi.get(); }

    // Passes a hint of the MIDI model to the document's MIDI views except `sender`; the views install their
    // listener here.
    using MidiViewsListener = std::function<void(void* sender, std::uint32_t code, CHint* hint)>;
    void UpdateMidiViews(void* sender, std::uint32_t code, CHint* hint);
    void SetMidiViewsListener(MidiViewsListener listener) { m_midiViewsListener = std::move(listener); }

    // Counts one edit (each push, undo and redo of a score document); the autosave installs its counter here.
    void OnEdit();
    void SetEditHook(std::function<void()> hook) { m_editHook = std::move(hook); }

private:
    COperationStack m_undoStack;
    std::atomic<std::uint32_t> m_objectIdCounter{0};
    std::unique_ptr<COperationTransaction> m_transaction;
    IScorePathRoot* m_scoreRoot = nullptr;  // not owned
    IMidiPathRoot* m_midiRoot = nullptr;    // not owned
    std::function<void()> m_editHook;
    std::unique_ptr<CScore> m_score;  // destroyed first (see the destructor)
    MidiViewsListener m_midiViewsListener;
    std::unique_ptr<CMidi> m_midi;    // destroyed right after the score
};
