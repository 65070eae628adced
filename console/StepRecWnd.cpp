/*
 * Turns clicks on a drawn keypad, and matching keys pressed elsewhere in the program, into step
 * commands 310 to 327. A click is hit-tested by the strip and, when released over the same button,
 * reaches Send through the click handler; a key goes through FilterKey, which looks up its
 * command, shows the button as held and calls the same Send. Send passes the number to the
 * installed sink or, without one, to the step recorder. The current window, the hidden flag and
 * the sink are file-level state shared by the static functions.
 */
#include "console/StepRecWnd.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/DialogControls.h"
#include "platform/Strings.h"
#include "playback/MidiRecorder.h"

namespace {

constexpr unsigned kCaption = 146;    // "Step Time Recording Keyboard"
constexpr unsigned kCheckText = 145;  // "Do not display this window in the future"
constexpr int kCheckId = 1040;
constexpr int kPictureId = 1088;
constexpr int kCloseId = 2;

// Set by the constructor and cleared by the destructor, not by hiding: a closed window stays
// current and its keys still send commands.
CStepRecWnd* g_current = nullptr;
bool g_hidden = false;  // the check box was ticked: not shown again in this run
std::function<void(int)> g_sink;

// The keypad: the length buttons first (they latch), then the step back, beat and system moves.
using stepkeypad::TSymbol;
constexpr TSymbol kNote = TSymbol::kNote;

// The order matters: entries 0 to 12 latch, and index 10, the plain quarter on key 2, is the
// strip's initial latch. Moves may share a command, as Right and Enter both send 325, but each
// pair of key and ctrl must stay unique because FindKey returns the first match.
const CBtnBmpStatic::TButton kButtons[] = {
    {{150, 14, 49, 35}, 310, Qt::Key_Slash, false, {kNote, 2, false, true, "/"}},
    {{200, 14, 49, 35}, 311, Qt::Key_Asterisk, false, {kNote, 3, false, true, "*"}},
    {{250, 14, 48, 35}, 312, Qt::Key_Minus, false, {kNote, 4, false, true, "-"}},
    {{101, 50, 48, 49}, 313, Qt::Key_7, false, {kNote, 1, true, false, "7"}},
    {{150, 50, 49, 49}, 314, Qt::Key_8, false, {kNote, 2, true, false, "8"}},
    {{200, 50, 49, 49}, 315, Qt::Key_9, false, {kNote, 3, true, false, "9"}},
    {{101, 101, 48, 48}, 320, Qt::Key_4, false, {kNote, 4, false, false, "4"}},
    {{150, 101, 49, 48}, 321, Qt::Key_5, false, {kNote, 5, false, false, "5"}},
    {{200, 101, 49, 48}, 322, Qt::Key_6, false, {kNote, 6, false, false, "6"}},
    {{101, 150, 48, 49}, 317, Qt::Key_1, false, {kNote, 1, false, false, "1"}},
    {{150, 150, 49, 49}, 318, Qt::Key_2, false, {kNote, 2, false, false, "2"}},
    {{200, 150, 49, 49}, 319, Qt::Key_3, false, {kNote, 3, false, false, "3"}},
    {{101, 200, 98, 34}, 316, Qt::Key_0, false, {kNote, 0, false, false, "0"}},
    {{200, 200, 49, 34}, 323, Qt::Key_Period, false, {TSymbol::kStepBack, 0, false, false, "Del"}},
    {{8, 53, 29, 27}, 324, Qt::Key_Left, false, {TSymbol::kBeatBack, 0, false, false, ""}},
    {{58, 53, 29, 27}, 325, Qt::Key_Right, false, {TSymbol::kBeatForward, 0, false, false, ""}},
    {{250, 126, 48, 108}, 325, Qt::Key_Enter, false, {TSymbol::kBeatForward, 0, false, false, "Enter"}},
    {{8, 152, 29, 27}, 326, Qt::Key_Left, true, {TSymbol::kBarBack, 0, false, false, "Ctrl"}},
    {{58, 152, 29, 27}, 327, Qt::Key_Right, true, {TSymbol::kBarForward, 0, false, false, "Ctrl"}},
    {{250, 50, 48, 74}, 327, Qt::Key_Plus, false, {TSymbol::kBarForward, 0, false, false, "+"}},
};

// Draws two nested one-pixel outlines. Sunken swaps the colours, so `light` is then the grey of
// the top and left edges.
void RaisedFrame(QPainter& painter, const QRect& rect, bool sunken)
{
    const QColor light = sunken ? QColor(0x80, 0x80, 0x80) : QColor(0xFF, 0xFF, 0xFF);
    const QColor dark = sunken ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x80, 0x80, 0x80);
    for (int inset = 0; inset < 2; ++inset) {
        const QRect r = rect.adjusted(inset, inset, -inset, -inset);
        painter.setPen(light);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(dark);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
}

}  // namespace

