/*
 * Builds the controls of one panel row and keeps them in step with the track and instrument they
 * show. Data goes out through Refresh, which reads the track and instrument and sets the controls.
 * It comes back through OnItem, which passes an edit to the handler for its kind. A handler
 * changes the instrument directly or through a transaction, then mostly has the panel refresh the
 * rows concerned. Create must run before an edit arrives, because the handlers use the controls
 * without testing them. The panel, track and instrument must outlive the row.
 */
#include "console/ConsoleTrackRow.h"

#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <memory>

#include "console/ChanBox.h"
#include "console/DocumentTransport.h"
#include "console/PortList.h"
#include "console/TrPlDlg.h"
#include "console/XWButton.h"
#include "console/XWComboBox.h"
#include "console/XWScrollBar.h"
#include "core/SettingsOwners.h"
#include "core/instruments/InstrumentNames.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "dialogs/PVColorDlg.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "platform/Controls.h"
#include "platform/Ui.h"
#include "playback/MidiInstrumentChannel.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/TimerLibrary.h"
#include "playback/engine/TimerTypes.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "shell/Parlivento4Doc.h"
#include "undo/OperationTransaction.h"
#include "undo/ScoreOperations.h"

namespace {

constexpr std::uint32_t kCheckMask = 20813;
constexpr std::uint32_t kChecked = 20814;
constexpr std::uint32_t kUnchecked = 20815;
constexpr std::uint32_t kSliderTrack = 761;
constexpr std::uint32_t kSliderTrackMask = 762;
constexpr std::uint32_t kSliderThumb = 763;
constexpr std::uint32_t kSliderThumbMask = 764;
constexpr std::int32_t kStepChangeStaffName = 44133;
constexpr std::int32_t kStepChangeInstrument = 44144;
constexpr std::int32_t kStepChangeScoreVoices = 44091;
constexpr unsigned kVoiceColourMessage = 126;
// Only the low two bits of this setting are compared with kColourModeByPart, so its higher bits do
// not affect the choice.
constexpr int kColourModeSetting = 160;
constexpr int kColourModeByPart = 2;
// Controller numbers of the MIDI standard: 7 is channel volume, 10 is pan.
constexpr int kVolumeController = 7;
constexpr int kPanController = 10;
// The name sets FillPrograms asks for: the first for melodic channels, the second for percussion.
constexpr int kGeneralMidiNames = 0;
constexpr int kGeneralMidiDrums = 7;

// Scroll codes of the sliders.
enum : int { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5,
             // kEndScroll has no case in SliderValue and so leaves the value as it is, but
             // OnSlider still accepts it as the end of an edit.
             kTop = 6, kBottom = 7, kEndScroll = 8 };

// Red is in the lowest byte and blue in the third; the top byte is ignored. 0x102030 gives red 48,
// green 32 and blue 16.
QColor FromColorRef(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                  static_cast<int>(colour >> 16 & 0xFF));
}

}  // namespace

void CRowNameEdit::focusOutEvent(QFocusEvent* event)
{
    // The base class finishes its own focus handling first, so the callback finds the edit in its
    // final state. The callback is optional.
    QLineEdit::focusOutEvent(event);
    if (onFocusLost)
        onFocusLost();
}

// Only stores its arguments. The control pointers stay null until Create, which is why Refresh and
// SetBandColour test them.
CConsoleTrackRow::CConsoleTrackRow(CTrPlDlg* panel, CMidiTrack* track, CMidiInstrument* instrument,
                                   const QString& number)
    : m_panel(panel), m_track(track), m_instrument(instrument), m_numberText(number)
{
}

// Pointers that were never set are null, and deleting null does nothing, so a row without Create
// is destroyed the same way. Deleting a child widget also takes it off its parent's list, so the
// content does not delete it again.
CConsoleTrackRow::~CConsoleTrackRow()
{
    // The controls are children of the panel's content; a row that goes before its panel takes them along.
    for (QWidget* control : std::initializer_list<QWidget*>{m_number, m_indicator, m_storedName, m_name, m_channel,
                                                            m_portHolder, m_port, m_lock, m_program, m_mute, m_solo,
                                                            m_volume, m_volumeText, m_pan, m_panText,
                                                            m_transposition})
        delete control;
}

