/*
 * Carries out undoable changes to the structure of a MIDI model: its division, its tracks, systems
 * and measures, and the time signatures of its systems. Apart from the division, which is set on
 * the model directly, each operation keeps a path of ids, resolves it at the start of Execute and
 * then works through the part, track or system found. An insertion resolves only as far as the
 * parent and carries the new object's id further down the path, while a removal resolves the
 * object itself. Each inverse copies the path and, between insertion and removal, changes the
 * depth, so an object comes back under the id it had.
 */
#include "undo/MidiStructureOps.h"

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "score/ModelDocument.h"

// ---- Division ----

COpMidiDivisionChg::COpMidiDivisionChg(CMidi* midi, std::int32_t division)
    : m_model(midi), m_oldDivision(midi ? midi->GetDivision() : CMidi::kDefaultDivision), m_newDivision(division)
{
    // Execute uses m_model alone, so no path level is resolved.
    SetDepth(-1);
}

void COpMidiDivisionChg::SetDocument(CModelDocument* document)
{
    CMidiAtomOperation::SetDocument(document);
    if (document && document->GetMidi())
        m_model = document->GetMidi();
}

std::unique_ptr<COperation> COpMidiDivisionChg::CreateInverse() const
{
    auto inverse = std::make_unique<COpMidiDivisionChg>(m_model, m_oldDivision);
    // The constructor has just read the old value from the model, which is right only if this
    // change has already run. For 480 to 960 with the inverse made beforehand, it would read 480;
    // this line makes it 960 in either case.
    inverse->m_oldDivision = m_newDivision;
    CopyAddressTo(*inverse);
    return inverse;
}

bool COpMidiDivisionChg::Execute()
{
    return m_model && m_model->SetDivision(m_newDivision);
}

// ---- Tracks ----

COpMidiTrackIns::COpMidiTrackIns(CMidiPart* part, std::int32_t id, int index, std::string name)
    : m_name(std::move(name)), m_index(index)
{
    SetPathFromPart(part);
    // No track has this id yet. The depth stops at the part, so Resolve does not look for the
    // track, and Execute reads the id from the path.
    SetPathId(CMidiPath::kTrack, static_cast<std::uint32_t>(id));
    SetDepth(kToPart);
}

std::unique_ptr<COperation> COpMidiTrackIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiTrackDel>(new COpMidiTrackDel());
    CopyAddressTo(*inverse);
    // Set after the address is copied, so that the removal's own depth stands: it must find the
    // track, where the insertion stopped at the part.
    inverse->SetDepth(kToTrack);
    inverse->m_name = m_name;
    inverse->m_index = m_index;
    return inverse;
}

bool COpMidiTrackIns::Execute()
{
    if (!Resolve())
        return false;
    auto* part = Target<CMidiPart>(CMidiPath::kPart);
    const auto id = static_cast<std::int32_t>(GetPath().ids[CMidiPath::kTrack]);
    // An id already present in the part is refused, so running the insertion twice does not make
    // two tracks with one id.
    if (!part || part->FindTrackById(id))
        return false;
    auto track = std::make_unique<CMidiTrack>(id, part, false);
    track->SetOwnName(m_name);
    return part->InsertTrack(m_index, std::move(track));
}

// The index is read while the track still stands in its part, so the inverse can put it back in
// the same place; without a part it is 0. Name and index are all that is recorded besides the
// path, so the inverse inserts an empty track.
COpMidiTrackDel::COpMidiTrackDel(CMidiTrack* track)
    : m_name(track->GetName()), m_index(track->GetPart() ? track->GetPart()->GetTrackIndex(track) : 0)
{
    SetPathFromTrack(track);
    SetDepth(kToTrack);
}

std::unique_ptr<COperation> COpMidiTrackDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiTrackIns>(new COpMidiTrackIns());
    CopyAddressTo(*inverse);
    inverse->SetDepth(kToPart);
    inverse->m_name = m_name;
    inverse->m_index = m_index;
    return inverse;
}

