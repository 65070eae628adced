#include "editor/PaletteBars.h"

#include <QApplication>
#include <QScreen>

#include "editor/ToolBox.h"

CPaletteBars::CPaletteBars(QWidget* frame)
{
    for (auto& palette : m_palettes) {
        palette = std::make_unique<CPVToolBox>(frame);
        palette->hide();
    }
}

CPaletteBars::~CPaletteBars() = default;

CPVToolBox* CPaletteBars::Palette(int paletteIndex) const
{
    if (paletteIndex < 0 || paletteIndex >= CPaletteSet::kPaletteCount)
        return nullptr;
    return m_palettes[static_cast<std::size_t>(paletteIndex)].get();
}

bool CPaletteBars::IsPaletteVisible(int paletteIndex) const
{
    const CPVToolBox* palette = Palette(paletteIndex);
    return palette && palette->isVisible();
}

void CPaletteBars::SetPaletteShown(int paletteIndex, bool shown)
{
    if (CPVToolBox* palette = Palette(paletteIndex))
        palette->setVisible(shown);
}

QRect CPaletteBars::PaletteFrame(int paletteIndex) const
{
    const CPVToolBox* palette = Palette(paletteIndex);
    return palette ? palette->frameGeometry() : QRect();
}

void CPaletteBars::FloatPalette(int paletteIndex, QPoint topLeft)
{
    if (CPVToolBox* palette = Palette(paletteIndex))
        palette->move(topLeft);
}

QRect CPaletteBars::WorkArea() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void CPaletteBars::Beep()
{
    QApplication::beep();
}

void CPaletteBars::SelectToolButton(int paletteIndex, int toolId)
{
    if (CPVToolBox* palette = Palette(paletteIndex))
        palette->SelectButton(toolId);
}

void CPaletteBars::RefreshToolButtons()
{
    if (!m_router)
        return;
    for (auto& palette : m_palettes)
        palette->UpdateCommands(*m_router);
}