// The lambdas turn a column of the panel into a rectangle of this row and make one sort of control
// each. The callbacks capture `this`, so the row must stay at its address, which the deleted copy
// operations help to ensure. Values are mostly left to the Refresh at the end.
void CConsoleTrackRow::Create(QWidget* content, const QRect& rect, int firstId)
{
    m_rect = rect;
    m_firstId = firstId;
    const int height = rect.height();
    const int centre = rect.top() + height / 2;
    // The column gives x and width, shared by the rows of the panel; x counts from the row's left
    // edge.
    auto cell = [&](int kind) {
        const CTrPlDlg::TColumn column = CTrPlDlg::Column(kind);
        return QRect(rect.left() + column.x, rect.top(), column.width, height);
    };
    // Centres a control of height h in the row. With top 100, height 20 and h 16 the centre is 110
    // and the control starts at 102.
    auto centred = [&](int kind, int h) {
        const QRect c = cell(kind);
        return QRect(c.left(), centre - h / 2, c.width(), h);
    };
    // The largest square that fits, centred both ways. A cell of 30 by 20 gives side 20, moved 5
    // to the right.
    auto square = [&](int kind) {
        const QRect c = cell(kind);
        const int side = std::min(c.width(), c.height());
        return QRect(c.left() + (c.width() - side) / 2, c.top() + (c.height() - side) / 2, side, side);
    };
    // The text is aligned to the top, so the cell is moved down by 2 pixels to set it lower in the
    // row.
    auto label = [&](int kind, Qt::Alignment align) {
        auto* text = new QLabel(content);
        platform::SetControlId(text, firstId + kind);
        text->setGeometry(cell(kind).translated(0, 2));
        text->setAlignment(align | Qt::AlignTop);
        text->show();
        return text;
    };
    // Lists take four fifths of the row height, 16 of 20 pixels. The port list is built separately
    // below but uses the same share.
    auto list = [&](int kind) {
        auto* box = new CXWComboBox(content);
        box->Create(centred(kind, 4 * height / 5), content, firstId + kind);
        return box;
    };
    auto check = [&](int kind) {
        auto* box = new CXWCheckBox(content);
        box->Create(QString(), square(kind), content, firstId + kind);
        platform::SetControlId(box, firstId + kind);
        box->SetBitmaps(kUnchecked, kChecked);
        box->SetMaskBitmap(kCheckMask);
        box->setFocusPolicy(Qt::NoFocus);
        // The handler reads the new state from the box itself, so code and position are passed as
        // 0. The box is the context of the connection, which therefore ends with it.
        QObject::connect(box, &QAbstractButton::clicked, box, [this, kind] { OnItem(kind, 0, 0, true); });
        box->show();
        return box;
    };
    auto slider = [&](int kind) {
        auto* bar = new QScrollBar(Qt::Horizontal, content);
        bar->setObjectName(QString::number(firstId + kind));
        // Seven eighths of the row height, rounded to the nearest pixel by the added 4: a height
        // of 20 gives 144 / 8 = 18.
        bar->setGeometry(centred(kind, (7 * height + 4) / 8));
        auto* skin = new CXWScrollBar(content);
        skin->CreateReplacing(bar);
        platform::SetControlId(skin, firstId + kind);
        skin->SetBitmaps(kSliderTrack, kSliderThumb, QRect(QPoint(0, 0), bar->size()), kSliderTrackMask,
                         kSliderThumbMask);
        // The range of a 7-bit MIDI controller value; SliderValue keeps to the same limits.
        skin->SetRange(0, 127, false);
        // Unlike the other controls, a slider passes on its scroll code and position, from which
        // OnSlider works out the new value.
        skin->SetScrollSink([this, kind](CXWScrollBar&, int code, int position) { OnItem(kind, code, position, true); });
        skin->setFocusPolicy(Qt::NoFocus);
        return skin;
    };

    m_number = label(kNumber, Qt::AlignRight);
    m_indicator = new CChanBox(content);
    // The -1 and black are only starting values: the Refresh at the end of Create sets colour and
    // channel from the instrument.
    m_indicator->Create(-1, Qt::black, cell(kIndicator), content, firstId + kIndicator);
    platform::SetControlId(m_indicator, firstId + kIndicator);
    m_indicator->SetClickSink([this](int) { OnItem(kIndicator, 0, 0, true); });
    // The hidden label holds the last name read from the track. OnName compares the edit with it
    // to see whether the user changed something.
    m_storedName = label(kStoredName, Qt::AlignLeft);
    m_storedName->hide();
    m_name = new CRowNameEdit(content);
    platform::SetControlId(m_name, firstId + kName);
    // Takes its place from the hidden label, so that one must exist first. Moving the top up by 2
    // undoes the label's shift and brings the edit back to the top of the row.
    m_name->setGeometry(m_storedName->geometry().adjusted(0, -2, 0, 0));
    m_name->setText(QString::fromStdString(m_track->GetName()));
    // Connected to the loss of focus, so typing alone changes nothing in the track; the name is
    // taken when the user leaves the edit.
    m_name->onFocusLost = [this] { OnItem(kName, 0, 0, true); };
    m_name->show();

    m_channel = list(kChannel);
    // Shown as 1 to 16 but stored as 0 to 15. Refresh uses the channel directly as the list index,
    // so the entries must stay in this order.
    for (int channel = 1; channel <= 16; ++channel)
        m_channel->SetItemData(m_channel->AddString(QString::asprintf("%2d", channel)), channel - 1);
    m_channel->SetSelectSink([this](CXWComboBox&) { OnItem(kChannel, 1, 0, true); });

    // This plain combo box holds the port entries and finds a port by its data. The list that
    // replaces it on the panel takes its items from here.
    m_portHolder = new QComboBox(content);
    platform::SetControlId(m_portHolder, firstId + kPort);
    m_portHolder->setGeometry(centred(kPort, 4 * height / 5));
    if (CMidiPortManager* ports = GetMidiPortManager())
        ::FillPortList(*m_portHolder, ports->GetPorts(), ports->GetOutputPortMask(), false);
    // A port that is not in the list gives -1 from findData; the maximum turns that into the first
    // entry.
    m_portHolder->setCurrentIndex(std::max(0, m_portHolder->findData(m_instrument->GetPort())));
    m_port = new CXWComboBox(content);
    m_port->CreateReplacing(m_portHolder);
    m_port->SetItemHeight(0, 4 * height / 5);
    // The lists pass code 1 for a selection. OnTranspositionItem is the handler that checks it.
    m_port->SetSelectSink([this](CXWComboBox&) { OnItem(kPort, 1, 0, true); });

    m_lock = check(kLock);
    // Stays null when the track has no part, the part has no model or the document is of another
    // type. The lock is then hidden, as it is for a document without a score.
    const CParlivento4Doc* document = dynamic_cast<CParlivento4Doc*>(m_track->GetPart() && m_track->GetPart()->GetMidi()
                                                                         ? m_track->GetPart()->GetMidi()->GetDocument()
                                                                         : nullptr);
    m_lock->setVisible(document && document->HasScore());
    m_program = list(kProgram);
    m_program->SetAlign(0);
    // Fills the names before the final Refresh, which selects the current program by its index.
    FillPrograms();
    m_program->SetSelectSink([this](CXWComboBox&) { OnItem(kProgram, 1, 0, true); });
    m_mute = check(kMute);
    m_solo = check(kSolo);
    m_volume = slider(kVolume);
    m_volumeText = label(kVolumeText, Qt::AlignLeft);
    m_pan = slider(kPan);
    m_panText = label(kPanText, Qt::AlignLeft);
    m_transposition = list(kTransposition);
    // Highest first: 49 entries from 24 down to -24, so transposition 0 is at index 24. The value
    // is kept as item data, and Refresh and OnTranspositionItem go by that rather than by the
    // index.
    for (int value = 24; value >= -24; --value)
        m_transposition->SetItemData(m_transposition->AddString(QString::number(value)), value);
    m_transposition->SetSelectSink([this](CXWComboBox&) { OnItem(kTransposition, 1, 0, true); });
    // Runs last, when every control exists and the lists are filled, so that each can take its
    // value.
    Refresh(0, kKinds - 1);
}

