#pragma once

class CDurationMidiGroups;
class CMidiNoteGroup;

// Owning handles through which score objects keep the performance groups they make, so that the notation
// headers need not see the group classes. Each deletes what it holds when it goes.

// The groups of a stem or rest (articulations, ornaments, fermata).
class CDurationGroupsHandle {
public:
    CDurationGroupsHandle() = default;
    ~CDurationGroupsHandle();
    CDurationGroupsHandle(const CDurationGroupsHandle&) = delete;
    CDurationGroupsHandle& operator=(const CDurationGroupsHandle&) = delete;
    CDurationMidiGroups* Get() const { return m_groups; }
    // Deletes what it held and takes the new object.
    void Reset(CDurationMidiGroups* groups);

private:
    CDurationMidiGroups* m_groups = nullptr;  // owned
};

// The group of a spanning mark (slur, hairpin, trill, glissando, accelerando line).
class CSpanGroupHandle {
public:
    CSpanGroupHandle() = default;
    ~CSpanGroupHandle();
    CSpanGroupHandle(const CSpanGroupHandle&) = delete;
    CSpanGroupHandle& operator=(const CSpanGroupHandle&) = delete;
    CMidiNoteGroup* Get() const { return m_group; }
    void Reset(CMidiNoteGroup* group);

private:
    CMidiNoteGroup* m_group = nullptr;  // owned
};
