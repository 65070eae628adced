/*
 * Draws and runs a small transport box with four buttons and a tempo slider. A button's command
 * reaches OnCommand, which passes it to the active score document through DocumentTransport or the
 * document's own OnCommand. The playing and recording flags change only in OnMidiStateHint, which
 * the listener registered by the constructor calls; OnUpdateCommand turns them and m_enabled into
 * button state. The pictures come from DrawPicture, which finds a button's id in the kButtons
 * table and draws the slider's ids separately.
 */
#include "console/PVMiniConsole.h"

#include <QPainter>
#include <QPainterPath>

#include "console/DocumentTransport.h"
#include "playback/MidiPlayback.h"
#include "console/MidiStateNotice.h"
#include "editor/ToolBoxBtn.h"
#include "editor/ToolBoxSlider.h"
#include "midi/Midi.h"
#include "shell/ChildFrame.h"
#include "shell/MainFrame.h"
#include "shell/Parlivento4Doc.h"

namespace {

constexpr unsigned kRecordCommand = 22442;  // the document's "Start recording on Play command"
constexpr int kScoreViewKind = 1;

// One button: command, size, pictures (normal, under the pointer, disabled, pressed).
struct TButtonSpec {
    int command;
    int width;
    std::array<int, 4> pictures;
};
// The row order is fixed: the constructor fills m_buttons by row, and the tooltips, the checked
// states, DrawSymbol and the red ink in ButtonPicture all use the same indices. The widths add up
// to 120, which after the left margin of 2 ends at 122, inside the box's 124.
constexpr TButtonSpec kButtons[] = {
    {CPVMiniConsole::kJumpToStart, 31, {661, 663, 662, 660}},
    {CPVMiniConsole::kStop, 29, {665, 667, 666, 664}},
    {CPVMiniConsole::kPlayPause, 29, {653, 655, 654, 652}},
    {CPVMiniConsole::kRecord, 31, {657, 659, 658, 656}},
};
constexpr int kButtonHeight = 24;
constexpr int kSliderBottom = 42;

// The button and state a picture id stands for: state 0 normal, 1 under the pointer, 2 disabled, 3 pressed.
bool FindButtonPicture(int id, int& button, int& state)
{
    // The ids in a row do not rise with the state, so they are searched for, not calculated: 662
    // is found in row 0 at place 2, which means the first button, disabled. When nothing matches,
    // button and state stay as they were.
    for (int b = 0; b < 4; ++b)
        for (int s = 0; s < 4; ++s)
            if (kButtons[b].pictures[static_cast<std::size_t>(s)] == id) {
                button = b;
                state = s;
                return true;
            }
    return false;
}

// The transport symbol of a button in a box.
void DrawSymbol(QPainter& painter, int button, const QRectF& box, const QColor& ink)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // All measures derive from the box height, so the symbol scales with it. For h = 12 the bar of
    // case 0 runs from 6 to 4 left of the centre, and the arrow's tip lies at 4 left, so the two
    // touch.
    const qreal h = box.height();
    const QPointF c = box.center();
    switch (button) {
    case 0: {  // a bar and a triangle pointing to it
        painter.drawRect(QRectF(c.x() - h / 2, c.y() - h / 2, h / 6, h));
        QPainterPath arrow;
        arrow.moveTo(c.x() - h / 3, c.y());
        arrow.lineTo(c.x() + h / 2, c.y() - h / 2);
        arrow.lineTo(c.x() + h / 2, c.y() + h / 2);
        arrow.closeSubpath();
        painter.drawPath(arrow);
        break;
    }
    case 1:  // a square
        painter.drawRect(QRectF(c.x() - h * 0.4, c.y() - h * 0.4, h * 0.8, h * 0.8));
        break;
    case 2: {  // a triangle and two bars
        QPainterPath play;
        play.moveTo(c.x() - h / 2, c.y() - h / 2);
        play.lineTo(c.x() + h / 6, c.y());
        play.lineTo(c.x() - h / 2, c.y() + h / 2);
        play.closeSubpath();
        painter.drawPath(play);
        painter.drawRect(QRectF(c.x() + h / 4, c.y() - h / 2, h / 7, h));
        painter.drawRect(QRectF(c.x() + h / 2 - h / 7, c.y() - h / 2, h / 7, h));
        break;
    }
    default:  // a disc
        painter.drawEllipse(c, h * 0.45, h * 0.45);
        break;
    }
}