// Fills the program list with drum or instrument names, as the channel requires, and remembers
// which in m_percussion. OnChannel compares that with the instrument to know when the names must
// be changed.
void CConsoleTrackRow::FillPrograms()
{
    // Saved because the reset below empties the list. The index stands for the same program number
    // in both sets of names, so it can be selected again afterwards.
    const int selection = m_program->GetCurSel();
    m_percussion = m_instrument->IsPercussion();
    m_program->ResetContent();
    for (int n = 0; n < 128; ++n) {
        const std::string name = m_percussion ? GetInstrumentOrDrumName(n, kGeneralMidiDrums)
                                              : GetInstrumentName(n, kGeneralMidiNames);
        m_program->SetItemData(m_program->AddString(QString::fromStdString(name)), n);
    }
    if (selection >= 0)
        m_program->SetCurSel(selection);
}

// Call this after Create: before it, the colour is stored but there is no control to receive it.
void CConsoleTrackRow::SetBandColour(const QColor& colour)
{
    m_band = colour;
    for (CXWComboBox* box : {m_channel, m_port, m_program, m_transposition})
        if (box)
            box->SetFaceBrush(colour);
    for (CXWScrollBar* bar : {m_volume, m_pan})
        if (bar) {
            bar->SetBackColour(colour);
            bar->update();
        }
}

