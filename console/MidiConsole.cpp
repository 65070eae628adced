#include "console/MidiConsole.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "console/ConsoleArtwork.h"
#include "console/ConsoleTrackRow.h"
#include "console/DocumentTransport.h"
#include "console/InstrumentSettingsDialog.h"
#include "console/PortList.h"
#include "console/TrPlDlg.h"
#include "console/XWButton.h"
#include "console/XWComboBox.h"
#include "console/XWScrollBar.h"
#include "core/SettingsOwners.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiSignatureEvents.h"
#include "platform/Controls.h"
#include "platform/Strings.h"
#include "playback/MidiPlayer.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/TimerLibrary.h"
#include "playback/engine/TimerTypes.h"
#include "shell/MainFrame.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"

namespace {

CMidiConsole* g_console = nullptr;

constexpr int kLeftSetting = 1280;
constexpr int kTopSetting = 1281;
constexpr int kMargin = 8;
constexpr int kWidth = 790;
constexpr int kHeadingTop = 62;
constexpr int kHeadingHeight = 16;
constexpr int kPanelGap = 5;  // below the headings: 3 dialog units
constexpr unsigned kConvertMidiCommand = 32890;
constexpr unsigned kDefaultTempoCommand = 32889;

constexpr std::uint32_t kSliderTrack = 761;
constexpr std::uint32_t kSliderTrackMask = 762;
constexpr std::uint32_t kSliderThumb = 763;
constexpr std::uint32_t kSliderThumbMask = 764;

// Slider codes of the standard scroll bars (the skinned ones send 0, 1, 4 and 5 only).
enum : int { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5,
             kTop = 6, kBottom = 7 };

CXWScrollBar* MakeSlider(QWidget* parent, int id, const QRect& rect, bool position, QColor back)
{
    // A standard bar of the layout replaced by the skin, as the console's template bars are.
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(QString::number(id));
    bar->setGeometry(rect);
    CXWScrollBar* skin = position ? new CLScroll(parent) : new CXWScrollBar(parent);
    skin->CreateReplacing(bar);
    platform::SetControlId(skin, id);
    skin->SetBitmaps(kSliderTrack, kSliderThumb, QRect(QPoint(0, 0), rect.size()), kSliderTrackMask,
                     kSliderThumbMask);
    skin->SetBackColour(back);
    return skin;
}

// The tempo in force for the console: the player's tempo, else the document's default tempo.
double CurrentBpm(CMidi* midi)
{
    if (midi == nullptr)
        return 120;
    if (auto* player = dynamic_cast<CMidiPlayer*>(midi->GetPlayer())) {
        const std::int32_t microseconds = player->GetTempo();
        if (microseconds > 0)
            return 60000000.0 / microseconds;
    }
    if (const auto* tempo = dynamic_cast<const CMidiTempo*>(midi->FindTempoEvent(1)))
        return tempo->GetBpm();
    return 120;
}

}  // namespace

// Construction ----------------------------------------------------------------------------------------------------

CMidiConsole::CMidiConsole(CParlivento4Doc* document, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    g_console = this;
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The console never keeps the program running once its main window has closed: it hides with it.
    setAttribute(Qt::WA_QuitOnClose, false);
    if (parent)
        parent->installEventFilter(this);
    setProperty("dialogId", kDialogId);
    setWindowTitle(QStringLiteral("PLAYBACK CONSOLE"));
    setObjectName(QStringLiteral("PlaybackConsole"));
    m_faceColour = palette().color(QPalette::Button);
    m_textColour = ShiftColour(palette().color(QPalette::ButtonText), 75);
    m_darkColour = ShiftColour(m_faceColour, -60);
    m_proxy.SetDocument(document);
    BuildHeader();
    if (CMidi* midi = GetMidi())
        midi->RefreshInstruments();
    move(AppProperties().GetSettingInt(kLeftSetting), AppProperties().GetSettingInt(kTopSetting));
    FullRefresh();
}

