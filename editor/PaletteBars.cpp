/*
 * Owns the notation palettes as hidden floating boxes and carries out what the palette model asks
 * of them. The constructor makes and fills the boxes; after that most calls go through Palette,
 * which turns an index into a box or null, so an index out of range does nothing or gives an empty
 * result. The router, the command sink and the menu handler come later through setters, and a
 * refresh before a router is set changes nothing. Rectangles and points are in screen coordinates.
 */
#include "editor/PaletteBars.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>

#include "editor/PaletteBar.h"
#include "editor/PaletteContents.h"
#include "editor/PalettePictures.h"
#include "editor/ToolBoxBtn.h"
#include "platform/Strings.h"

namespace {

// Index of the palette that holds the rehearsal marks: control id 16390 is 16384 + 6.
constexpr int kTextAndToolsIndex = 6;

}  // namespace

CPaletteBars::CPaletteBars(QWidget* frame) : m_frame(frame)
{
    for (int index = 0; index < CPaletteSet::kPaletteCount; ++index) {
        const int id = CPaletteSet::kFirstPaletteId + index;
        auto& palette = m_palettes[static_cast<std::size_t>(index)];
        palette = std::make_unique<CPaletteBar>(frame, id,
                                                QString::fromStdString(platform::LoadString(static_cast<unsigned>(id))));
        // Hidden at first, so nothing shows until SetPaletteShown is called. The picture source is
        // in place before FillPalette adds the first button.
        palette->hide();
        palette->SetPictureSource(&PalettePicture);
        if (const TPaletteLayout* layout = FindPaletteLayout(id))
            FillPalette(*palette, *layout, frame);
    }
}

CPaletteBars::~CPaletteBars() = default;

CPVToolBox* CPaletteBars::Palette(int paletteIndex) const
{
    // The callers that take an index from outside rely on this null instead of checking the range
    // themselves.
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

QRect CPaletteBars::Workspace() const
{
    // The main window's central widget (the MDI area) is where documents show, below the menu and the bars.
    const auto* window = qobject_cast<const QMainWindow*>(m_frame);
    const QWidget* centre = window ? window->centralWidget() : nullptr;
    // An empty rectangle tells the caller that there is no document area on the screen to work
    // with.
    if (centre == nullptr || !centre->isVisible())
        return QRect();
    return QRect(centre->mapToGlobal(QPoint(0, 0)), centre->size());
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

void CPaletteBars::CloseFlyouts()
{
    for (auto& palette : m_palettes)
        palette->CloseFlyouts();
}

void CPaletteBars::UpdateVariantPictures(bool alternate)
{
    // The rehearsal-mark face of "Text and Tools" and the ten buttons of its flyout.
    std::vector<CPVToolBoxBtn*> buttons;
    // The flyout is recognised by holding the first rehearsal tool, not by its position, so its
    // cell may move within the palette. Its owner button is collected too, because the owner shows
    // one of the marks as its face.
    for (CPVToolBoxCtrl* control : Palette(kTextAndToolsIndex)->Controls()) {
        CPVToolBox* flyout = control->GetFlyout();
        if (!flyout || !flyout->FindButton(kFirstRehearsalTool))
            continue;
        buttons.push_back(dynamic_cast<CPVToolBoxBtn*>(control));
        for (CPVToolBoxCtrl* inner : flyout->Controls())
            buttons.push_back(dynamic_cast<CPVToolBoxBtn*>(inner));
    }
    for (CPVToolBoxBtn* button : buttons) {
        // A control that is not a tool button came out of the cast as null; it counts as command 0
        // and fails the range test.
        const int command = button ? button->GetCommandId() : 0;
        if (command < kFirstRehearsalTool || command > kLastRehearsalTool)
            continue;
        const int base = RehearsalBitmap(command, alternate);
        // The order is normal, under the pointer, disabled, pressed. Tool 16537 in the alternate
        // set has base 41577 + 8 + 4 = 41589, so it gets 41589, 41592, 41591 and 41590.
        button->SetBitmaps(base, base + 3, base + 2, base + 1);
    }
}

void CPaletteBars::SetCommandSink(std::function<void(int commandId)> sink)
{
    for (auto& palette : m_palettes)
        palette->SetCommandSink(sink);
}

void CPaletteBars::SetMenuHandler(std::function<void(int paletteId, QPoint globalPos)> handler)
{
    // Each palette gets its own copy, so the handler must not be moved inside the loop.
    for (auto& palette : m_palettes)
        palette->SetMenuHandler(handler);
}

bool CPaletteBars::IsPaletteWindow(const QWidget* window)
{
    if (window == nullptr)
        return false;
    const auto isPaletteId = [](const QWidget* widget) {
        // A widget without the property gives an invalid variant and is no palette.
        const QVariant id = widget->property("ctrlId");
        return id.isValid() && id.toInt() >= CPaletteSet::kFirstPaletteId
               && id.toInt() < CPaletteSet::kFirstPaletteId + CPaletteSet::kPaletteCount;
    };
    if (isPaletteId(window))
        return true;
    // The top child: the first child window in the stacking order.
    const QObjectList& children = window->children();
    // Qt keeps the topmost child last, hence the reverse walk. Children that are not widgets, such
    // as layouts, are passed over; the first widget met decides, and those below it are not looked
    // at.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (const auto* child = qobject_cast<const QWidget*>(*it))
            return isPaletteId(child);
    return false;
}