// Gives null for a kind that is not a list, so callers must test the result; GetCheck, GetSlider
// and GetText do the same.
CXWComboBox* CConsoleTrackRow::GetList(int kind) const
{
    switch (kind) {
    case kChannel: return m_channel;
    case kPort: return m_port;
    case kProgram: return m_program;
    case kTransposition: return m_transposition;
    default: return nullptr;
    }
}

CXWCheckBox* CConsoleTrackRow::GetCheck(int kind) const
{
    return kind == kLock ? m_lock : kind == kMute ? m_mute : kind == kSolo ? m_solo : nullptr;
}

CXWScrollBar* CConsoleTrackRow::GetSlider(int kind) const
{
    return kind == kVolume ? m_volume : kind == kPan ? m_pan : nullptr;
}

QLabel* CConsoleTrackRow::GetText(int kind) const
{
    // Covers the plain labels only. The name edit and the stored name have getters of their own.
    return kind == kVolumeText ? m_volumeText : kind == kPanText ? m_panText : kind == kNumber ? m_number : nullptr;
}

// Refreshing ---------------------------------------------------------------------------------------------------

void CConsoleTrackRow::Refresh(int first, int last)
{
    CMidiInstrument& instrument = *m_instrument;
    // The limits are cut to the valid kinds, so a caller may pass a wider range; first above last
    // does nothing. kStoredName has no case, since kName sets both name controls.
    for (int kind = std::max(first, 0); kind <= std::min(last, kKinds - 1); ++kind) {
        switch (kind) {
        case kNumber:
            if (m_number)
                m_number->setText(m_numberText);
            break;
        case kIndicator:
            if (m_indicator) {
                m_indicator->SetColor(FromColorRef(instrument.GetColor()));
                m_indicator->SetChannel(instrument.GetVoiceOrChannel());
            }
            break;
        case kName:
            if (m_name) {
                const QString name = QString::fromStdString(m_track->GetName());
                // Both are set together, so a name that came from the track does not look like an
                // edit to OnName.
                m_name->setText(name);
                m_storedName->setText(name);
            }
            break;
        case kChannel:
            if (m_channel)
                m_channel->SetCurSel(instrument.GetChannel());
            break;
        case kPort:
            if (m_port && m_portHolder) {
                // A port that is no longer listed gives -1, which leaves the combo box without a
                // selection. The drawn list then takes items and selection from the holder, so the
                // two agree.
                m_portHolder->setCurrentIndex(m_portHolder->findData(instrument.GetPort()));
                const int sel = m_portHolder->currentIndex();
                m_port->CopyItemsFrom(*m_portHolder);
                m_port->SetCurSel(sel);
            }
            break;
        case kLock:
            // Compared first, so that the box is redrawn only when the lock has really changed.
            if (m_lock && m_lock->GetChecked() != (instrument.IsLocked() ? 1 : 0)) {
                m_lock->SetChecked(instrument.IsLocked() ? 1 : 0);
                m_lock->update();
            }
            break;
        case kProgram:
            if (m_program)
                m_program->SetCurSel(instrument.GetCurrentProgram());
            break;
        case kMute:
            if (m_mute) {
                m_mute->SetChecked(instrument.IsMuted() ? 1 : 0);
                m_mute->update();
            }
            break;
        case kSolo:
            if (m_solo) {
                m_solo->SetChecked(instrument.IsSolo() ? 1 : 0);
                m_solo->update();
            }
            break;
        case kVolume:
            if (m_volume)
                m_volume->SetPos(instrument.GetChannelVolume(), true);
            break;
        case kVolumeText:
            if (m_volumeText)
                m_volumeText->setText(QString::number(instrument.GetChannelVolume()));
            break;
        case kPan:
            if (m_pan)
                m_pan->SetPos(instrument.GetPan(), true);
            break;
        case kPanText:
            // Shown relative to the centre at 64: pan 0 reads -64, 64 reads 0 and 127 reads 63.
            if (m_panText)
                m_panText->setText(QString::number(instrument.GetPan() - 64));
            break;
        case kTransposition:
            // Looks for the value in the item data. A transposition outside -24 to 24 finds no
            // entry and leaves the selection as it was.
            if (m_transposition)
                for (int i = 0; i < m_transposition->GetCount(); ++i)
                    if (m_transposition->GetItemData(i) == instrument.GetTransposition()) {
                        m_transposition->SetCurSel(i);
                        break;
                    }
            break;
        default:
            break;
        }
    }
}

