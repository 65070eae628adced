#pragma once

#include <array>
#include <cstdint>

class QWidget;

// The program's colour dialog: Qt's colour dialog over 16 custom colours that every use shares for the whole run,
// so that colours opened with or picked stay at hand. The shared table holds COLORREFs (red in the low byte);
// kFree marks an empty slot. It is not saved between runs.
class CPVColorDlg {
public:
    static constexpr int kSlots = 16;
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    using Table = std::array<std::uint32_t, kSlots>;

    // The dialog starts at `initial` (its top byte dropped), which joins the shared colours at once.
    explicit CPVColorDlg(std::uint32_t initial, QWidget* parent = nullptr);

    // Runs the dialog with the shared colours as its custom colours and takes back the user's edits of them; on
    // OK the chosen colour joins them. Answers QDialog::Accepted or Rejected.
    int DoModal();
    std::uint32_t GetColor() const { return m_colour; }

    static Table& SharedColors();
    // The start-up table: seven pale colours and nine free slots.
    static void ResetSharedColors();
    // Nothing when a used slot holds the colour; else the first free slot takes it, or slot 0 when none is free.
    static void AddSharedColor(std::uint32_t colour);

private:
    std::uint32_t m_colour;
    QWidget* m_parent;
};