QPixmap ButtonPicture(int button, int state)
{
    QPixmap picture(kButtons[button].width, kButtonHeight);
    picture.fill(QColor(0xFF, 0x00, 0xFF));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(picture.rect()).adjusted(1, 1, -1, -1);
    const QColor faces[] = {QColor(0xE4, 0xE4, 0xE4), QColor(0xF4, 0xF4, 0xFF), QColor(0xE4, 0xE4, 0xE4),
                            QColor(0xB8, 0xC4, 0xD8)};
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(faces[state]);
    painter.drawRoundedRect(face, 3, 3);
    // The disabled grey is applied after the button's own colour, so that it replaces the red of
    // the record button too.
    QColor ink = button == 3 ? QColor(0xC0, 0x10, 0x10) : QColor(0x20, 0x20, 0x20);
    if (state == 2)
        ink = QColor(0xA8, 0xA8, 0xA8);
    const qreal size = kButtonHeight * 0.5;
    // The pressed picture moves its symbol one pixel right and down, which makes the button look
    // pushed in.
    const QPointF middle = face.center() + (state == 3 ? QPointF(1, 1) : QPointF());
    DrawSymbol(painter, button, QRectF(middle.x() - size / 2, middle.y() - size / 2, size, size), ink);
    return picture;
}

// The slider's groove (668 enabled, 669 disabled) and thumb (670 normal, 671 under the pointer, 672 disabled).
QPixmap SliderPicture(int id)
{
    const bool groove = id == 668 || id == 669;
    QPixmap picture(groove ? 120 : CPVToolBoxSlider::kThumbWidth, 16);
    picture.fill(QColor(0xFF, 0x00, 0xFF));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    if (groove) {
        painter.setPen(QColor(0x70, 0x70, 0x70));
        painter.setBrush(id == 668 ? QColor(0xC8, 0xC8, 0xC8) : QColor(0xE0, 0xE0, 0xE0));
        painter.drawRoundedRect(QRectF(2, 6, 116, 4), 2, 2);
        painter.drawLine(QPointF(60, 2), QPointF(60, 14));  // the middle: the tempo as written
    } else {
        painter.setPen(QColor(0x50, 0x50, 0x50));
        const QColor fills[] = {QColor(0xD0, 0xD8, 0xE8), QColor(0xF0, 0xF4, 0xFF), QColor(0xE0, 0xE0, 0xE0)};
        // Valid only for ids 670 to 672, which give the indices 0 to 2. DrawPicture lets nothing
        // but 668 to 672 through, and the groove branch takes the first two.
        painter.setBrush(fills[id - 670]);
        painter.drawRoundedRect(QRectF(1, 1, 13, 14), 2, 2);
    }
    return picture;
}

}  // namespace

QPixmap CPVMiniConsole::DrawPicture(int id)
{
    int button = 0, state = 0;
    if (FindButtonPicture(id, button, state))
        return ButtonPicture(button, state);
    if (id >= 668 && id <= 672)
        return SliderPicture(id);
    // An unknown id gives a null pixmap.
    return {};
}

CPVMiniConsole::CPVMiniConsole(QWidget* parent) : CPVToolBox(nullptr, QStringLiteral("Toolbar"))
{
    // A box of the frame's bar, not a floating one.
    setWindowFlags(Qt::Widget);
    // The base class was built with a null parent, so the real one is set here.
    setParent(parent);
    setObjectName(QStringLiteral("MiniConsole"));
    SetPictureSource(&CPVMiniConsole::DrawPicture);
    // The buttons stand side by side without gaps, at x = 2, 33, 62 and 91.
    int x = 2;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const TButtonSpec& spec = kButtons[i];
        auto* button = new CPVToolBoxBtn(this, QSize(spec.width, kButtonHeight), spec.command);
        button->SetBitmaps(spec.pictures[0], spec.pictures[1], spec.pictures[2], spec.pictures[3]);
        AddControl(button);
        button->setGeometry(x, 2, spec.width, kButtonHeight);
        x += spec.width;
        m_buttons[i] = button;
    }
    m_buttons[0]->setToolTip(QStringLiteral("Jump to the beginning"));
    m_buttons[1]->setToolTip(QStringLiteral("Stop playing"));
    m_buttons[2]->setToolTip(QStringLiteral("Play/Pause playing"));
    m_buttons[3]->setToolTip(QStringLiteral("Record"));
    m_slider = new CPVToolBoxSlider(this, kTempo);
    AddControl(m_slider);
    m_slider->setToolTip(QStringLiteral("Spring-loaded tempo slider"));
    // Placed by its lower edge: a slider 16 high starts at 42 - 16 = 26, just where the buttons
    // end (2 + 24).
    m_slider->setGeometry(2, kSliderBottom - m_slider->ControlSize().height(), m_slider->ControlSize().width(),
                          m_slider->ControlSize().height());
    setFixedSize(kWidth, kHeight);
    EnableButtons(false);
    m_listener = MidiStateNotice::AddListener([this](CParlivento4Doc* document) { OnMidiStateHint(document, 13); });
}