void CConsoleTrackRow::RefreshSameChannel(int first, int last)
{
    m_panel->RefreshRows(m_instrument, first, last);
}

// Edits --------------------------------------------------------------------------------------------------------

bool CConsoleTrackRow::IsPlaying() const
{
    // A track without a part or model counts as not playing, so the edit handlers then take their
    // stopped branch.
    const CMidi* midi = m_track->GetPart() ? m_track->GetPart()->GetMidi() : nullptr;
    return midi && midi->IsPlaying();
}

std::vector<CMidiInstrument*> CConsoleTrackRow::InstrumentsInUse() const
{
    return m_panel->InstrumentsInUse();
}

void CConsoleTrackRow::UpdateDocumentViews() const
{
    CMidi* midi = m_track->GetPart() ? m_track->GetPart()->GetMidi() : nullptr;
    // Without a document of this type there are no views to update, and the call does nothing.
    if (auto* document = midi ? dynamic_cast<CParlivento4Doc*>(midi->GetDocument()) : nullptr)
        DocumentTransport::UpdateAllViews(*document);
}

// A line step is 1 and a page step 10, both stopped at the ends: 5 with kPageUp gives 0, and 120
// with kPageDown gives 127. The thumb codes ignore the current value and take the position, cut to
// the range.
int CConsoleTrackRow::SliderValue(int current, int code, int position)
{
    switch (code) {
    case kLineUp: return std::max(current - 1, 0);
    case kLineDown: return std::min(current + 1, 127);
    case kPageUp: return std::max(current - 10, 0);
    case kPageDown: return std::min(current + 10, 127);
    case kThumbPosition:
    case kThumbTrack: return std::clamp(position, 0, 127);
    case kTop: return 0;
    case kBottom: return 127;
    default: return current;
    }
}

