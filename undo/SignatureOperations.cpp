/*
 * Undoable edits of clefs, key signatures and time signatures. Clefs and keys are addressed as
 * chunks in a measure, while a time signature is reached through the column that holds it. An
 * insertion resolves only as far as the place it inserts into, and a clef or key deletion resolves
 * down to the chunk itself. After a change the code renews what depends on it: clef chains, key
 * links and accidentals, or the spread of a time signature over columns. Key and time changes that
 * affect playback are then reported to the MIDI side, which has to see the finished state.
 */
#include "undo/SignatureOperations.h"

#include "midi/ScoreMidiSync.h"
#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace {
// The staff of the resolved measure, through the measure (the path's staff level is resolved as well).
CStaff* StaffOf(CMeasure* measure)
{
    return measure ? measure->GetStaff() : nullptr;
}

// Links the staff's keys again after a key was put in, changed or taken out at `measure`, and threads the
// accidentals of the measures that key governs (up to the next key that starts), whose notes' pitches read them.
// Only those measures are linked again: a step that sets the key of every measure of a long staff would otherwise
// walk the whole staff once per measure.
void RelinkKeysFrom(CMeasure* measure)
{
    CStaff* staff = StaffOf(measure);
    if (!staff)
        return;
    // A negative index means the staff does not list the measure; with no place to start from, all
    // the keys of the staff are linked again and no accidentals are threaded.
    const int first = staff->IndexOfMeasure(measure);
    if (first < 0) {
        staff->LinkKeySignatures();
        return;
    }
    // The end is exclusive: with first 4 and end 9, measures 4 to 8 are updated. Linking comes
    // before the loop because the accidentals depend on the key each measure is linked to.
    const int end = staff->LinkKeySignaturesFrom(first);
    for (int i = first; i < end; ++i) {
        if (CMeasure* each = staff->GetMeasure(i)) {
            // Its notes may sound otherwise now: the twin makes the measure again.
            each->UpdateAccidentals();
            MidiSyncMeasureChanged(each);
        }
    }
}
}  // namespace

// ---- clefs ----

COpClefIns::COpClefIns(CMeasure* measure, std::int32_t position, std::uint32_t id) : m_position(position)
{
    SetPathFromMeasure(measure);
    // The clef does not exist yet, so only its id is stored, without a target. Depth kToMeasure
    // keeps a later look-up from searching for it and failing.
    SetPathId(CScorePath::kChunk, id);
    SetDepth(kToMeasure);
}

bool COpClefIns::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* measure = Target<CMeasure>(CScorePath::kMeasure);
    const std::uint32_t id = GetPath().ids[CScorePath::kChunk];
    // Checked before anything is created: an id of 0 would read as an unused path level, and a
    // second chunk with the same id would make look-ups in the measure ambiguous.
    if (!id || measure->FindChunkById(id))
        return false;
    auto* clef = new CClefChunk(id);
    clef->SetPosition(m_position);
    measure->AddChunk(clef);
    // Rebuilt once the clef is in the measure, so that the chains include it.
    if (CStaff* staff = StaffOf(measure))
        staff->UpdateClefChains();
    return true;
}

std::unique_ptr<COperation> COpClefIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpClefDel>(new COpClefDel());
    CopyAddressTo(*inverse);
    // Must come after CopyAddressTo, which copies this operation's kToMeasure. The deletion needs
    // the clef itself, so its look-up has to go one level deeper.
    inverse->SetDepth(kToChunk);
    inverse->m_position = m_position;
    return inverse;
}

COpClefDel::COpClefDel(CClefChunk* clef) : m_position(clef->GetPosition())
{
    // The clef must stand in a measure; this fills the levels above it and marks the path
    // resolved.
    SetPathFromMeasure(clef->GetMeasure());
    SetPathEntry(CScorePath::kChunk, clef);
    SetDepth(kToChunk);
}

