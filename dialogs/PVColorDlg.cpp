// The colour dialog with the program's shared custom colours.

#include "dialogs/PVColorDlg.h"

#include <algorithm>

#include <QColorDialog>

#include "render/QPainterDevice.h"

namespace {

constexpr std::uint32_t kRgbMask = 0x00FFFFFFu;

CPVColorDlg::Table StartTable()
{
    CPVColorDlg::Table table;
    table.fill(CPVColorDlg::kFree);
    const std::uint32_t pale[] = {MakeColorRef(255, 255, 240), MakeColorRef(240, 240, 255),
                                  MakeColorRef(255, 240, 255), MakeColorRef(240, 255, 240),
                                  MakeColorRef(240, 255, 255), MakeColorRef(255, 240, 240),
                                  MakeColorRef(240, 240, 240)};
    std::copy(std::begin(pale), std::end(pale), table.begin());
    return table;
}

}  // namespace

CPVColorDlg::CPVColorDlg(std::uint32_t initial, QWidget* parent)
    : m_colour(initial & kRgbMask), m_parent(parent)
{
    AddSharedColor(m_colour);
}

CPVColorDlg::Table& CPVColorDlg::SharedColors()
{
    static Table table = StartTable();
    return table;
}

void CPVColorDlg::ResetSharedColors()
{
    SharedColors() = StartTable();
}

void CPVColorDlg::AddSharedColor(std::uint32_t colour)
{
    Table& table = SharedColors();
    if (std::find(table.begin(), table.end(), colour) != table.end())
        return;
    const auto freeSlot = std::find(table.begin(), table.end(), kFree);
    *(freeSlot != table.end() ? freeSlot : table.begin()) = colour;
}

int CPVColorDlg::DoModal()
{
    // Qt keeps its own custom colours: the shared table goes in before the dialog runs and the user's edits of
    // it come back after; a free slot shows as white and stays free unless the user sets it.
    Table& table = SharedColors();
    std::array<QColor, kSlots> shown;
    for (int i = 0; i < kSlots; ++i) {
        const std::uint32_t colour = table[static_cast<std::size_t>(i)];
        shown[static_cast<std::size_t>(i)] = colour == kFree ? QColor(Qt::white) : ToQColor(colour);
        QColorDialog::setCustomColor(i, shown[static_cast<std::size_t>(i)]);
    }
    QColorDialog dialog(ToQColor(m_colour), m_parent);
    const int answer = dialog.exec();
    for (int i = 0; i < kSlots; ++i)
        if (QColorDialog::customColor(i) != shown[static_cast<std::size_t>(i)])
            table[static_cast<std::size_t>(i)] = ToColorRef(QColorDialog::customColor(i));
    if (answer == QDialog::Accepted) {
        m_colour = ToColorRef(dialog.currentColor());
        AddSharedColor(m_colour);
    }
    return answer;
}
