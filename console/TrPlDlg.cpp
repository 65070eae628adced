/*
 * Lays out the console's scrolling track panel and carries input between its rows and the console.
 * Construction walks the model's parts and tracks, makes a row for each instrument a track's notes
 * use and gives it a block of consecutive control ids; RouteCommand later turns an id back into
 * row and column by the same arithmetic. The content widget paints bands from the rows' positions,
 * and dragging it moves the console. Keys pressed in row controls come through an event filter to
 * one handler, and sideways scrolling is reported to the console.
 */
#include "console/TrPlDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <array>

#include "console/ConsoleArtwork.h"
#include "console/ConsoleTrackRow.h"
#include "console/MidiConsole.h"
#include "console/DocumentTransport.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "score/Staff.h"
#include "shell/Parlivento4Doc.h"

namespace {

// The columns of a row in pixels: kind, x from the first column, width.
constexpr std::array<CTrPlDlg::TColumn, CTrPlDlg::kKinds> kColumns{{
    {0, 0, 28},     {1, 32, 20},    {2, 56, 110},   {3, 56, 110},  {4, 170, 34},
    {5, 206, 26},   {6, 234, 16},   {7, 254, 130},  {8, 388, 22},  {9, 412, 22},
    {10, 438, 100}, {11, 540, 26},  {12, 570, 100}, {13, 672, 26}, {14, 700, 40},
}};
constexpr int kLeft = 2;
constexpr int kHorizontalLine = 10;
constexpr int kHorizontalPage = 100;
constexpr int kStaffVoices = 4;

}  // namespace

// The rows' surface: paints the bands behind the rows and lets the console be dragged by its background.
class CTrPlDlg::CContent : public QWidget {
public:
    explicit CContent(CTrPlDlg* panel) : QWidget(nullptr), m_panel(panel) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int count = m_panel->GetRowCount();
        if (count == 0) {
            painter.fillRect(rect(), m_panel->GetBandColour(1));
            return;
        }
        // Consecutive rows of one track form a band; a boundary lies two thirds of the way from the last row of
        // one band to the first of the next.
        int top = 0;
        // Space below the last row, used as it stands when there is one band; otherwise the gap of
        // the last boundary replaces it.
        int gap = 5;
        int band = 0;
        int start = 0;
        for (int i = 0; i < count; ++i) {
            const bool last = i + 1 == count;
            if (!last && m_panel->GetRow(i + 1)->GetTrack() == m_panel->GetRow(i)->GetTrack())
                continue;
            int bottom = 0;
            if (last) {
                bottom = m_panel->GetRow(i)->GetRect().bottom() + 1 + gap;
            } else {
                const int end = m_panel->GetRow(i)->GetRect().bottom() + 1;
                const int next = m_panel->GetRow(i + 1)->GetRect().top();
                // With rows at y 2 and 29, each 20 high, end is 22 and next 29, so the boundary
                // lies at 22 + 14 / 3 = 26 and gap becomes 4.
                bottom = end + 2 * (next - end) / 3;
                gap = bottom - end;
            }
            const QColor colour = m_panel->GetBandColour(band);
            painter.fillRect(QRect(0, top, width(), bottom - top), colour);
            // Painting is also what tells the rows their background, so their colour follows the
            // band drawn behind them.
            for (int r = start; r <= i; ++r)
                m_panel->GetRow(r)->SetBandColour(colour);
            top = bottom;
            start = i + 1;
            band ^= 1;
        }
        painter.fillRect(QRect(0, top, width(), std::max(0, height() - top)), m_panel->GetBandColour(band));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && m_panel->GetConsole()) {
            m_dragging = true;
            // Keeps the pointer's offset from the console's position: grabbed at (500, 300) with
            // the console at (400, 250) it is (100, 50), and moving to (510, 300) puts the console
            // at (410, 250). Global coordinates are needed because this widget moves along with
            // the console.
            m_start = event->globalPosition().toPoint() - m_panel->GetConsole()->pos();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_dragging && m_panel->GetConsole())
            m_panel->GetConsole()->move(event->globalPosition().toPoint() - m_start);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_dragging && m_panel->GetConsole())
            m_panel->GetConsole()->move(event->globalPosition().toPoint() - m_start);
        m_dragging = false;
    }

private:
    CTrPlDlg* m_panel;  // not owned
    bool m_dragging = false;
    QPoint m_start;
};

// The table is indexed by kind, so its entries must stay in kind order. A kind out of range takes
// the nearest end: -1 gives kind 0, 20 gives kind 14.
CTrPlDlg::TColumn CTrPlDlg::Column(int kind)
{
    return kColumns[static_cast<std::size_t>(std::clamp(kind, 0, kKinds - 1))];
}

