#pragma once

#include <cstdint>

class CPageStaff;
class CPageSystem;
class CScorePage;

// What the page layout tree asks of the score editor that draws it: whether it prints or previews, its current
// page, row and staff row, its modes and its open dialogs. The score editor implements it; drawing without an
// editor (printing, export) passes null.
class IPageEditor {
public:
    virtual ~IPageEditor() = default;
    virtual bool IsPrinting() const = 0;
    virtual bool IsFullPagePreview() const = 0;
    virtual bool IsNudgeMode() const = 0;
    virtual bool ShowsHiddenSymbols() const = 0;
    // Whether the editor treats the staff row as active (drawn in the active colour).
    virtual bool CanEditStaff(const CPageStaff* staff) const = 0;
    virtual const CScorePage* GetCurrentPage() const = 0;
    virtual const CPageSystem* GetCurrentSystem() const = 0;
    virtual CPageStaff* GetCurrentStaff() const = 0;
    virtual bool IsSystemDialogOpen() const = 0;
    virtual bool IsSpacingDialogOpen() const = 0;
    // The tool word of the current tool; bit 0x100000 asks for the staff pointers.
    virtual std::uint32_t GetToolWord() const = 0;
    // Whether the page draws the velocity bars of every staff row, or the tempo curve of each line, over the
    // music (the editor's graphical controller shown in a visible style).
    virtual bool ShowsVelocityView() const { return false; }
    virtual bool ShowsTempoView() const { return false; }
};

class CPart;

// A document option of the part's score, or `fallback` when the score has no document settings.
std::int32_t DocumentOption(const CPart* part, std::int32_t id, std::int32_t fallback);