bool COpClefDel::Execute()
{
    if (!EnsureResolved())
        return false;
    // Target casts without a check, so the dynamic_cast is what proves that the chunk with this id
    // is a clef.
    auto* clef = dynamic_cast<CClefChunk*>(Target<CChunk>(CScorePath::kChunk));
    auto* measure = Target<CMeasure>(CScorePath::kMeasure);
    // The clef has to belong to the measure of the path, because it is detached from exactly that
    // measure.
    if (!clef || clef->GetMeasure() != measure)
        return false;
    // The clef pointer must not be used after this call; the rest works through the measure.
    clef->DetachFromMeasure(measure, true, nullptr);  // deletes the clef
    if (CStaff* staff = StaffOf(measure))
        staff->UpdateClefChains();
    return true;
}

std::unique_ptr<COperation> COpClefDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpClefIns>(new COpClefIns());
    CopyAddressTo(*inverse);
    // Back to kToMeasure: when the inverse runs the clef is gone, and a look-up down to the chunk
    // would fail. Id and position are restored here; a clef's type is the business of COpClefChg.
    inverse->SetDepth(kToMeasure);
    inverse->m_position = m_position;
    return inverse;
}

COpClefChg::COpClefChg(CClefChunk* clef, std::uint8_t type) : m_old(clef->GetType()), m_new(type)
{
    SetPathFromMeasure(clef->GetMeasure());
    SetPathEntry(CScorePath::kChunk, clef);
    SetDepth(kToChunk);
}

bool COpClefChg::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* clef = dynamic_cast<CClefChunk*>(Target<CChunk>(CScorePath::kChunk));
    if (!clef)
        return false;
    clef->SetType(m_new);
    // The chains are rebuilt after the new type is set, since a clef's type can matter to the
    // measures after it.
    if (CStaff* staff = StaffOf(Target<CMeasure>(CScorePath::kMeasure)))
        staff->UpdateClefChains();
    return true;
}

// Both directions need the clef to exist, so the copied depth kToChunk is right as it is.
std::unique_ptr<COperation> COpClefChg::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpClefChg>(new COpClefChg());
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

// ---- key signatures ----

namespace {

// A key signature changed where `measure` stands: the MIDI twin's key event of that measure is rendered again, and
// that of the next signature's first measure, which may now repeat the key before it or no longer do so.
void KeyChangedAt(const CMeasure* measure)
{
    MidiSyncMeasureChanged(measure);
    // Reads the links as they are after the change, so callers must run RelinkKeysFrom first where
    // links changed. After a deletion this is the signature the measure now holds, if there is
    // one.
    const CKeySignatureChunk* signature = measure ? measure->GetKeySignature() : nullptr;
    if (const CKeySignatureChunk* next = signature ? signature->GetNext() : nullptr)
        MidiSyncMeasureChanged(next->GetStartMeasure());
}

}  // namespace

COpKeySignatureIns::COpKeySignatureIns(CMeasure* measure, std::uint32_t id)
{
    SetPathFromMeasure(measure);
    // As with a clef, the id belongs to an object still to be made, so the look-up stops at the
    // measure.
    SetPathId(CScorePath::kChunk, id);
    SetDepth(kToMeasure);
}

bool COpKeySignatureIns::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* measure = Target<CMeasure>(CScorePath::kMeasure);
    const std::uint32_t id = GetPath().ids[CScorePath::kChunk];
    // Being governed by an earlier key is no obstacle; only a key that starts in this very measure
    // is.
    if (!id || measure->KeySignatureStartsHere())
        return false;
    auto* signature = new CKeySignatureChunk(id);  // its measures keep it
    // Only the starting measure is added here. RelinkKeysFrom then renews the links for the
    // measures that follow.
    signature->AddMeasure(measure);
    RelinkKeysFrom(measure);
    KeyChangedAt(measure);
    return true;
}