bool COpMidiTrackDel::Execute()
{
    if (!Resolve())
        return false;
    auto* part = Target<CMidiPart>(CMidiPath::kPart);
    auto* track = Target<CMidiTrack>(CMidiPath::kTrack);
    return part && track && part->RemoveTrack(track, true);
}

// ---- Systems ----

COpMidiSystemIns::COpMidiSystemIns(CMidiPart* part, std::int32_t id, int index) : m_index(index)
{
    SetPathFromPart(part);
    SetPathId(CMidiPath::kSystem, static_cast<std::uint32_t>(id));
    SetDepth(kToPart);
}

std::unique_ptr<COperation> COpMidiSystemIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiSystemDel>(new COpMidiSystemDel());
    CopyAddressTo(*inverse);
    inverse->SetDepth(kToSystem);
    // m_removed keeps its defaults here, because the removal reads the system's real values when
    // it executes. An inverse of that removal must therefore be made after it has run, or it would
    // restore 4/4 and one measure.
    inverse->m_index = m_index;
    return inverse;
}

bool COpMidiSystemIns::Execute()
{
    if (!Resolve())
        return false;
    auto* part = Target<CMidiPart>(CMidiPath::kPart);
    const auto id = static_cast<std::int32_t>(GetPath().ids[CMidiPath::kSystem]);
    if (!part || part->FindSystemById(id))
        return false;
    CMidiSystem* system = part->AppendSystem(id, m_index, false);
    if (!system)
        return false;
    // A system brought back has its own signature and length again, whatever the one before it has.
    if (m_restored) {
        // The list has one entry, so this system alone gets its signature back and the systems
        // after it keep theirs. A plain insertion has no m_restored and skips this block.
        system->RestoreTimeSignatures({m_restored->signature});
        system->SetMeasureCount(m_restored->measureCount);
    }
    return true;
}

namespace {

TMidiSystemOwnValues OwnValuesOf(const CMidiSystem& system)
{
    return {system.GetTimeSignatureValues(), system.GetMeasureCount()};
}

}  // namespace

// The values taken here serve an inverse made before Execute; a successful Execute replaces them.
COpMidiSystemDel::COpMidiSystemDel(CMidiSystem* system) : m_index(system->GetIndex()), m_removed(OwnValuesOf(*system))
{
    SetPathFromSystem(system, true);
    SetDepth(kToSystem);
}

std::unique_ptr<COperation> COpMidiSystemDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiSystemIns>(new COpMidiSystemIns());
    CopyAddressTo(*inverse);
    inverse->SetDepth(kToPart);
    inverse->m_index = m_index;
    // Filling m_restored is what tells the insertion to bring a system back instead of making a
    // fresh one. A removed 3/4 system of four measures returns with both values.
    inverse->m_restored = m_removed;
    return inverse;
}

bool COpMidiSystemDel::Execute()
{
    if (!Resolve())
        return false;
    auto* part = Target<CMidiPart>(CMidiPath::kPart);
    auto* system = Target<CMidiSystem>(CMidiPath::kSystem);
    if (!part || !system)
        return false;
    // Taken as it goes: an undone insertion made this operation after the system had changed.
    const TMidiSystemOwnValues values = OwnValuesOf(*system);
    // The values had to be read before this call, as the system is gone after it. They are stored
    // only on success, so a refused removal leaves the earlier record unchanged.
    if (!part->RemoveSystem(system, false))
        return false;
    m_removed = values;
    return true;
}

// ---- Measures ----

COpMidiMeasureIns::COpMidiMeasureIns(CMidiTrack* track, CMidiSystem* system, std::int32_t id)
{
    SetPathFromTrack(track);
    // A measure belongs to a track and to a system, so the path names both; Execute needs the two
    // of them to place it.
    SetPathFromSystem(system, false);
    SetPathId(CMidiPath::kMeasure, static_cast<std::uint32_t>(id));
    SetDepth(kToTrack);
}

std::unique_ptr<COperation> COpMidiMeasureIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiMeasureDel>(new COpMidiMeasureDel());
    CopyAddressTo(*inverse);
    inverse->SetDepth(kToMeasure);
    return inverse;
}