CPVMiniConsole::~CPVMiniConsole()
{
    // The listener captures this, so it must not outlive the console. Send looks up each key again
    // before calling, so a console destroyed during a notice is not called afterwards.
    MidiStateNotice::RemoveListener(m_listener);
}

CPVToolBoxBtn* CPVMiniConsole::GetButton(int command) const
{
    for (CPVToolBoxBtn* button : m_buttons)
        if (button->GetCommandId() == command)
            return button;
    // Also the answer for kTempo, since the slider is not among the buttons.
    return nullptr;
}

void CPVMiniConsole::EnableButtons(bool enable)
{
    // The flag is kept besides the widgets' own state because OnUpdateCommand and UpdateButtons
    // read it later; without it the next update would undo this call.
    m_enabled = enable;
    for (CPVToolBoxBtn* button : m_buttons)
        button->setEnabled(enable);
    m_slider->setEnabled(enable);
    update();
}

CParlivento4Doc* CPVMiniConsole::ActiveScoreDocument()
{
    // Looked up afresh on each call and not stored, so no pointer to a closed document stays
    // behind. Each step may end in null: no frame, no active child, another kind of view, another
    // document class or a document without a score.
    CMainFrame* frame = GetMainFrame();
    CChildFrame* child = frame ? frame->GetActiveFrame() : nullptr;
    if (child == nullptr || child->GetViewKind() != kScoreViewKind || child->GetActiveView() == nullptr)
        return nullptr;
    auto* document = dynamic_cast<CParlivento4Doc*>(child->GetDocument());
    return document && document->HasScore() ? document : nullptr;
}

void CPVMiniConsole::OnMidiStateHint(CParlivento4Doc* document, unsigned hint)
{
    if (document == nullptr)
        document = ActiveScoreDocument();
    // A twin not built yet neither plays nor records; the state's notice does not build it.
    if (hint != 13 || document == nullptr || (document->GetBuiltMidi() == nullptr && !document->IsTwinDeferred()))
        return;
    // Null here only when the twin is deferred. Both flags then become false, which clears any
    // check mark left from an earlier notice.
    const CMidi* midi = document->GetBuiltMidi();
    // Playing needs both conditions: a model that reports playing while its player is idle leaves
    // the play button unchecked.
    m_playing = midi && midi->IsPlaying() && !midi->IsPlayerIdle();
    m_recording = midi && midi->IsRecording();
    m_buttons[2]->SetChecked(m_playing);
    m_buttons[3]->SetChecked(m_recording);
    m_buttons[2]->update();
    m_buttons[3]->update();
}

void CPVMiniConsole::UpdateButtons(platform::CommandTarget& router)
{
    UpdateCommands(router, true);
    // OnUpdateCommand answers only for 1171 to 1174, so the slider (1175) gets its state directly.
    m_slider->setEnabled(m_enabled);
}

bool CPVMiniConsole::OnCommand(unsigned id)
{
    // The range test relies on the four ids being consecutive. Any other id, the slider's
    // included, is reported as not handled.
    if (id < kJumpToStart || id > kRecord)
        return false;
    // Without a document the command still counts as handled, because the id belongs to this
    // console; it just does nothing.
    CParlivento4Doc* document = ActiveScoreDocument();
    if (document == nullptr)
        return true;
    switch (id) {
    case kJumpToStart:
        DocumentTransport::Rewind(*document);
        break;
    case kStop:
        DocumentTransport::Stop(*document);
        break;
    case kPlayPause:
        DocumentTransport::PlayPause(*document);
        break;
    // Only kRecord can arrive here, as the range test above has turned away all ids but the four.
    default:
        document->OnCommand(kRecordCommand);
        break;
    }
    return true;
}

bool CPVMiniConsole::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    if (id < kJumpToStart || id > kRecord)
        return false;
    CParlivento4Doc* document = ActiveScoreDocument();
    // Set before the document test, so that the buttons are disabled when there is no score
    // document; the check marks still show the last notice.
    ui.enabled = false;
    ui.checked = (id == kPlayPause && m_playing) || (id == kRecord && m_recording);
    if (document == nullptr)
        return true;
    if (id == kRecord) {
        // Record is there while the document's playback is: MIDI loaded and the document's own model.
        ui.enabled = document->HasMidi() && CMidiPlayback::IsMidiAvailable();
    } else {
        ui.enabled = m_enabled;
    }
    return true;
}