// The entry point for all the row's controls. Handlers read the new state from the control, so
// code and position matter only for the sliders and, as a check, for the transposition. No
// selection in the channel or port list means no edit.
void CConsoleTrackRow::OnItem(int kind, int code, int position, bool apply)
{
    switch (kind) {
    case kIndicator:
        OnVoiceColour();
        break;
    case kName:
        OnName();
        break;
    case kChannel: {
        const int selection = m_channel->GetCurSel();
        // Port and channel are assigned as a pair; the half that the user did not touch comes from
        // the instrument.
        if (selection >= 0)
            OnChannel(m_instrument->GetPort(), m_channel->GetItemData(selection));
        break;
    }
    case kPort: {
        const int selection = m_port->GetCurSel();
        if (selection >= 0) {
            // Keeps the holder on the same entry as the drawn list, since Refresh copies from the
            // holder.
            m_portHolder->setCurrentIndex(selection);
            OnChannel(m_port->GetItemData(selection), m_instrument->GetChannel());
        }
        break;
    }
    case kLock:
        // The lock is set at once, without a transaction and without refreshing other rows.
        m_instrument->SetLocked(m_lock->GetChecked() != 0);
        break;
    case kProgram:
        OnProgram();
        break;
    case kMute:
        OnMute();
        break;
    case kSolo:
        OnSolo();
        break;
    case kVolume:
    case kPan:
        OnSlider(kind, code, position, apply);
        break;
    case kTransposition:
        OnTranspositionItem(code);
        break;
    default:
        break;
    }
}