std::unique_ptr<COperation> COpKeySignatureIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpKeySignatureDel>(new COpKeySignatureDel());
    CopyAddressTo(*inverse);
    // Raised after the copy, because the deletion has to find the signature and not just its
    // measure.
    inverse->SetDepth(kToChunk);
    return inverse;
}

COpKeySignatureDel::COpKeySignatureDel(CKeySignatureChunk* signature)
{
    // A signature without a start measure leaves the levels from part to measure at 0 and the path
    // unresolved; only the chunk level is filled.
    if (CMeasure* first = signature->GetStartMeasure())
        SetPathFromMeasure(first);
    SetPathEntry(CScorePath::kChunk, signature);
    SetDepth(kToChunk);
}

bool COpKeySignatureDel::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* signature = dynamic_cast<CKeySignatureChunk*>(Target<CChunk>(CScorePath::kChunk));
    // Fetched before the deletion, because the signature can no longer be asked for its measure
    // afterwards.
    auto* measure = Target<CMeasure>(CScorePath::kMeasure);
    if (!signature)
        return false;
    delete signature;  // its measures let go of it
    // Runs after the delete so that linking no longer meets the old key, and its measures fall
    // under whichever key now governs them.
    RelinkKeysFrom(measure);
    KeyChangedAt(measure);
    return true;
}

std::unique_ptr<COperation> COpKeySignatureDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpKeySignatureIns>(new COpKeySignatureIns());
    CopyAddressTo(*inverse);
    // The signature will not exist when the inverse runs, so the look-up must end at the measure.
    // The insertion restores the id; count, mode and courtesy are set by COpKeySignatureChg.
    inverse->SetDepth(kToMeasure);
    return inverse;
}

COpKeySignatureChg::COpKeySignatureChg(CKeySignatureChunk* signature, std::uint8_t count, std::uint8_t mode,
                                       std::uint8_t courtesy)
    : m_new{count, mode, courtesy}, m_old{signature->GetCount(), signature->GetMode(), signature->GetCourtesy()}
{
    if (CMeasure* first = signature->GetStartMeasure())
        SetPathFromMeasure(first);
    SetPathEntry(CScorePath::kChunk, signature);
    SetDepth(kToChunk);
}

bool COpKeySignatureChg::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* signature = dynamic_cast<CKeySignatureChunk*>(Target<CChunk>(CScorePath::kChunk));
    if (!signature)
        return false;
    signature->SetValues(m_new[0], m_new[1], m_new[2]);
    // New values can alter the accidentals of every measure under this key, so links and
    // accidentals are renewed before KeyChangedAt reports the key event.
    RelinkKeysFrom(Target<CMeasure>(CScorePath::kMeasure));
    KeyChangedAt(signature->GetStartMeasure());
    return true;
}

std::unique_ptr<COperation> COpKeySignatureChg::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpKeySignatureChg>(new COpKeySignatureChg());
    CopyAddressTo(*inverse);
    // The order count, mode, courtesy is the same in both arrays. A change from {2, 0, 0} to {3,
    // 0, 0} gives an inverse that sets {2, 0, 0}.
    for (int i = 0; i < 3; ++i) {
        inverse->m_new[i] = m_old[i];
        inverse->m_old[i] = m_new[i];
    }
    return inverse;
}

COpKeySignatureMinorChg::COpKeySignatureMinorChg(CKeySignatureChunk* signature, bool minor)
    : m_new(minor), m_old(signature->IsMinor())
{
    if (CMeasure* first = signature->GetStartMeasure())
        SetPathFromMeasure(first);
    SetPathEntry(CScorePath::kChunk, signature);
    SetDepth(kToChunk);
}

bool COpKeySignatureMinorChg::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* signature = dynamic_cast<CKeySignatureChunk*>(Target<CChunk>(CScorePath::kChunk));
    if (!signature)
        return false;
    // Unlike COpKeySignatureChg this does not link keys or thread accidentals again; only the MIDI
    // key events are refreshed.
    signature->SetMinor(m_new);
    KeyChangedAt(signature->GetStartMeasure());
    return true;
}

