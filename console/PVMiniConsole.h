#pragma once

#include <array>

#include "editor/ToolBox.h"
#include "platform/CommandTarget.h"

class CParlivento4Doc;
class CPVToolBoxBtn;
class CPVToolBoxSlider;

// The mini console: four transport buttons (jump to the beginning 1171, stop 1172, play/pause 1173, record 1174)
// and the spring-loaded tempo slider (1175) in a fixed 124 x 44 box that sits in the main frame's Mini Console
// bar. The buttons work on the score document of the active score view; without one they are disabled, and the
// frame disables them with its mode. The play and record buttons show checked while the document plays or
// records, as MIDI state hint 13 says.
class CPVMiniConsole final : public CPVToolBox, public platform::CommandTarget {
public:
    enum Command : int { kJumpToStart = 1171, kStop = 1172, kPlayPause = 1173, kRecord = 1174, kTempo = 1175 };
    static constexpr int kWidth = 124;
    static constexpr int kHeight = 44;

    explicit CPVMiniConsole(QWidget* parent = nullptr);
    ~CPVMiniConsole() override;

    void EnableButtons(bool enable);
    bool AreButtonsEnabled() const { return m_enabled; }
    // Hint 13 of a document with a MIDI model: the play and record buttons follow its state. A null document
    // means the document of the active view.
    void OnMidiStateHint(CParlivento4Doc* document, unsigned hint);
    // The buttons' state from the command route, then the slider's from the enabled flag.
    void UpdateButtons(platform::CommandTarget& router);

    // The console's own commands (1171 to 1174).
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override;

    CPVToolBoxBtn* GetButton(int command) const;
    CPVToolBoxSlider* GetSlider() const { return m_slider; }

    // The picture of a button or the slider by its picture id (652 to 672), drawn at the control's size.
    static QPixmap DrawPicture(int id);

private:
    // The score document of the active score view, or null.
    static CParlivento4Doc* ActiveScoreDocument();

    std::array<CPVToolBoxBtn*, 4> m_buttons{};
    CPVToolBoxSlider* m_slider = nullptr;
    bool m_enabled = false;
    bool m_playing = false;
    bool m_recording = false;
    int m_listener = 0;
};