bool COpMidiMeasureIns::Execute()
{
    if (!Resolve())
        return false;
    auto* part = Target<CMidiPart>(CMidiPath::kPart);
    auto* track = Target<CMidiTrack>(CMidiPath::kTrack);
    auto* system = Target<CMidiSystem>(CMidiPath::kSystem);
    const auto id = static_cast<std::int32_t>(GetPath().ids[CMidiPath::kMeasure]);
    // The system must be in this part, the id must be free in the track, and the track may have
    // only one measure in a system.
    if (!part || !track || !system || part->GetSystemIndex(system) < 0 || track->FindMeasureById(id) ||
        system->GetMeasureOfTrack(track))
        return false;
    // The position is worked out from the system at execution, so no index is recorded that other
    // changes could make stale.
    return track->InsertMeasure(track->GetMeasurePositionFor(system), std::make_unique<CMidiMeasure>(id), system);
}

COpMidiMeasureDel::COpMidiMeasureDel(CMidiMeasure* measure)
{
    SetPathFromMeasure(measure);
    SetDepth(kToMeasure);
}

std::unique_ptr<COperation> COpMidiMeasureDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiMeasureIns>(new COpMidiMeasureIns());
    // The path is all that passes to the insertion, so the measure comes back empty, and the path
    // has to name the system as well as the track.
    CopyAddressTo(*inverse);
    inverse->SetDepth(kToTrack);
    return inverse;
}

bool COpMidiMeasureDel::Execute()
{
    if (!Resolve())
        return false;
    auto* track = Target<CMidiTrack>(CMidiPath::kTrack);
    auto* measure = Target<CMidiMeasure>(CMidiPath::kMeasure);
    return track && measure && track->RemoveMeasure(measure, true);
}

// ---- Time signature ----

COpMidiTimeSignatureChg::COpMidiTimeSignatureChg(CMidiSystem* system, int numerator, int denominator, int clocks,
                                                 int thirtySeconds)
    : m_old(system->GetTimeSignatureValues()), m_new{numerator, denominator, clocks, thirtySeconds}
{
    SetPathFromSystem(system, true);
    SetDepth(kToSystem);
}

std::unique_ptr<COperation> COpMidiTimeSignatureChg::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiTimeSignatureChg>(new COpMidiTimeSignatureChg());
    CopyAddressTo(*inverse);
    // If the change has not run yet, m_replaced is empty and the inverse falls back on m_new,
    // which is the old signature set here.
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    // Each system the change reached gets its own values back: a system without a time-signature event of its
    // own may have had values other than the changed one's.
    inverse->m_restored = m_replaced;
    return inverse;
}

bool COpMidiTimeSignatureChg::Execute()
{
    if (!Resolve())
        return false;
    auto* system = Target<CMidiSystem>(CMidiPath::kSystem);
    if (!system)
        return false;
    // Read before anything is set, since the old values cannot be had from the systems afterwards.
    std::vector<TValues> before = system->GetReachedTimeSignatures();
    // Filled in an undo, and also in a redo made as the inverse of an executed undo, which takes
    // over that undo's m_replaced. The systems reached now may differ in number from those changed
    // then, so the list read above is dropped.
    if (!m_restored.empty()) {
        // Exactly as many systems as were changed, each from its own values.
        before.clear();
        const CMidiSystem* each = system;
        // With three entries in m_restored, this system and the next two are read, or fewer if the
        // systems end sooner.
        for (std::size_t i = 0; i < m_restored.size() && each; ++i, each = each->GetNext())
            before.push_back(each->GetTimeSignatureValues());
        if (!system->RestoreTimeSignatures(m_restored))
            return false;
    } else if (!system->SetTimeSignatureValues(m_new[0], m_new[1], m_new[2], m_new[3])) {
        return false;
    }
    // Stored only after success, so a failed run leaves the values of the last successful one for
    // CreateInverse.
    m_replaced = std::move(before);
    return true;
}