std::unique_ptr<COperation> COpKeySignatureMinorChg::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpKeySignatureMinorChg>(new COpKeySignatureMinorChg());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

COpHideKeySignature::COpHideKeySignature(CKeySignatureChunk* signature, bool hidden)
    : m_new(hidden), m_old(signature->IsHidden())
{
    if (CMeasure* first = signature->GetStartMeasure())
        SetPathFromMeasure(first);
    SetPathEntry(CScorePath::kChunk, signature);
    SetDepth(kToChunk);
}

bool COpHideKeySignature::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* signature = dynamic_cast<CKeySignatureChunk*>(Target<CChunk>(CScorePath::kChunk));
    if (!signature)
        return false;
    // Visibility alone changes, so neither the key links nor the MIDI side are touched.
    signature->SetHidden(m_new);
    return true;
}

std::unique_ptr<COperation> COpHideKeySignature::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpHideKeySignature>(new COpHideKeySignature());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

// ---- time signatures ----

namespace {
// The column where a signature starts; null for a signature without columns (its operations then fail).
CSystem* FirstSystem(const CTimeSignatureChunk* signature)
{
    return signature->GetSystems().empty() ? nullptr : signature->GetSystems().front();
}

// The signature of the resolved column, or null.
CTimeSignatureChunk* SignatureOf(CSystem* system)
{
    return system ? system->GetTimeSignature() : nullptr;
}
}  // namespace

COpTimeSignatureIns::COpTimeSignatureIns(CSystem* system, std::uint32_t id) : m_id(id)
{
    // The path ends at the column, with the measure and chunk levels left at 0. The signature's id
    // is therefore kept apart in m_id, and the same address serves insertion and deletion.
    SetPathFromSystem(system, true);
    SetDepth(kToMeasure);
}

bool COpTimeSignatureIns::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* system = Target<CSystem>(CScorePath::kSystem);
    CSystemManager* manager = system->GetSystemManager();
    if (!manager || !m_id)
        return false;
    // May be null; the loop below then takes over the run of columns that have no signature.
    CTimeSignatureChunk* old = system->GetTimeSignature();
    CTimeSignatureChunk* signature = manager->NewTimeSignature(m_id, nullptr);
    // Takes over the unbroken run of columns that shared the old signature, from this one onward.
    // If columns 1 to 8 hold A and the new one goes in at 5, it gets 5 to 8 and A keeps 1 to 4. A
    // different signature at 9 ends the loop.
    for (CSystem* column = system; column && column->GetTimeSignature() == old; column = column->GetNext()) {
        if (old)
            old->RemoveSystem(column);
        signature->AddSystem(column);
    }
    // When the insertion falls on the old signature's first column, the old one has lost all its
    // columns and is removed here.
    manager->PruneTimeSignatures();
    MidiSyncSignatureChanged(*system);
    return true;
}

// The address is the same column, which holds the new signature after execution, so the deletion
// finds it there. The depth needs no change.
std::unique_ptr<COperation> COpTimeSignatureIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpTimeSignatureDel>(new COpTimeSignatureDel());
    CopyAddressTo(*inverse);
    inverse->m_id = m_id;
    return inverse;
}

COpTimeSignatureDel::COpTimeSignatureDel(CTimeSignatureChunk* signature) : m_id(signature->GetId())
{
    // Without a column the path stays empty, and Execute finds no signature to delete.
    if (CSystem* first = FirstSystem(signature))
        SetPathFromSystem(first, true);
    SetDepth(kToMeasure);
}