CMidiConsole::~CMidiConsole()
{
    if (g_console == this)
        g_console = nullptr;
    SavePosition();
}

CMidiConsole* CMidiConsole::GetConsole()
{
    return g_console;
}

QLabel* CMidiConsole::AddLabel(int id, const QString& text, const QRect& rect, Qt::Alignment align)
{
    auto* label = new QLabel(text, this);
    platform::SetControlId(label, id);
    label->setGeometry(rect);
    label->setAlignment(align | Qt::AlignVCenter);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, m_textColour);
    label->setPalette(colours);
    return label;
}

QPushButton* CMidiConsole::AddButton(int id, const QString& text, const QRect& rect)
{
    auto* button = new QPushButton(text, this);
    platform::SetControlId(button, id);
    button->setGeometry(rect);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void CMidiConsole::BuildHeader()
{
    AddLabel(kVolumeLabel, QStringLiteral("General Volume:"), QRect(kMargin, 8, 90, 18));
    m_volume = MakeSlider(this, kVolumeSlider, QRect(100, 9, 130, 16), false, m_faceColour);
    m_volume->SetRange(0, 100, false);
    m_volume->SetScrollSink([this](CXWScrollBar&, int code, int position) { OnVolumeScroll(code, position); });
    AddLabel(kVolumeText, QStringLiteral("100%"), QRect(234, 8, 36, 18));
    AddLabel(kPortLabel, QStringLiteral("of MIDI port:"), QRect(272, 8, 70, 18));
    auto* ports = new QComboBox(this);
    platform::SetControlId(ports, kPortList);
    ports->setGeometry(344, 6, 44, 22);
    m_portList = new CXWComboBox(this);
    m_portList->CreateReplacing(ports);
    m_portList->SetFaceBrush(m_faceColour);
    m_portList->SetSelectSink([this](CXWComboBox&) { ShowVolume(); });

    AddLabel(kTempoLabel, QStringLiteral("Tempo:"), QRect(400, 8, 44, 18));
    m_tempo = MakeSlider(this, kTempoSlider, QRect(446, 9, 130, 16), false, m_faceColour);
    m_tempo->SetRange(kMinTempo, kMaxTempo, false);
    m_tempo->SetScrollSink([this](CXWScrollBar&, int code, int position) { OnTempoScroll(code, position); });
    QLabel* tempoText = AddLabel(kTempoText, QStringLiteral("00"), QRect(580, 8, 30, 18), Qt::AlignRight);
    QPushButton* defaultTempo = AddButton(kDefaultTempo, QStringLiteral("Default Tempo"), QRect(614, 6, 96, 22));
    connect(defaultTempo, &QPushButton::clicked, this, [this] { RunDocumentCommand(kDefaultTempoCommand); });
    const CParlivento4Doc* document = GetDocument();
    if (document && document->HasScore()) {
        // A score keeps its tempo in the score: the button takes the slider's place beside the text.
        m_tempo->hide();
        const QRect text = tempoText->geometry();
        const QRect button = defaultTempo->geometry();
        tempoText->move(button.left(), text.top());
        defaultTempo->move(text.right() + 1 - button.width(), button.top());
    } else {
        defaultTempo->hide();
    }

    AddLabel(kTranspositionLabel, QStringLiteral("General transposition by:"), QRect(kMargin, 34, 130, 18));
    auto* transposition = new QComboBox(this);
    platform::SetControlId(transposition, kTranspositionList);
    transposition->setGeometry(140, 32, 44, 22);
    m_transpositionList = new CXWComboBox(this);
    m_transpositionList->CreateReplacing(transposition);
    m_transpositionList->SetFaceBrush(m_faceColour);
    m_transpositionList->SetSelectSink([this](CXWComboBox&) { OnTransposition(); });
    AddLabel(kHalftonesLabel, QStringLiteral("halftones"), QRect(188, 34, 60, 18));
    AddLabel(kPositionLabel, QStringLiteral("Measure/Beat:"), QRect(260, 34, 76, 18));
    AddLabel(kPositionText, QStringLiteral("0 : 0"), QRect(338, 34, 50, 18));
    m_position = static_cast<CLScroll*>(MakeSlider(this, kPositionSlider, QRect(392, 35, 200, 16), true,
                                                   m_faceColour));
    m_position->SetScrollSink([this](CXWScrollBar&, int code, int position) { OnPositionScroll(code, position); });

    // The transport buttons, side by side in the order Rewind, Stop, Play, Record, centred on their place.
    struct TButtonSpec {
        int id;
        std::array<std::uint32_t, 6> normal;
        std::array<std::uint32_t, 3> hover;
    };
    const std::array<TButtonSpec, 4> specs{{{kRewind, {661, 660, 0, 0, 0, 0}, {663, 0, 0}},
                                            {kStop, {666, 666, 665, 664, 0, 0}, {0, 667, 0}},
                                            {kPlay, {653, 652, 655, 652, 652, 652}, {655, 0, 0}},
                                            {kRecord, {657, 656, 656, 656, 0, 0}, {659, 0, 0}}}};
    const QRect place(600, 32, 110, 26);
    int total = 0;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        auto* button = new CXWButton(this);
        button->Create(QString(), QRect(), this, specs[i].id);
        platform::SetControlId(button, specs[i].id);
        button->SetMasked(false);
        const auto& n = specs[i].normal;
        button->SetBitmaps(n[0], n[1], n[2], n[3], n[4], n[5]);
        button->SetHoverBitmaps(specs[i].hover[0], specs[i].hover[1], specs[i].hover[2]);
        if (specs[i].id == kRecord)
            button->SetDisabledBitmaps(658, 0, 0);
        button->setFocusPolicy(Qt::StrongFocus);
        total += button->GetImageSize().width();
        m_transport[i] = button;
    }
    int x = place.left() + (place.width() - total) / 2;
    for (CXWButton* button : m_transport) {
        const QSize size = button->GetImageSize();
        button->setGeometry(x, place.top(), size.width(), size.height());
        x += size.width();
        button->show();
    }
    m_transport[3]->setEnabled(false);
    connect(m_transport[0], &QAbstractButton::clicked, this, [this] { RunDocumentCommand(DocumentTransport::kRewind); });
    connect(m_transport[1], &QAbstractButton::clicked, this, [this] { RunDocumentCommand(DocumentTransport::kStop); });
    connect(m_transport[2], &QAbstractButton::clicked, this,
            [this] { RunDocumentCommand(DocumentTransport::kPlayPause); });

    QPushButton* close = AddButton(kClose, QStringLiteral("Close"), QRect(716, 6, 64, 22));
    connect(close, &QPushButton::clicked, this, [] { QMetaObject::invokeMethod(qApp, [] { CloseConsole(); }, Qt::QueuedConnection); });
    QPushButton* reset = AddButton(kDefault, QStringLiteral("Default"), QRect(716, 32, 64, 22));
    connect(reset, &QPushButton::clicked, this, [this] { OnDefault(); });

    // Column headings over the panel's columns.
    const int left = kMargin + 1;
    const auto heading = [&](int id, const QString& text, int firstKind, int lastKind) {
        const int x0 = left + CTrPlDlg::Column(firstKind).x;
        const int x1 = left + CTrPlDlg::Column(lastKind).x + CTrPlDlg::Column(lastKind).width;
        return AddLabel(id, text, QRect(x0, kHeadingTop, x1 - x0, kHeadingHeight));
    };
    heading(kTrackHeading, QStringLiteral("Track"), 0, 0);
    heading(1130, QStringLiteral("Voice"), 1, 1);
    heading(1131, QStringLiteral("Part Name"), 2, 2);
    heading(1132, QStringLiteral("Chan/Port/Lock"), 4, 6);
    heading(1134, QStringLiteral("Mute"), 8, 8);
    heading(1135, QStringLiteral("Solo"), 9, 9);
    heading(1136, QStringLiteral("Volume"), 10, 11);
    heading(1137, QStringLiteral("Pan"), 12, 13);
    heading(1138, QStringLiteral("Transp."), 14, 14);
    heading(21031, QStringLiteral("Instrument..."), 7, 7)->hide();
    const int x7 = left + CTrPlDlg::Column(7).x;
    QPushButton* instruments =
        AddButton(kSetInstrument, QStringLiteral("Set Instrument ..."), QRect(x7, kHeadingTop - 3, CTrPlDlg::Column(7).width, 20));
    connect(instruments, &QPushButton::clicked, this, [this] {
        if (CMidiPortManager* ports = GetMidiPortManager())
            EditInstrumentSettings(*ports, this);
    });
    m_headerBottom = kHeadingTop + kHeadingHeight;
    m_minRect = QRect(0, 0, kWidth, m_headerBottom + kPanelGap);
    resize(kWidth, m_headerBottom + 200);
}

