// The voice buttons of the ENF tool box: their pictures follow the current voice and the voice colouring, and
// the Voice Color button is where the score view opens its voice menu.
#include <QAction>
#include <QToolBar>

#include "shell/MainFrame.h"
#include "shell/ShellArtwork.h"

namespace {

constexpr unsigned kEnfBar = 502;
constexpr unsigned kVoiceVisibility = 33189;
constexpr unsigned kVoiceColor = 32839;

QAction* ButtonAction(const QToolBar* bar, unsigned command)
{
    if (bar == nullptr)
        return nullptr;
    for (QAction* action : bar->actions())
        if (action->property("commandId").toUInt() == command)
            return action;
    return nullptr;
}

}  // namespace

void CMainFrame::SetModeButtonImages(int voice, bool coloured)
{
    const QToolBar* bar = GetBar(kEnfBar);
    if (QAction* visibility = ButtonAction(bar, kVoiceVisibility))
        visibility->setIcon(VoiceVisibilityIcon(coloured));
    m_voiceVisibilityColoured = coloured;
    if (voice < 1 || voice > 4)
        return;
    if (QAction* color = ButtonAction(bar, kVoiceColor))
        color->setIcon(VoiceColorIcon(voice));
    m_voiceButtonVoice = voice;
}

QRect CMainFrame::GetVoiceButtonRect() const
{
    const QToolBar* bar = GetBar(kEnfBar);
    QAction* action = ButtonAction(bar, kVoiceColor);
    const QWidget* button = action ? bar->widgetForAction(action) : nullptr;
    if (button == nullptr || bar->isHidden())
        return {};
    return QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
}