bool COpTimeSignatureDel::Execute()
{
    if (!EnsureResolved())
        return false;
    // The signature is found through its column and not by m_id, which is kept only so that the
    // inverse can create it under the same id.
    CTimeSignatureChunk* signature = SignatureOf(Target<CSystem>(CScorePath::kSystem));
    if (!signature || !signature->HasSystems())
        return false;
    CSystem* first = signature->GetSystems().front();
    // The column before the first decides who inherits. At the very start there is none, and the
    // columns are left without a signature.
    CSystem* before = first->GetPrevious();
    CTimeSignatureChunk* previous = before ? before->GetTimeSignature() : nullptr;
    CSystemManager* manager = first->GetSystemManager();
    // The reverse of the insertion's loop: with A on columns 1 to 4 and B on 5 to 8, deleting B
    // gives A all eight. Inserting at 5 again restores the same division.
    for (CSystem* column = first; column && column->GetTimeSignature() == signature; column = column->GetNext()) {
        signature->RemoveSystem(column);
        if (previous)
            previous->AddSystem(column);
    }
    if (manager)
        manager->PruneTimeSignatures();  // deletes the signature once no column holds it
    // The first column outlives the signature, so it can still be used to report the change; the
    // signature pointer cannot.
    MidiSyncSignatureChanged(*first);
    return true;
}

std::unique_ptr<COperation> COpTimeSignatureDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpTimeSignatureIns>(new COpTimeSignatureIns());
    CopyAddressTo(*inverse);
    // Id and column are enough to make the signature again; its numerator, denominator and
    // courtesy belong to COpTimeSignatureChg.
    inverse->m_id = m_id;
    return inverse;
}

// The courtesy flag is stored as 0 or 1 so that all three values fit one array and CreateInverse
// can exchange them in a single loop.
COpTimeSignatureChg::COpTimeSignatureChg(CTimeSignatureChunk* signature, std::int32_t numerator,
                                         std::int32_t denominator, bool courtesy)
    : m_new{numerator, denominator, courtesy ? 1 : 0},
      m_old{signature->GetNumerator(), signature->GetDenominator(), signature->HasCourtesy() ? 1 : 0}
{
    if (CSystem* first = FirstSystem(signature))
        SetPathFromSystem(first, true);
    SetDepth(kToMeasure);
}

bool COpTimeSignatureChg::Execute()
{
    if (!EnsureResolved())
        return false;
    CTimeSignatureChunk* signature = SignatureOf(Target<CSystem>(CScorePath::kSystem));
    // SetValues can refuse the values; the operation then fails and no MIDI update is sent.
    if (!signature || !signature->SetValues(m_new[0], m_new[1], m_new[2] != 0))
        return false;
    MidiSyncSignatureChanged(*Target<CSystem>(CScorePath::kSystem));
    return true;
}

std::unique_ptr<COperation> COpTimeSignatureChg::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpTimeSignatureChg>(new COpTimeSignatureChg());
    CopyAddressTo(*inverse);
    // Going from {4, 4, 0} to {3, 4, 1}, the inverse sets {4, 4, 0}, which also turns the courtesy
    // flag off again.
    for (int i = 0; i < 3; ++i) {
        inverse->m_new[i] = m_old[i];
        inverse->m_old[i] = m_new[i];
    }
    return inverse;
}

COpHideTimeSignature::COpHideTimeSignature(CTimeSignatureChunk* signature, bool hidden)
    : m_new(hidden), m_old(signature->IsHidden())
{
    if (CSystem* first = FirstSystem(signature))
        SetPathFromSystem(first, true);
    SetDepth(kToMeasure);
}

bool COpHideTimeSignature::Execute()
{
    if (!EnsureResolved())
        return false;
    // Looked up through the column on every execution, so a signature that was deleted and made
    // again in between is still found.
    CTimeSignatureChunk* signature = SignatureOf(Target<CSystem>(CScorePath::kSystem));
    if (!signature)
        return false;
    // Hiding changes neither values nor columns, so there is nothing to prune or to report to the
    // MIDI side.
    signature->SetHidden(m_new);
    return true;
}

std::unique_ptr<COperation> COpHideTimeSignature::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpHideTimeSignature>(new COpHideTimeSignature());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}