CTrPlDlg::CTrPlDlg(CMidi* midi, CMidiConsole* console) : QScrollArea(console), m_midi(midi), m_console(console)
{
    setObjectName(QStringLiteral("181"));
    setProperty("dialogId", 181);
    const QColor face = palette().color(QPalette::Button);
    m_bands[0] = ShiftColour(face, 10);
    m_bands[1] = ShiftColour(face, -5);
    m_textColour = palette().color(QPalette::WindowText);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content = new CContent(this);
    // Needs m_content, in which the rows are created, and sets m_pitch, which the vertical scroll
    // steps below use.
    BuildRows();
    setWidget(m_content);
    horizontalScrollBar()->setSingleStep(kHorizontalLine);
    horizontalScrollBar()->setPageStep(kHorizontalPage);
    verticalScrollBar()->setSingleStep(m_pitch);
    verticalScrollBar()->setPageStep(5 * m_pitch);
}

CTrPlDlg::~CTrPlDlg()
{
    // The rows take their controls along before the content goes.
    m_rows.clear();
}

std::vector<CMidiInstrument*> CTrPlDlg::RowInstruments(const CMidiTrack& track)
{
    // The candidates: the voices of the track's staff (a score's instruments belong to its staves), then the
    // model's instrument list; a row for each one the track's notes use.
    std::vector<CMidiInstrument*> rows;
    // Accepts an instrument once, and only when the track's notes refer to it, so the passes below
    // may offer the same one again.
    auto take = [&](CMidiInstrument* instrument) {
        if (instrument && track.GetNoteRefCount(instrument) > 0 &&
            std::find(rows.begin(), rows.end(), instrument) == rows.end())
            rows.push_back(instrument);
    };
    if (auto* staff = dynamic_cast<CStaff*>(track.GetScorePartner()))
        for (int voice = 0; voice < kStaffVoices; ++voice)
            take(const_cast<CMidiInstrument*>(staff->FindInstrument(voice)));
    CMidi* midi = track.GetPart() ? track.GetPart()->GetMidi() : nullptr;
    if (midi == nullptr)
        return rows;
    CMidiInstrumentList& list = midi->GetInstrumentList();
    // Held back so that staff-bound instruments come first: a list of A (unbound), B (bound) and C
    // (unbound), all in use, gives B, A, C.
    std::vector<CMidiInstrument*> unbound;
    for (int i = 0; i < list.GetCount(); ++i) {
        CMidiInstrument* instrument = list.GetAt(i);
        if (instrument->GetStaff())
            take(instrument);
        else if (track.GetNoteRefCount(instrument) > 0)
            unbound.push_back(instrument);
    }
    for (CMidiInstrument* instrument : unbound)
        take(instrument);
    return rows;
}

// An instrument may have rows on several tracks but is returned once. The list pass adds those
// with events but no notes, which have no row.
std::vector<CMidiInstrument*> CTrPlDlg::InstrumentsInUse() const
{
    std::vector<CMidiInstrument*> used;
    for (const auto& row : m_rows)
        if (std::find(used.begin(), used.end(), row->GetInstrument()) == used.end())
            used.push_back(row->GetInstrument());
    if (m_midi) {
        CMidiInstrumentList& list = m_midi->GetInstrumentList();
        for (int i = 0; i < list.GetCount(); ++i) {
            CMidiInstrument* instrument = list.GetAt(i);
            if ((instrument->GetEventUses() > 0 || instrument->GetNoteUses() > 0) &&
                std::find(used.begin(), used.end(), instrument) == used.end())
                used.push_back(instrument);
        }
    }
    return used;
}

// Track index 4 in the second part reads "2:4" in a model of three parts and "4" in a model of
// two; the part index is raised by one, the track index is not.
QString CTrPlDlg::TrackLabel(const CMidiTrack& track, int partCount)
{
    const int index = track.GetPart() ? track.GetPart()->GetTrackIndex(&track) : track.GetIndex();
    if (partCount >= 3 && track.GetPart())
        return QStringLiteral("%1:%2").arg(track.GetPart()->GetIndex() + 1).arg(index);
    return QString::number(index);
}

