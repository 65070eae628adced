#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "score/PasteAssociations.h"

class CMeasure;
class COperationTransaction;
class CPart;
class CScore;
class CStaff;
class CSystemManager;

// The choices of one paste, as the user last made them and as the paste entries set them. The first six bytes
// are handed in this order to the measures' paste (their option bytes), so their order is fixed.
struct TPasteOptions {
    std::uint8_t beforeBarline = 1;          // "Paste before the barline" (0: after it); with insertBars only
    std::uint8_t insertBars = 0;             // "Insert new bars": every fragment column becomes a new column
    std::uint8_t includeHidden = 0;          // hidden fragment measures are pasted too
    std::uint8_t carrySystemAttributes = 0;  // with insertBars: the columns' time signatures and parameters come along
    std::uint8_t wholeSystems = 0;           // whole columns: hidden measures and attributes, no barlines
    std::uint8_t replaceBars = 0;            // "Replace existing bars": target measures are cleared first

    const std::uint8_t* Bytes() const { return &beforeBarline; }
};

// The fragment that Copy and Cut make of a selection and that Paste puts into any part of any score: a private
// score (no document: it counts its own ids) holding one part read back from the copied selection, the user's
// paste choices, and the identity maps of the paste under way (the base class). The application owns one for the
// whole run, so a fragment outlives the document it was copied from; the MIDI side makes short-lived ones for a
// single staff. It owns the private score and, through it, the fragment.
class CPasteContext : public CPasteAssociationsMap {
public:
    // Preference "Show paste options dialog before pasting".
    static constexpr std::int32_t kShowDialogPreference = 80;
    // Undo step "Paste".
    static constexpr std::int32_t kPasteStep = 44093;
    static constexpr std::int32_t kMeasureWidth = 0x8000;

    // Asks the user the paste options before a barline paste (true: paste, false: cancelled). The program installs
    // the dialog; without one the paste runs with the remembered choices.
    class IOptionsDialog {
    public:
        virtual ~IOptionsDialog() = default;
        virtual bool Ask(CPasteContext& context) = 0;
    };

    CPasteContext();
    ~CPasteContext();
    CPasteContext(const CPasteContext&) = delete;
    CPasteContext& operator=(const CPasteContext&) = delete;

    // The copy-selected objects of `source` become the fragment (the previous one goes). With `trimEmptySystems`
    // the empty columns at either end go (a clef change in a dropped leading column moves to the next measure);
    // with `dropEmptyStaves` staves without content go. A selection that leaves no column or no staff leaves no
    // fragment.
    void PrepareFragment(const CPart& source, bool trimEmptySystems, bool dropEmptyStaves);
    // The same, keeping only the staff with index `staffIndex` of the source part.
    void PrepareStaffFragment(const CPart& source, bool trimEmptySystems, int staffIndex);
    // Barline paste: the fragment's columns go into `target` from column `index` on, in one step "Paste" (the
    // options dialog first while both its flag and the preference allow it; Cancel pastes nothing).
    void Paste(CSystemManager& target, int index, COperationTransaction& transaction, bool replace);
    // Position paste: the fragment's first event lands at `position` (0 to 0x8000) of `measure`, the rest
    // following on into the next measures, in one step "Paste". With `replace` the range the fragment covers is
    // emptied first.
    void PasteAt(CMeasure& measure, std::int32_t position, COperationTransaction& transaction, bool replace);
    void ReleaseFragment();

    CPart* GetFragment() const { return m_fragment; }
    bool HasFragment() const { return m_fragment != nullptr; }
    TPasteOptions& Options() { return m_options; }
    const TPasteOptions& Options() const { return m_options; }
    bool GetShowOptionsDialog() const { return m_showOptionsDialog != 0; }
    void SetShowOptionsDialog(bool show) { m_showOptionsDialog = show ? 1 : 0; }
    // The program-wide dialog and preference reader (not owned; null for none).
    static void SetOptionsDialog(IOptionsDialog* dialog);

private:
    void LoadFragment(const CPart& source);
    void TrimEmptySystems();
    void DropEmptyStaves();
    void KeepOneStaff(int staffIndex);
    // No column or no staff left: no fragment.
    void ReleaseIfEmpty();
    void PasteSystems(CSystemManager& target, int index, COperationTransaction& transaction);
    // Paste Replace at a position: empties, from `first` on, the range that fragment staff `from` covers when
    // shifted by `shift`.
    void ClearCoveredRange(const CStaff& from, CMeasure& first, std::int32_t shift, COperationTransaction& transaction);

    std::uint8_t m_showOptionsDialog = 1;
    TPasteOptions m_options;
    std::unique_ptr<CScore> m_score;
    CPart* m_fragment = nullptr;  // owned by m_score
};