// Switching and notices --------------------------------------------------------------------------------------------

CMidi* CMidiConsole::GetMidi() const
{
    return m_proxy.GetMidi();
}

void CMidiConsole::SetDocument(CParlivento4Doc* document)
{
    m_proxy.SetDocument(document);
    if (CMidi* midi = GetMidi())
        midi->RefreshInstruments();
    FullRefresh();
}

void CMidiConsole::ToggleFor(CParlivento4Doc& document)
{
    if (g_console && g_console->GetDocument() == &document) {
        CloseConsole();
        return;
    }
    if (g_console) {
        g_console->SetDocument(&document);
    } else {
        auto* console = new CMidiConsole(&document, GetMainFrame());
        (void)console;
    }
    g_console->show();
    g_console->raise();
}

void CMidiConsole::CloseConsole()
{
    CMidiConsole* console = g_console;
    if (console == nullptr)
        return;
    CParlivento4Doc* document = console->GetDocument();
    const bool midiOnly = document && document->IsMidiOnly();
    console->hide();
    console->m_proxy.SetDocument(nullptr);
    delete console;
    if (midiOnly)
        document->OnCommand(kConvertMidiCommand);
}

void CMidiConsole::InstallHooks()
{
    CParlivento4Doc::MidiWindowHooks& hooks = CParlivento4Doc::GetMidiWindowHooks();
    hooks.showConsole = [](CParlivento4Doc& document) {
        if (!g_console || g_console->GetDocument() != &document)
            ToggleFor(document);
    };
    hooks.detachConsoleView = [](CParlivento4Doc& document) {
        if (g_console && g_console->GetDocument() == &document)
            g_console->SetDocument(nullptr);
    };
}

