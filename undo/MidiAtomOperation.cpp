/*
 * Locates the object that a MIDI operation works on, and tells whether two operations address the
 * same one. The address is a set of ids, with 0 for a level not in use, and ResolveTargets turns
 * it into object pointers by walking down from the part. A subclass sets the ids and the depth,
 * takes the pointers after a successful look-up, and copies the address into its inverse.
 */
#include "undo/MidiAtomOperation.h"

#include <algorithm>

#include "score/ModelDocument.h"

void CMidiAtomOperation::SetDocument(CModelDocument* document)
{
    // Without a document the model is null, and ResolveTargets then fails before it reads the
    // path.
    m_midi = document ? document->GetMidiPathRoot() : nullptr;
}

bool CMidiAtomOperation::IsSameTarget(const COperation& other) const
{
    const auto* midi = dynamic_cast<const CMidiAtomOperation*>(&other);
    return GetMergeType() != kNoMerge && GetMergeType() == other.GetMergeType() && midi && m_path == midi->m_path;
}

TTargetKey CMidiAtomOperation::GetTargetKey() const
{
    static_assert(CMidiPath::kLevels <= TTargetKey::kIds);
    TTargetKey key;
    key.family = TTargetKey::kMidiTarget;
    key.mergeType = GetMergeType();
    // Ids and merge type are what IsSameTarget compares too, but kNoMerge is not ruled out here,
    // so equal keys alone do not allow a merge.
    std::copy(m_path.ids.begin(), m_path.ids.end(), key.ids.begin());
    return key;
}

bool CMidiAtomOperation::ResolveTargets(const IMidiPathRoot* midi, CMidiPath& path, int depth)
{
    auto& ids = path.ids;
    auto& targets = path.targets;
    if (!midi)
        return false;
    // Success with nothing looked up: a true result does not promise a target, so callers still
    // test theirs for null.
    if (ids[CMidiPath::kPart] == 0 || depth < 0)
        return true;
    CMidiSyncObject* part = midi->FindPartById(ids[CMidiPath::kPart]);
    if (!part)
        return false;
    targets[CMidiPath::kPart] = part;
    CMidiSyncObject* track = nullptr;
    CMidiSyncObject* system = nullptr;
    if (ids[CMidiPath::kTrack] && depth >= kToTrack && !(track = midi->FindTrackByStaff(part, ids[CMidiPath::kTrack])))
        return false;
    if (ids[CMidiPath::kSystem] && depth >= kToSystem &&
        !(system = midi->FindSystemById(part, ids[CMidiPath::kSystem])))
        return false;
    if (track)
        targets[CMidiPath::kTrack] = track;
    if (system)
        targets[CMidiPath::kSystem] = system;
    CMidiSyncObject* measure = nullptr;
    if (ids[CMidiPath::kMeasure] && depth >= kToMeasure) {
        // The system goes first when the path has both: with system 4, track 2 and measure 9,
        // measure 9 is sought in system 4, and in track 2 only if the system id is 0. With
        // neither, the look-up fails.
        measure = system  ? midi->FindMeasureInSystem(system, ids[CMidiPath::kMeasure])
                  : track ? midi->FindMeasureInTrack(track, ids[CMidiPath::kMeasure])
                          : nullptr;
        if (!measure)
            return false;
        targets[CMidiPath::kMeasure] = measure;
    }
    if (depth >= kToEvent && ids[CMidiPath::kEvent]) {
        CMidiSyncObject* event = measure ? midi->FindEventByOwner(measure, ids[CMidiPath::kEvent]) : nullptr;
        if (!event)
            return false;
        targets[CMidiPath::kEvent] = event;
    }
    return true;
}

void CMidiAtomOperation::CopyAddressTo(CMidiAtomOperation& inverse) const
{
    // Ids only, no pointers: the inverse runs later, when the objects may have been made anew.
    inverse.m_path.ids = m_path.ids;
    inverse.m_midi = m_midi;
    inverse.m_depth = m_depth;
}
