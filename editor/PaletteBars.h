#pragma once

#include <array>
#include <functional>
#include <memory>

#include "editor/PaletteSet.h"

namespace platform {
class CommandTarget;
}
class CPaletteBar;
class CPVToolBox;
class QWidget;

// The palette set's windows: one floating tool box per palette (captioned by the string of its control id), filled
// with its tool buttons and flyouts and hidden over the frame. The palette model moves, shows and hides them through IPaletteWindows; their buttons take their enabled and checked
// state from the command router.
class CPaletteBars final : public IPaletteWindows {
public:
    explicit CPaletteBars(QWidget* frame);
    ~CPaletteBars() override;

    CPVToolBox* Palette(int paletteIndex) const;
    // The router asked when the tool buttons refresh; null leaves them as they are.
    void SetRouter(platform::CommandTarget* router) { m_router = router; }
    // Where the palettes' buttons send their commands.
    void SetCommandSink(std::function<void(int commandId)> sink);
    // What a right click on a palette opens (the palette's control id and the screen point).
    void SetMenuHandler(std::function<void(int paletteId, QPoint globalPos)> handler);
    // What tells the screen rectangle the first placement leaves clear (the active score's title and first line).
    void SetKeepClearSource(std::function<QRect()> source) { m_keepClear = std::move(source); }
    // True when the window, or its top child window, carries a palette's control id (16384 to 16390).
    static bool IsPaletteWindow(const QWidget* window);

    bool IsPaletteVisible(int paletteIndex) const override;
    void SetPaletteShown(int paletteIndex, bool shown) override;
    QRect PaletteFrame(int paletteIndex) const override;
    void FloatPalette(int paletteIndex, QPoint topLeft) override;
    QRect WorkArea() const override;
    QRect Workspace() const override;
    QRect KeepClear() const override { return m_keepClear ? m_keepClear() : QRect(); }
    void Beep() override;
    void SelectToolButton(int paletteIndex, int toolId) override;
    void RefreshToolButtons() override;
    void CloseFlyouts() override;
    void UpdateVariantPictures(bool alternate) override;

private:
    std::array<std::unique_ptr<CPaletteBar>, CPaletteSet::kPaletteCount> m_palettes;
    platform::CommandTarget* m_router = nullptr;
    std::function<QRect()> m_keepClear;
    QWidget* m_frame;  // the main frame, not owned
};
