#pragma once

#include <cstdint>

#include "midi/MidiGroupBases.h"
#include "midi/MidiStyleHolder.h"

class CDurationChunk;
class CStemChunk;

// A playback style of the whole document, acting on every measure of the tracks that hold it around the
// rendering of the measure's groups.
class CMidiStyle : public CMidiNormalEventAddingGroup {
public:
    CMidiStyle(std::int32_t id, int kind) : CMidiNormalEventAddingGroup(id, kind) {}
    virtual void BeforeGroupsRender(CMidiMeasure& measure) = 0;
    virtual void AfterGroupsRender(CMidiMeasure& measure) = 0;
};

// Swing (kind 18, object id 0): every pair of beamed eighths of a voice plays long-short, 2:1, instead of evenly;
// the pair still ends where it did. Dotted eighths and eighths in tuplets are not swung, nor pairs with a tied
// note. Shared by the document, its parts and its tracks, each holding one count; deleted with the last count.
// It owns the pieces the track ties behind a lengthened first note that crosses a barline.
class CStyleSwing : public CMidiStyle {
public:
    static constexpr int kKind = 18;

    CStyleSwing();
    void AddRef() { ++m_refs; }
    // Gives one count back; the style deletes itself with the last one.
    void Release();
    std::int32_t GetRefCount() const { return m_refs; }

    void Render(CMidiMeasure&) override {}
    void BeforeGroupsRender(CMidiMeasure& measure) override;
    void AfterGroupsRender(CMidiMeasure&) override {}
    // Marks the measure, and the neighbour that holds the other half of a pair crossing its barline.
    void OnMeasureChanged(CMidiMeasure* measure) override;

    // Whether a stem takes part in swing: a plain eighth (no dots, in no tuplet).
    static bool IsSwingEighth(const CDurationChunk* chunk);

private:
    ~CStyleSwing() override = default;
    void SwingPair(CStemChunk& first, CStemChunk& second);
    std::int32_t m_refs = 0;
};