void MidiConsoleNotify(CParlivento4Doc* document, int code)
{
    CMidiConsole* console = CMidiConsole::GetConsole();
    if (console == nullptr || (document != nullptr && document != console->GetDocument()))
        return;
    console->OnHint(code);
}

void RefreshPositionIfShowing(const CMidi* midi)
{
    CMidiConsole* console = CMidiConsole::GetConsole();
    if (console && midi && console->GetMidi() == midi)
        console->RefreshPosition();
}

void CMidiConsole::OnHint(int code)
{
    switch (code) {
    case 0:
        if (m_panel)
            m_panel->RefreshRows(nullptr, 0, 15);
        break;
    case 2:
        // The player's play-time update.
        RefreshPosition();
        break;
    case 5:
    case 6:
    case 8:
    case 9:
    case 19:
        FullRefresh();
        break;
    case 13:
        RefreshTransport();
        RefreshPosition();
        RefreshTempo();
        if (m_panel) {
            m_panel->RefreshRows(nullptr, 10, 14);
            m_panel->RefreshRows(nullptr, 4, 7);
        }
        break;
    case 14:
        RefreshTempo();
        break;
    case 15:
        if (m_panel)
            m_panel->RefreshRows(nullptr, 10, 11);
        break;
    case 16:
        if (m_panel)
            m_panel->RefreshRows(nullptr, 12, 13);
        break;
    case 17:
        if (m_panel)
            m_panel->RefreshRows(nullptr, 14, 14);
        break;
    case 18:
        if (m_panel)
            m_panel->RefreshRows(nullptr, 4, 7);
        break;
    default:
        break;
    }
}