void CConsoleTrackRow::OnVoiceColour()
{
    CMidi* midi = m_track->GetPart() ? m_track->GetPart()->GetMidi() : nullptr;
    auto* document = midi ? dynamic_cast<CParlivento4Doc*>(midi->GetDocument()) : nullptr;
    CScore* score = document ? document->GetScore() : nullptr;
    CStaff* staff = m_instrument->GetStaff();
    // Voice colours can be edited only in this colour mode and for a voice of a score staff;
    // otherwise the user gets a message instead of the dialog.
    const bool byPart = (AppProperties().GetSettingColor(kColourModeSetting) & 3) == kColourModeByPart;
    if (!score || !staff || !byPart) {
        platform::MessageBox(kVoiceColourMessage, platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    // The staff's index into the score's templates. It is checked together with the transaction
    // before the dialog opens, so the user does not pick a colour that cannot be stored.
    const int entry = staff->GetTemplateIndex();
    CInstrumentTemplateTable table = score->GetInstrumentTemplates();
    COperationTransaction* transaction = document->GetTransaction();
    if (entry < 0 || entry >= table.GetCount() || transaction == nullptr)
        return;
    // The dialog opens on the voice's own colour.
    const std::uint32_t current = static_cast<std::uint32_t>(table.GetEntry(entry).colour) & 0xFFFFFF;
    CPVColorDlg dialog(current, m_panel);
    if (dialog.DoModal() != 1)
        return;
    const std::uint32_t chosen = dialog.GetColor() & 0xFFFFFF;
    // Both colours are cut to 24 bits, so a difference in the top byte alone does not count.
    // Picking the same colour again makes no undo step.
    if (chosen == current)
        return;
    table.GetEntry(entry).colour = static_cast<std::int32_t>(chosen);
    transaction->Begin(kStepChangeScoreVoices);
    transaction->Add(std::make_unique<COpScoreVoicesChange>(score, table));
    transaction->End();
    UpdateDocumentViews();
    m_panel->RefreshRows(nullptr, kIndicator, kIndicator);
}

// Runs whenever the edit loses the focus, changed or not; the comparison with the stored name
// keeps unchanged names from becoming undo steps.
void CConsoleTrackRow::OnName()
{
    const QString text = m_name->text();
    if (text == m_storedName->text())
        return;
    CMidi* midi = m_track->GetPart() ? m_track->GetPart()->GetMidi() : nullptr;
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (transaction == nullptr)
        return;
    transaction->Begin(kStepChangeStaffName);
    m_track->SetName(*transaction, text.toStdString());
    transaction->End();
    // Refreshing kName also renews the stored name, so the next loss of focus compares with the
    // new one.
    m_panel->RefreshRows(nullptr, kName, kName);
    UpdateDocumentViews();
}

// Moves the instrument to another port and channel through the port manager, at once and without
// an undo step. The early return also covers picking the entry that is already set.
void CConsoleTrackRow::OnChannel(int port, int channel)
{
    if (port == m_instrument->GetPort() && channel == m_instrument->GetChannel())
        return;
    CMidiPortManager* ports = GetMidiPortManager();
    if (ports == nullptr || !ports->AssignChannel(m_instrument, port, channel)) {
        // The list already shows the user's choice when the assignment fails, so both lists are
        // set back to what the instrument still has.
        Refresh(kChannel, kPort);
        return;
    }
    m_panel->RefreshTrackRows(m_track, m_instrument, kStoredName, kTransposition);
    // m_percussion still tells which names the list holds. Only a move between a melodic and a
    // percussion channel needs the list filled again.
    if (m_instrument->IsPercussion() != m_percussion)
        FillPrograms();
    // With this instrument soloed, the move can change which rows count as muted, so their boxes
    // are read again.
    if (m_instrument->IsSolo())
        m_panel->RefreshRows(nullptr, kMute, kSolo);
}

// Stores the program undoably in one of two places: in the staff for a score voice, otherwise in
// the instrument. Then it brings the sound into line with it.
void CConsoleTrackRow::OnProgram()
{
    const int selection = m_program->GetCurSel();
    CMidi* midi = m_track->GetPart() ? m_track->GetPart()->GetMidi() : nullptr;
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (selection < 0 || transaction == nullptr)
        return;
    const int program = m_program->GetItemData(selection);
    if (CStaff* staff = m_instrument->GetStaff(); staff && m_instrument->GetList() == nullptr) {
        // A voice of a score staff: the staff keeps its program, as one step of the score.
        transaction->Begin(kStepChangeInstrument);
        staff->SetVoiceInstrumentWithUndo(*transaction, m_instrument->GetVoice(), program);
        transaction->End();
    } else {
        m_instrument->SetProgramOp(*transaction, program);
    }
    if (IsPlaying()) {
        // The new program is set before the setup is sent, and sounding notes are ended in between
        // so that none is left hanging over the change.
        m_instrument->SetChasedProgram(program);
        m_instrument->SendAllNotesOff();
        m_instrument->SendChannelSetup();
    } else {
        // The program the track's own program changes give, from now on the new one.
        m_instrument->SetChasedProgram(CMidiInstrument::kFollowProgram);
    }
    RefreshSameChannel(kChannel, kProgram);
    UpdateDocumentViews();
}

void CConsoleTrackRow::OnMute()
{
    const bool mute = m_mute->GetChecked() != 0;
    // Set first for the normal case. If a solo is on, the loop below overwrites it and it is set
    // again afterwards.
    m_instrument->SetMute(mute);
    CMidiInstrumentList* list = m_instrument->GetList();
    const std::vector<CMidiInstrument*> used = InstrumentsInUse();
    if (list && list->GetSolo()) {
        // A solo turns into mutes: every channel but the soloed one is muted, and then this row's own choice.
        const CMidiInstrument* solo = list->GetSolo();
        // The solo is read before it is cleared, because the loop still needs it. Example:
        // channels 1 to 3 with 2 soloed. Unchecking mute on 3 first gives 1 and 3 muted, then 3 is
        // opened again, so 2 and 3 sound.
        list->SetSolo(nullptr);
        for (CMidiInstrument* each : used)
            each->SetMute(!solo->IsSameChannel(each));
        m_instrument->SetMute(mute);
    }
    if (IsPlaying()) {
        // Muted channels are silenced before their flags go out, so that no note keeps sounding.
        for (CMidiInstrument* each : used)
            if (each->IsMuted()) {
                each->SendAllNotesOff();
                SendChannelFlags(*each);
            }
        // An unmuted channel gets its full setup again, so that it comes back with its program and
        // controllers.
        if (!m_instrument->IsMuted())
            m_instrument->SendChannelSetup();
    }
    m_panel->RefreshRows(nullptr, kMute, kSolo);
}

void CConsoleTrackRow::OnSolo()
{
    const bool solo = m_solo->GetChecked() != 0;
    // Goes first, since the loop below asks each instrument whether it is now muted.
    m_instrument->SetSolo(solo);
    if (IsPlaying()) {
        for (CMidiInstrument* each : InstrumentsInUse()) {
            if (each->IsMuted()) {
                each->SendAllNotesOff();
                SendChannelFlags(*each);
            } else if (!solo) {
                // Only when a solo ends: channels it had silenced need their setup again. When a
                // solo starts, the soloed instrument alone gets it, after the loop.
                each->SendChannelSetup();
            }
        }
        if (!m_instrument->IsMuted())
            m_instrument->SendChannelSetup();
    }
    m_panel->RefreshRows(nullptr, kMute, kSolo);
}

// Turns a scroll action into a value, shows it, and then either sends it to the device while
// playing or writes it as an undoable controller while stopped.
void CConsoleTrackRow::OnSlider(int kind, int code, int position, bool apply)
{
    const bool volume = kind == kVolume;
    CXWScrollBar* slider = volume ? m_volume : m_pan;
    QLabel* text = volume ? m_volumeText : m_panText;
    const int current = volume ? m_instrument->GetChannelVolume() : m_instrument->GetPan();
    // Line and page steps count from the instrument's value, not from where the slider stands. Pan
    // 64 with kLineUp gives 63, which the text shows as -1.
    const int value = SliderValue(code == kThumbTrack || code == kThumbPosition ? slider->GetPos() : current, code,
                                  position);
    slider->SetPos(value, true);
    text->setText(QString::number(volume ? value : value - 64));
    // Without `apply` only the slider and its text move; instrument and document stay as they are.
    if (!apply)
        return;
    const int first = volume ? kVolume : kPan;
    if (IsPlaying()) {
        if (volume)
            m_instrument->SetChannelVolume(value);
        else
            m_instrument->SetPan(value);
        m_instrument->SendChannelSetup();
        // Relies on the text kind following its slider kind directly in the enum, as kVolumeText
        // follows kVolume.
        RefreshSameChannel(first, first + 1);
        return;
    }
    // While stopped, a thumb still being dragged only moves the slider and the text. Otherwise one
    // drag would leave a long row of undo steps.
    if (code != kLineUp && code != kLineDown && code != kThumbPosition && code != kEndScroll)
        return;
    CMidi* midi = m_track->GetPart() ? m_track->GetPart()->GetMidi() : nullptr;
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (transaction == nullptr)
        return;
    // The 7-bit value goes into the upper half of a 14-bit one: 100 becomes 12800, and the centre
    // 64 becomes 8192.
    m_instrument->SetControllerOp(*transaction, 0, volume ? kVolumeController : kPanController, (value & 0x7F) << 7);
    // The instrument's own value is set as well, because the refresh below reads it from there.
    if (volume)
        m_instrument->SetChannelVolume(value);
    else
        m_instrument->SetPan(value);
    RefreshSameChannel(first, first + 1);
    UpdateDocumentViews();
}

void CConsoleTrackRow::OnTranspositionItem(int code)
{
    const int selection = m_transposition->GetCurSel();
    if (code != 1 || selection < 0)
        return;
    // Taken from the item data and set without an undo step, whether playing or not.
    m_instrument->SetTransposition(m_transposition->GetItemData(selection));
    if (IsPlaying()) {
        // Notes that began at the old pitch are ended before the new setup goes out.
        m_instrument->SendAllNotesOff();
        m_instrument->SendChannelSetup();
    }
    RefreshSameChannel(kTransposition, kTransposition);
}