// ---- the strip ----

CBtnBmpStatic::CBtnBmpStatic(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt delivers moves only while a button is held, and the hover frame would
    // never appear.
    setMouseTracking(true);
    setFixedSize(sizeHint());
}

// -1 also covers the gaps between keys: x 199, y 60 lies between the 8 (x 150 to 198) and the 9
// (from x 200).
int CBtnBmpStatic::HitTest(QPoint point) const
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].rect.contains(point))
            return static_cast<int>(i);
    return -1;
}

int CBtnBmpStatic::FindKey(int key, bool ctrl) const
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].key == key && m_buttons[i].ctrl == ctrl)
            return static_cast<int>(i);
    return -1;
}

// Sends nothing; FilterKey does that itself. One held key is remembered, so a release clears it
// without a lookup, while the latch stays on the last length chosen.
void CBtnBmpStatic::ShowKey(int key, bool ctrl, bool down)
{
    if (down) {
        const int index = FindKey(key, ctrl);
        if (index < 0 || index == m_keyButton)
            return;
        m_keyButton = index;
        // Drops a mouse press in progress, so its release finds no button and adds no command to
        // the key's.
        m_pressed = -1;
        m_pressedVisible = true;
        if (index < kLengthButtons)
            m_latched = index;
    } else {
        m_keyButton = -1;
    }
    update();
}

void CBtnBmpStatic::Press(int index)
{
    m_pressed = index;
    m_pressedVisible = true;
    if (index >= 0 && index < kLengthButtons)
        m_latched = index;
    update();
}

void CBtnBmpStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    stepkeypad::DrawPanels(painter, size());
    for (const TButton& button : m_buttons)
        stepkeypad::DrawKey(painter, button.rect, button.face);
    // A key held on the keyboard takes precedence over the mouse; a mouse press counts only while
    // the pointer is over its button.
    const int pressed = m_keyButton >= 0 ? m_keyButton : (m_pressedVisible ? m_pressed : -1);
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        const QRect& r = m_buttons[static_cast<std::size_t>(i)].rect;
        if (i == pressed || i == m_latched)
            RaisedFrame(painter, r, true);
        else if (i == m_hover)
            RaisedFrame(painter, r, false);
    }
}

void CBtnBmpStatic::mousePressEvent(QMouseEvent* event)
{
    const int index = HitTest(event->position().toPoint());
    if (index >= 0 && index != m_pressed)
        Press(index);
}

void CBtnBmpStatic::mouseMoveEvent(QMouseEvent* event)
{
    const int index = HitTest(event->position().toPoint());
    if (event->buttons() & Qt::LeftButton) {
        // In a gap, both index and an idle m_pressed are -1, so equality alone would report a
        // pressed button.
        const bool visible = m_pressed >= 0 && index == m_pressed;
        if (visible != m_pressedVisible) {
            m_pressedVisible = visible;
            update();
        }
    } else if (index != m_hover) {
        m_hover = index;
        update();
    }
}

void CBtnBmpStatic::mouseReleaseEvent(QMouseEvent* event)
{
    const int index = HitTest(event->position().toPoint());
    // The handler runs before m_pressed is cleared and must leave the strip alive, since members
    // are written after it returns.
    if (m_pressed >= 0 && index == m_pressed && m_onClick)
        m_onClick(m_buttons[static_cast<std::size_t>(m_pressed)].command);
    m_pressed = -1;
    update();
}

void CBtnBmpStatic::leaveEvent(QEvent*)
{
    if (m_hover >= 0) {
        m_hover = -1;
        update();
    }
}

// ---- the window ----