// Refreshing -------------------------------------------------------------------------------------------------------

void CMidiConsole::FullRefresh()
{
    m_layoutDone = false;
    RefreshTransport();
    FillPortList();
    FillTranspositionList();
    CMidi* midi = GetMidi();
    if (midi) {
        m_position->SetRange(std::max(0, midi->GetPlayRangeStart()), std::max(0, midi->GetPlayRangeEnd()), false);
        // A player that does not exist yet stands at the start; it is made when playing begins.
        auto* player = dynamic_cast<CMidiPlayer*>(midi->GetPlayer());
        const int time = player ? std::max(0, player->GetCurrentTime()) : 0;
        m_position->SetPos(time, true);
        ShowPositionText(time);
    } else {
        m_position->SetRange(0, 0, false);
        ShowPositionText(0);
    }
    m_tempoBpm = CurrentBpm(midi);
    ShowTempo();
    ShowVolume();
    PlaceWindow();
    RebuildPanel();
    PlaceWindow();
    m_layoutDone = true;
}

void CMidiConsole::RefreshTransport()
{
    const CMidi* midi = GetMidi();
    const bool playing = midi && midi->IsPlaying();
    const bool ready = midi && midi->IsPlayerIdle();
    const bool recording = midi && midi->IsRecording();
    m_transport[1]->SetState(playing || ready ? 1 : 0);
    m_transport[2]->SetState(playing ? 2 : ready ? 1 : 0);
    m_transport[3]->SetState(recording ? 1 : 0);
}

void CMidiConsole::FillPortList()
{
    QComboBox* template_ = platform::FindControl<QComboBox>(this, kPortList / 2);
    CMidiPortManager* ports = GetMidiPortManager();
    if (!template_ || !ports)
        return;
    ::FillPortList(*template_, ports->GetPorts(), ports->GetOutputPortMask(), true);
    m_portList->CopyItemsFrom(*template_);
}

void CMidiConsole::FillTranspositionList()
{
    m_transpositionList->ResetContent();
    const CMidi* midi = GetMidi();
    m_transposition = midi ? midi->GetTransposition() : 0;
    int chosen = -1;
    for (int value = 24; value >= -24; --value) {
        const int index = m_transpositionList->AddString(QString::number(value));
        m_transpositionList->SetItemData(index, value);
        if (value == m_transposition)
            chosen = index;
        else if (value == 0 && chosen < 0)
            chosen = index;
    }
    m_transpositionList->SetCurSel(chosen);
}

void CMidiConsole::ShowPositionText(int time)
{
    std::int32_t measure = 0, beat = 0, tick = 0;
    if (const CMidi* midi = GetMidi())
        midi->TicksToMeasureBeat(time, measure, beat, tick);
    GetText(kPositionText)->setText(QStringLiteral("%1:%2").arg(measure + 1).arg(beat + 1));
}

void CMidiConsole::RefreshPosition()
{
    static int skipRefresh = 0;
    CMidi* midi = GetMidi();
    auto* player = midi ? dynamic_cast<CMidiPlayer*>(midi->GetPlayer()) : nullptr;
    if (player == nullptr)
        return;
    if (m_dragging) {
        skipRefresh = 2;
        return;
    }
    if (skipRefresh > 0) {
        // The thumb would jump back before the player has moved to where it was dropped.
        --skipRefresh;
        return;
    }
    const int time = std::max(0, player->GetCurrentTime());
    m_position->SetPos(time, true);
    ShowPositionText(time);
}

void CMidiConsole::RefreshTempo()
{
    m_tempoBpm = CurrentBpm(GetMidi());
    ShowTempo();
}