void CTrPlDlg::BuildRows()
{
    // 22 pixels plus a quarter of that in integer division: 27 from one row to the next.
    m_pitch = kRowTop + kRowHeight + (kRowTop + kRowHeight) / 4;
    QRect rect(kLeft, kRowTop, kColumns.back().x + kColumns.back().width, kRowHeight);
    int firstId = kFirstId;
    if (m_midi) {
        const int parts = m_midi->GetPartCount();
        for (int p = 0; p < parts; ++p) {
            CMidiPart* part = m_midi->GetPart(p);
            for (int t = 0; t < part->GetTrackCount(false); ++t) {
                CMidiTrack* track = part->GetTrack(t);
                const QString label = TrackLabel(*track, parts);
                for (CMidiInstrument* instrument : RowInstruments(*track)) {
                    auto row = std::make_unique<CConsoleTrackRow>(this, track, instrument, label);
                    row->Create(m_content, rect, firstId);
                    m_rows.push_back(std::move(row));
                    rect.translate(0, m_pitch);
                    // Each row reserves kKinds ids: row 0 starts at 21200, row 1 at 21215. The
                    // order of m_rows must match, as RouteCommand derives the row index from the
                    // id.
                    firstId += kKinds;
                }
            }
        }
    }
    m_endId = firstId;
    // Space and Escape reach the panel from every row control.
    for (QWidget* control : m_content->findChildren<QWidget*>())
        control->installEventFilter(this);
    // QRect::bottom() is the last pixel inside, hence the + 1. A second row ends at 48, giving 51;
    // a panel without rows falls back to one pitch, 27.
    const int bottom = m_rows.empty() ? kRowTop : m_rows.back()->GetRect().bottom() + 1 + kRowTop;
    m_content->resize(kLeft + kColumns.back().x + kColumns.back().width + kLeft, std::max(bottom, m_pitch));
}

int CTrPlDlg::FullHeight() const
{
    return m_content->height() + 2 * frameWidth() +
           (horizontalScrollBar()->isVisible() ? horizontalScrollBar()->sizeHint().height() : 0);
}

// Counts track changes up to the row and keeps the parity, which must agree with the content's
// painting: rows of tracks A, A, B, C give 0, 0, 1, 0.
int CTrPlDlg::GetBand(int row) const
{
    int band = 0;
    for (int i = 1; i <= row && i < GetRowCount(); ++i)
        if (GetRow(i)->GetTrack() != GetRow(i - 1)->GetTrack())
            band ^= 1;
    return band;
}

void CTrPlDlg::SetTextColour(const QColor& colour)
{
    m_textColour = colour;
    for (const auto& row : m_rows)
        for (int kind : {CConsoleTrackRow::kVolumeText, CConsoleTrackRow::kPanText})
            if (QLabel* text = row->GetText(kind)) {
                QPalette colours = text->palette();
                colours.setColor(QPalette::WindowText, colour);
                text->setPalette(colours);
            }
}

// Matches by channel rather than by pointer, so rows of other instrument objects on that channel
// refresh too; null stands for every row.
void CTrPlDlg::RefreshRows(const CMidiInstrument* instrument, int first, int last)
{
    for (const auto& row : m_rows)
        if (instrument == nullptr || row->GetInstrument()->IsSameChannel(instrument))
            row->Refresh(first, last);
}

void CTrPlDlg::RefreshTrackRows(const CMidiTrack* track, const CMidiInstrument* instrument, int first, int last)
{
    for (const auto& row : m_rows)
        if (row->GetTrack() == track && row->GetInstrument()->IsSameChannel(instrument))
            row->Refresh(first, last);
}

bool CTrPlDlg::RouteCommand(int id, int code, int position)
{
    if (id < kFirstId || id >= m_endId)
        return false;
    // Id 21232 is 32 past the first: 32 / 15 is row 2 and 32 % 15 is kind 2. The lower bound above
    // matters too, since 21199 would divide to row 0.
    const int index = (id - kFirstId) / kKinds;
    if (index >= GetRowCount())
        return false;
    GetRow(index)->OnItem((id - kFirstId) % kKinds, code, position, true);
    return true;
}

bool CTrPlDlg::OnKey(QKeyEvent* event, QObject* from)
{
    if (event->key() == Qt::Key_Escape) {
        // Queued so that the close runs from the event loop after this key event has returned, not
        // while a control it may delete is still handling the key.
        if (m_console && m_console->GetMidi() == m_midi)
            QMetaObject::invokeMethod(qApp, [] { CMidiConsole::CloseConsole(); }, Qt::QueuedConnection);
        return true;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // A name edit types the space; anywhere else it plays or pauses.
        if (dynamic_cast<CRowNameEdit*>(from))
            return false;
        if (m_console && m_console->GetDocument())
            m_console->GetDocument()->OnCommand(DocumentTransport::kPlayPause);
        // The key counts as taken even when there is no document to play, so it does not go on to
        // the control.
        return true;
    }
    return false;
}

// Sees keys before the row controls do; otherwise a focused button would take Space as a click.
bool CTrPlDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && OnKey(static_cast<QKeyEvent*>(event), watched))
        return true;
    return QScrollArea::eventFilter(watched, event);
}

void CTrPlDlg::keyPressEvent(QKeyEvent* event)
{
    if (!OnKey(event, this))
        QScrollArea::keyPressEvent(event);
}

void CTrPlDlg::scrollContentsBy(int dx, int dy)
{
    // The base call moves the content first, so the console is told about columns already in their
    // new place; a purely vertical scroll is not reported.
    QScrollArea::scrollContentsBy(dx, dy);
    if (dx != 0 && m_console)
        m_console->OnPanelScrolled(dx);
}