CStepRecWnd::CStepRecWnd(QWidget* parent) : QDialog(parent)
{
    setProperty("dialogId", 20782);
    setWindowFlags(Qt::Tool);
    setWindowTitle(QString::fromStdString(platform::LoadString(kCaption)));
    m_strip = platform::WithControlId(new CBtnBmpStatic, kPictureId);
    for (const CBtnBmpStatic::TButton& button : kButtons)
        m_strip->AddButton(button);
    m_strip->SetClickHandler([](int command) { Send(command); });
    m_check = platform::WithControlId(new QCheckBox(QString::fromStdString(platform::LoadString(kCheckText))), kCheckId);
    m_check->setChecked(g_hidden);
    auto* close = platform::WithControlId(new QPushButton(QStringLiteral("&Close")), kCloseId);
    // A dialog clicks its auto-default button on Enter, which is a step command here (325).
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &CStepRecWnd::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(m_check, 1);
    row->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_strip);
    layout->addLayout(row);
    g_current = this;
}

CStepRecWnd::~CStepRecWnd()
{
    // Keeps the tick of a window destroyed without being closed; the child check box still exists
    // while this body runs.
    g_hidden = m_check->isChecked();
    // A newer window may have registered itself since, and its entry must survive.
    if (g_current == this)
        g_current = nullptr;
}

CStepRecWnd* CStepRecWnd::Current()
{
    return g_current;
}

bool CStepRecWnd::IsShownAgain()
{
    return !g_hidden;
}

void CStepRecWnd::SetCommandSink(std::function<void(int)> sink)
{
    g_sink = std::move(sink);
}

void CStepRecWnd::reject()
{
    // Hides without calling QDialog::reject, so no finished or rejected signal is emitted and the
    // window object lives on.
    g_hidden = m_check->isChecked();
    hide();
}

void CStepRecWnd::Send(int command)
{
    if (g_sink) {
        g_sink(command);
        return;
    }
    // Looked up for each command rather than stored, so no pointer is kept between commands; with
    // no recorder the command is dropped.
    if (CMidiRecorder* recorder = CMidiRecorder::FindStepRecorder())
        recorder->OnStepCommand(command);
}

// Enter, Delete and the arrows count with or without the keypad modifier; the digits and signs,
// apart from the 9, need it, so ordinary typing passes: keypad 7 gives 313, the main 7 gives 0. Qt
// reports the main Enter as Key_Return, which has no command.
int CStepRecWnd::CommandOfKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool keypad = modifiers & Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Enter:
        return 325;
    case Qt::Key_Left:
        return ctrl ? 326 : 324;
    case Qt::Key_Right:
        return ctrl ? 327 : 325;
    case Qt::Key_Delete:
        return 323;
    default:
        break;
    }
    if (key == Qt::Key_9 && !keypad)
        return 315;  // the 9 of the main keyboard as well
    if (!keypad)
        return 0;
    switch (key) {
    case Qt::Key_0: return 316;
    case Qt::Key_1: return 317;
    case Qt::Key_2: return 318;
    case Qt::Key_3: return 319;
    case Qt::Key_4: return 320;
    case Qt::Key_5: return 321;
    case Qt::Key_6: return 322;
    case Qt::Key_7: return 313;
    case Qt::Key_8: return 314;
    case Qt::Key_9: return 315;
    case Qt::Key_Asterisk: return 311;
    case Qt::Key_Plus: return 327;
    case Qt::Key_Minus: return 312;
    case Qt::Key_Period: return 323;
    case Qt::Key_Slash: return 310;
    default: return 0;
    }
}

bool CStepRecWnd::FilterKey(QKeyEvent& event)
{
    CStepRecWnd* window = g_current;
    if (!window || (!g_sink && !CMidiRecorder::FindStepRecorder()))
        return false;
    const int command = CommandOfKey(event.key(), event.modifiers());
    if (command == 0)
        return false;
    // Returns before anything is shown or sent, leaving the command to the KeyPress so that it is
    // not sent twice.
    if (event.type() == QEvent::ShortcutOverride)
        return true;  // the palette's key fires no shortcut (Delete, the arrows)
    const bool down = event.type() == QEvent::KeyPress;
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    // Delete shares the button listed under Key_Period; FindKey would find none for Key_Delete.
    window->m_strip->ShowKey(event.key() == Qt::Key_Delete ? Qt::Key_Period : event.key(), ctrl, down);
    // Auto-repeat is eaten but not sent, so a held key gives one command.
    if (down && !event.isAutoRepeat())
        Send(command);
    return true;
}