void CMidiConsole::ShowTempo()
{
    const int rounded = static_cast<int>(std::lround(m_tempoBpm));
    GetText(kTempoText)->setText(QString::asprintf("%3d", rounded));
    m_tempo->SetPos(rounded, true);
}

void CMidiConsole::ShowVolume()
{
    CMidi* midi = GetMidi();
    CMidiPortManager* ports = GetMidiPortManager();
    const int selection = m_portList->GetCurSel();
    if (midi && ports && selection >= 0) {
        const int port = m_portList->GetItemData(selection);
        int value = -1;
        if (port == -1) {
            for (int p = 0; p < static_cast<int>(ports->GetPorts().size()) && p < CMidi::kPortCount; ++p) {
                if (!(ports->GetOutputPortMask() & (1u << p)))
                    continue;
                CMidiPortRecord& record = ports->GetPorts()[static_cast<std::size_t>(p)];
                record.leftVolume = midi->GetPortVolumeLeft(p);
                record.rightVolume = midi->GetPortVolumeRight(p);
                value = std::max({value, record.leftVolume, record.rightVolume});
            }
        } else if (port >= 0 && port < CMidi::kPortCount) {
            value = std::max(midi->GetPortVolumeLeft(port), midi->GetPortVolumeRight(port));
        }
        if (value >= 0)
            m_volumePercent = value * 100.0 / 65535;
    }
    const int rounded = static_cast<int>(std::lround(m_volumePercent));
    m_volume->SetPos(rounded, true);
    GetText(kVolumeText)->setText(QStringLiteral("%1%").arg(rounded));
}

void CMidiConsole::SetVolume(int percent)
{
    CMidi* midi = GetMidi();
    CMidiPortManager* ports = GetMidiPortManager();
    const int selection = m_portList->GetCurSel();
    if (!midi || !ports || selection < 0)
        return;
    const int port = m_portList->GetItemData(selection);
    const int value = percent * 65535 / 100;
    auto set = [&](int p) {
        midi->SetPortVolumeLeft(value, p);
        midi->SetPortVolumeRight(value, p);
        if (p < static_cast<int>(ports->GetPorts().size())) {
            CMidiPortRecord& record = ports->GetPorts()[static_cast<std::size_t>(p)];
            record.leftVolume = value;
            record.rightVolume = value;
            record.SendVolumes(p);
        }
    };
    if (port == -1) {
        for (int p = 0; p < CMidi::kPortCount; ++p)
            if (ports->GetOutputPortMask() & (1u << p))
                set(p);
    } else if (port >= 0 && port < CMidi::kPortCount) {
        set(port);
        MidiMessage(MakeTimerWord(TimerCommand::kPortVolume,
                                  static_cast<std::uint32_t>(port & 0x7F) << 16 | static_cast<std::uint32_t>(percent)),
                    0);
    }
    ShowVolume();
}

// Sliders ----------------------------------------------------------------------------------------------------------

void CMidiConsole::OnVolumeScroll(int code, int position)
{
    if (GetMidi() == nullptr)
        return;
    int value = static_cast<int>(std::lround(m_volumePercent));
    switch (code) {
    case kLineUp: value -= 1; break;
    case kLineDown: value += 1; break;
    case kPageUp: value -= 10; break;
    case kPageDown: value += 10; break;
    case kTop: value = 0; break;
    case kBottom: value = 100; break;
    case kThumbTrack:
    case kThumbPosition: value = position; break;
    default: return;
    }
    SetVolume(std::clamp(value, 0, 100));
}

void CMidiConsole::OnTempoScroll(int code, int position)
{
    CMidi* midi = GetMidi();
    if (midi == nullptr)
        return;
    double value = m_tempoBpm;
    switch (code) {
    case kLineUp: value -= 1; break;
    case kLineDown: value += 1; break;
    case kPageUp: value -= 10; break;
    case kPageDown: value += 10; break;
    case kTop: value = kMinTempo; break;
    case kBottom: value = kMaxTempo; break;
    case kThumbTrack:
    case kThumbPosition: value = static_cast<unsigned>(position); break;
    default: return;
    }
    m_tempoBpm = std::clamp<double>(value, kMinTempo, kMaxTempo);
    if (auto* player = dynamic_cast<CMidiPlayer*>(midi->EnsurePlayer(false)))
        player->SetTempo(static_cast<int>(std::lround(m_tempoBpm)));
    ShowTempo();
}

void CMidiConsole::OnPositionScroll(int code, int position)
{
    CMidi* midi = GetMidi();
    if (midi == nullptr)
        return;
    const int current = m_position->GetPos();
    const int quarter = midi->GetDivision();
    int min = 0, max = 0;
    m_position->GetRange(min, max);
    int value = current;
    switch (code) {
    case kLineUp: value = current - quarter; break;
    case kLineDown: value = current + quarter; break;
    case kPageUp: value = current - 8 * quarter; break;
    case kPageDown: value = current + 8 * quarter; break;
    case kThumbPosition:
        value = m_position->GetTrackPos();
        m_dragging = false;
        break;
    case kTop: value = min; break;
    case kBottom: value = max; break;
    case kThumbTrack:
        // Only the text follows the drag; the player moves when the thumb is dropped.
        ShowPositionText(position);
        m_dragging = true;
        return;
    default: return;
    }
    value = std::clamp(value, min, max);
    m_position->SetPos(value, true);
    ShowPositionText(value);
    if (auto* player = dynamic_cast<CMidiPlayer*>(midi->EnsurePlayer(false)))
        player->Locate(value);
}

void CMidiConsole::OnTransposition()
{
    CMidi* midi = GetMidi();
    const int selection = m_transpositionList->GetCurSel();
    if (midi == nullptr || selection < 0)
        return;
    const int value = std::clamp(m_transpositionList->GetItemData(selection), -24, 24);
    midi->SetGlobalTransposition(value);
    m_transposition = midi->GetTransposition();
    MidiMessage(MakeTimerWord(TimerCommand::kTransposition, 0xFFF000u | (static_cast<std::uint32_t>(value) & 0xFFFu)), 0);
}

void CMidiConsole::OnDefault()
{
    SavePosition();
    CMidi* midi = GetMidi();
    if (midi == nullptr)
        return;
    const bool wasPlaying = midi->IsPlaying();
    midi->StopPlaying();
    if (CMidiPortManager* ports = GetMidiPortManager())
        ports->AllocateChannels(*midi);
    if (auto* player = dynamic_cast<CMidiPlayer*>(midi->EnsurePlayer(false)))
        player->ResetToDocument();
    RefreshTempo();
    if (wasPlaying)
        midi->Play();
    if (m_panel)
        m_panel->RefreshRows(nullptr, 0, 15);
}

void CMidiConsole::RunDocumentCommand(unsigned command)
{
    if (CParlivento4Doc* document = GetDocument())
        document->OnCommand(command);
}

// Placing ----------------------------------------------------------------------------------------------------------

QRect CMidiConsole::ClampToWorkArea(const QRect& window, const QRect& area, const QSize& minimum)
{
    // Along each axis: a window larger than the work area is cut to it, another one is moved into it; then it
    // grows back to the header's size, never past the work area's start.
    auto axis = [](int start, int end, int areaStart, int areaEnd, int least, int& outStart, int& outEnd) {
        if (end - start > areaEnd - areaStart) {
            start = areaStart;
            end = areaEnd;
        } else if (start < areaStart) {
            end += areaStart - start;
            start = areaStart;
        } else if (end > areaEnd) {
            start -= end - areaEnd;
            end = areaEnd;
        }
        if (end - start < least) {
            start = std::max(areaStart, end - least);
            end = start + least;
        }
        outStart = start;
        outEnd = end;
    };
    int left = 0, right = 0, top = 0, bottom = 0;
    axis(window.left(), window.right() + 1, area.left(), area.right() + 1, minimum.width(), left, right);
    axis(window.top(), window.bottom() + 1, area.top(), area.bottom() + 1, minimum.height(), top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

void CMidiConsole::PlaceWindow()
{
    const QRect placed = ClampToWorkArea(geometry(), ConsoleWorkArea(this), m_minRect.size());
    setGeometry(placed);
}

void CMidiConsole::RebuildPanel()
{
    delete m_panel;
    m_panel = new CTrPlDlg(GetMidi(), this);
    m_panel->SetTextColour(m_textColour);
    const int top = m_headerBottom + kPanelGap;
    const int width = this->width() - 2 * kMargin;
    m_panel->setGeometry(kMargin, top, width, m_panel->FullHeight());
    m_panel->show();
    m_transport[2]->setFocus();
    const QPoint where(AppProperties().GetSettingInt(kLeftSetting), AppProperties().GetSettingInt(kTopSetting));
    setGeometry(QRect(where, QSize(this->width(), top + m_panel->FullHeight() + kMargin)));
}

void CMidiConsole::SavePosition() const
{
    AppProperties().SetSettingInt(kLeftSetting, x());
    AppProperties().SetSettingInt(kTopSetting, y());
}

void CMidiConsole::OnPanelScrolled(int dx)
{
    // The header follows the columns sideways.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != m_panel && !child->isWindow())
            child->move(child->x() + dx, child->y());
    update();
}

// Events -----------------------------------------------------------------------------------------------------------

CXWButton* CMidiConsole::GetTransportButton(int id) const
{
    for (CXWButton* button : m_transport)
        if (platform::ControlId(button) == id)
            return button;
    return nullptr;
}

QLabel* CMidiConsole::GetText(int id) const
{
    return platform::FindControl<QLabel>(this, id);
}

bool CMidiConsole::event(QEvent* event)
{
    // Escape closes the console. Qt lets a tool window fire its parent's shortcuts, and the main frame's Escape
    // accelerator would take the key first: claiming the override brings the press here.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QDialog::event(event);
}

bool CMidiConsole::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Hide && !parentWidget()->isVisible())
        hide();
    return QDialog::eventFilter(watched, event);
}

void CMidiConsole::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // The document's Console command, which closes the console: it goes once the key's handling is over.
        hide();
        QTimer::singleShot(0, qApp, [] { CloseConsole(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

void CMidiConsole::closeEvent(QCloseEvent* event)
{
    event->ignore();
    QMetaObject::invokeMethod(qApp, [] { CloseConsole(); }, Qt::QueuedConnection);
}

void CMidiConsole::moveEvent(QMoveEvent* event)
{
    if (m_layoutDone)
        SavePosition();
    QDialog::moveEvent(event);
}

void CMidiConsole::resizeEvent(QResizeEvent* event)
{
    if (m_panel) {
        const int top = m_panel->y();
        m_panel->setGeometry(kMargin, top, std::max(0, width() - 2 * kMargin), std::max(0, height() - top - kMargin));
    }
    QDialog::resizeEvent(event);
}

void CMidiConsole::mousePressEvent(QMouseEvent* event)
{
    // The console has no title bar: it is dragged by its background.
    if (event->button() == Qt::LeftButton) {
        m_movingWindow = true;
        m_moveStart = event->globalPosition().toPoint() - pos();
    }
}

void CMidiConsole::mouseMoveEvent(QMouseEvent* event)
{
    if (m_movingWindow && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_moveStart);
}

void CMidiConsole::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_movingWindow && event->button() == Qt::LeftButton) {
        move(event->globalPosition().toPoint() - m_moveStart);
        m_movingWindow = false;
    }
}

void CMidiConsole::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_faceColour);
    painter.fillRect(QRect(0, kHeadingTop - 4, width(), kHeadingHeight + 8), m_darkColour.lighter(130));
}
