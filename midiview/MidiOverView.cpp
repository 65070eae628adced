/*
 * Turns each track of a part into a row of note bars and event marks, and handles the mouse on the
 * row headers and the end of a note drag. RebuildCells brings the tracks' key ranges up to date
 * and sizes m_ranges before the base class rebuilds. BuildItems then stores the pitch range it
 * used for the row, and IsRowRescaled compares that with the track's present keys. Mouse events
 * that concern neither a header nor a drag go on to the base class.
 */
#include "midiview/MidiOverView.h"

#include <algorithm>

#include <QPainter>

#include "core/PreferenceDefinitions.h"
#include "midi/Hint.h"
#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "platform/Strings.h"
#include "render/QPainterDevice.h"
#include "shell/Parlivento4Doc.h"

CMidiOverView::CMidiOverView(CParlivento4Doc* document, QWidget* parent) : CMidiViewBase(document, parent)
{
    // With 256 units to a row, a scale of 0.25 makes rows 64 pixels high.
    SetInitialScales(0.25, 0.25);
    SetBackground(Qt::white);
    SetLargestTextSizes(100, 20);
}

int CMidiOverView::EndRow() const
{
    return GetMidiPart() ? GetMidiPart()->GetTrackCount() : 0;
}

CMidiMeasure* CMidiOverView::GetRowMeasure(CMidiSystem* system, int row) const
{
    // The row number is also the slot number in the system, which may have fewer slots than the
    // row asks for.
    if (system == nullptr || row < 0 || row >= system->GetSlotCount())
        return nullptr;
    return system->GetMeasure(row);
}

std::string CMidiOverView::GetItemTipText(const CMidiRect* item) const
{
    if (!item || !item->event)
        return {};
    // A note tells its pitch; another event its kind and value, as the event dialog's first rows show them.
    std::string tip = item->event->GetTipText();
    if (!tip.empty() || !HasEventMark(*item->event))
        return tip;
    // Written values are used whatever the display mode. An empty value also drops the colon.
    tip = item->event->GetColumnText(0, kWrittenValues);
    const std::string value = item->event->GetColumnText(kValueColumn, kWrittenValues);
    return value.empty() ? tip : tip + ": " + value;
}

const CMidiOverView::TPitchRange& CMidiOverView::GetPitchRange(int row) const
{
    // Static because a reference to it is returned for rows outside m_ranges.
    static const TPitchRange kNone;
    return row >= 0 && row < static_cast<int>(m_ranges.size()) ? m_ranges[static_cast<std::size_t>(row)] : kNone;
}

void CMidiOverView::RebuildCells()
{
    if (CMidiPart* part = GetMidiPart())
        for (int row = std::max(FirstRow(), 0); row < EndRow(); ++row)
            part->GetTrack(row)->UpdateKeyRange();
    // Sized before the base class rebuilds, since BuildItems leaves a cell empty when its row lies
    // beyond the vector. The hidden master row is counted too, so that the row number stays the
    // index.
    m_ranges.assign(static_cast<std::size_t>(std::max(EndRow(), 0)), TPitchRange{});
    CMidiViewBase::RebuildCells();
}

CMidiOverView::TPitchRange CMidiOverView::PitchRangeOf(const CMidiTrack* track)
{
    // Whole octaves around the track's keys, with a margin of two keys below and above.
    const int lowest = track ? track->GetLowestKey() : -1;
    const int highest = track ? track->GetHighestKey() : -1;
    TPitchRange range;
    // Keys 60 to 71 give low 58 and high 74, a span of 16 and so 16 units per key. For a null
    // track, -1 / 12 truncates to 0 and the range becomes -2 to 14.
    range.low = (lowest / 12) * 12 - 2;
    range.high = (highest / 12) * 12 + 14;
    // A highest key octaves below the lowest would give a span of zero or less; 12 keeps the
    // division valid.
    const int span = range.high - range.low < 1 ? 12 : range.high - range.low;
    range.scale = static_cast<double>(kRowUnits) / span;
    return range;
}

bool CMidiOverView::IsRowRescaled(int row)
{
    CMidiPart* part = GetMidiPart();
    // With nothing to compare, the row counts as rescaled.
    if (part == nullptr || row < 0 || row >= part->GetTrackCount() || row >= static_cast<int>(m_ranges.size()))
        return true;
    CMidiTrack* track = part->GetTrack(row);
    // The track's key range is worked out anew first; otherwise the comparison could use keys from
    // before an edit.
    track->UpdateKeyRange();
    const TPitchRange now = PitchRangeOf(track);
    const TPitchRange& built = m_ranges[static_cast<std::size_t>(row)];
    // The scale follows from low and high, so comparing the two integers is enough.
    return now.low != built.low || now.high != built.high;
}

void CMidiOverView::BuildItems(CMidiMeasureRect& cell, CMidiMeasure* measure, int row)
{
    // Done before the checks, so a cell that has lost its measure ends up empty instead of keeping
    // old pieces.
    cell.ClearItems();
    if (measure == nullptr || row < 0 || row >= static_cast<int>(m_ranges.size()))
        return;
    CMidiSystem* system = measure->GetSystem();
    // Taking the offset from an event's start gives ticks from the cell's left edge. With the
    // cell's left at 1930 and the system's start at 1920 the offset is 10, and a start of 250
    // lands at 240.
    const int offset = cell.GetRect().left - (system ? system->GetStart() : 0);
    const std::int32_t length = system ? system->GetTicksPerMeasure() : measure->GetLengthTicks();
    TPitchRange& range = m_ranges[static_cast<std::size_t>(row)];
    // Kept for the row as the range its bars were built with, which IsRowRescaled checks later.
    range = PitchRangeOf(measure->GetTrack());
    const int mode = GetDisplayMode();
    AddEventMarks(cell, *measure, offset, length);
    for (CMidiTrackEvent* event : measure->GetEvents()) {
        auto* note = dynamic_cast<CMidiDurationEvent*>(event);
        if (note == nullptr || event->GetStatusKind() != CMidiTrackEvent::kNoteOn || !IsEventShown(*event))
            continue;
        const int k = event->GetKey() - range.low;
        const int u = event->GetStartOf(mode) - offset;
        const int v = mode == kWrittenValues ? note->GetWrittenLength() : note->GetLength();
        // A note that starts before the cell's left edge gets no bar here, but the notes after it
        // are still looked at.
        if (u < 0)
            continue;
        if (u >= length || v < 1)
            break;
        // Row units grow downwards, pitch upwards. A bar reaches one key above and one below its
        // own: at 16 units per key with low 58, key 60 has k 2 and runs from 208 to 240.
        int top = kRowUnits - static_cast<int>((k + 1) * range.scale);
        int bottom = kRowUnits - static_cast<int>((k - 1) * range.scale);
        // Wide ranges make bars too thin to see or hit. Keys 0 to 127 give about 1.88 units per
        // key, so key 60 runs from 138 to 142; being under 6 high, it is widened to 135 to 145.
        if (bottom - top < 2 * kMinHalfHeight) {
            top -= kMinHalfHeight;
            if (top < 0) {
                // The top is negative here, so this moves the bottom down by the overshoot and the
                // bar keeps its height. A bar from 1 to 5 ends as 0 to 10.
                bottom -= top;
                top = 0;
            }
            bottom += kMinHalfHeight;
            if (bottom > kRowUnits) {
                top -= bottom - kRowUnits;
                bottom = kRowUnits;
            }
        }
        // The right edge is not cut at the cell's border: a long note's bar may reach past it.
        auto item = std::make_unique<CMidiRect>(event, TMidiRect{u, top, u + v, bottom});
        // The pieces of a tied note in the cells before and after are found through the chain's view records.
        for (CMidiDurationEvent* piece = note->GetPreviousPiece(); piece; piece = piece->GetPreviousPiece())
            if (auto* found = static_cast<CMidiRect*>(piece->GetViewData(this))) {
                // The nearest earlier piece with a record in this view is taken; pieces without
                // one are passed over.
                item->SetPreviousPiece(found);
                break;
            }
        for (CMidiDurationEvent* piece = note->GetNextPiece(); piece; piece = piece->GetNextPiece())
            if (auto* found = static_cast<CMidiRect*>(piece->GetViewData(this))) {
                item->SetNextPiece(found);
                break;
            }
        if (const CMidiInstrument* instrument = event->GetChannelInstrument())
            item->SetFillColor(ToQColor(instrument->GetColor()));
        // Registers the bar with its event, so that tied pieces built afterwards can find it.
        cell.AddItem(std::move(item));
    }
}

bool CMidiOverView::HasEventMark(const CMidiTrackEvent& event)
{
    // The status is tested besides the duration, so a note-on event that reports no duration gets
    // no mark either.
    return !event.HasDuration() && !event.IsNoteOff() && !event.IsEndOfTrack() &&
           event.GetStatusKind() != CMidiTrackEvent::kNoteOn;
}

void CMidiOverView::AddEventMarks(CMidiMeasureRect& cell, CMidiMeasure& measure, int offset, std::int32_t length)
{
    // A mark a sixteenth of the measure wide (at least a tick) along the top of the row, so that the event can be
    // pointed at, marked with a rubber band and opened in the event dialog like a note's bar. Marks come first in
    // the cell: where a high note's bar reaches the band, the pointer finds the mark.
    const int width = std::max(length / kEventMarkFraction, 1);
    const int mode = GetDisplayMode();
    for (CMidiTrackEvent* event : measure.GetEvents()) {
        if (!HasEventMark(*event) || !IsEventShown(*event))
            continue;
        const int u = event->GetStartOf(mode) - offset;
        // Events outside the cell are skipped one by one, so the marks do not depend on the order
        // of the events.
        if (u < 0 || u >= length)
            continue;
        // A measure of 1920 ticks gives marks 120 wide. One of 8 ticks would give 0, which the
        // lower bound raises to 1.
        auto item = std::make_unique<CMidiRect>(event, TMidiRect{u, 0, u + width, kEventMarkHeight});
        item->SetFillColor(QColor::fromRgba(kEventMarkColour));
        cell.AddItem(std::move(item));
    }
}

void CMidiOverView::DrawRowHeader(QPainter& painter, int top, int bottom, int row)
{
    // The line under the row comes before the checks, so it is drawn even where no track belongs
    // to the row.
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(0, bottom, LeftMargin() - 1, bottom);
    CMidiPart* part = GetMidiPart();
    if (part == nullptr || row < 0 || row >= part->GetTrackCount())
        return;
    const QRect box = QRect(0, top, LeftMargin(), bottom - top).adjusted(3, 3, -3, -3);
    // At small scales the 3-pixel inset can leave no room for text.
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const QString name = QString::fromStdString(part->GetTrack(row)->GetDisplayName(true));
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(name, Qt::ElideRight, box.width()));
    const std::optional<TRecordingMark> recording = GetRecordingMark(row);
    if (!recording)
        return;
    // An armed track: the record mark, and beside it the number of the voice or channel it records into.
    const int dot = std::min({kRecordMarkSize, box.width(), box.height()});
    const QColor colour = QColor::fromRgba(kRecordMarkColour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRect(box.left(), box.top(), dot, dot));
    painter.setBrush(Qt::NoBrush);
    // A number of 0 means the track is armed but has no voice or channel to name; only the dot is
    // drawn.
    if (recording->number > 0) {
        painter.setPen(colour);
        // In a narrow header the width left beside the dot can fall below zero, so it is held at
        // 0.
        const QRect beside(box.left() + dot + 2, box.top(), std::max(box.width() - dot - 2, 0),
                           painter.fontMetrics().height());
        painter.drawText(beside, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(QString::number(recording->number), Qt::ElideRight,
                                                          beside.width()));
    }
}

std::optional<CMidiOverView::TRecordingMark> CMidiOverView::GetRecordingMark(int row) const
{
    const CMidiPart* part = GetMidiPart();
    const CParlivento4Doc* document = GetDocument();
    if (!part || !document || row < 0 || row >= part->GetTrackCount())
        return std::nullopt;
    const CParlivento4Doc::TRecordingTarget& target = document->GetRecordingTarget();
    const CMidiTrack* track = part->GetTrack(row);
    // Two tracks can be armed at once, each with its own value.
    if (!track || (track != target.track && track != target.secondTrack))
        return std::nullopt;
    // If both targets are the same track, the first one's value counts.
    const int value = track == target.track ? target.value : target.secondValue;
    constexpr unsigned kFirstVoiceName = 52007;  // "1st voice" .. "4th voice"
    constexpr int kVoices = 4;
    constexpr int kChannels = 16;
    TRecordingMark mark;
    // The value counts voices for a track twinned with the score and channels otherwise, both from
    // 0. Value 1 on a twinned track loads text 52008 and shows number 2.
    if (track->GetScorePartner()) {
        if (value >= 0 && value < kVoices)
            mark = {platform::LoadString(kFirstVoiceName + static_cast<unsigned>(value)), value + 1};
    } else if (!target.drumKit && value >= 0 && value < kChannels) {
        // (The drum keyboard plays the percussion instrument whatever the track's channel.)
        mark = {ChannelCaption(static_cast<unsigned>(value + 1)), value + 1};
    }
    // A value out of range still returns a mark, with an empty caption and 0, unlike the empty
    // result for a track that is not armed.
    return mark;
}

void CMidiOverView::SetMidiPart(CMidiPart* part)
{
    CMidiViewBase::SetMidiPart(part);
    CMidi* midi = GetMidi();
    // A format-0 file keeps everything in its master track: show it at once.
    if (midi && midi->GetFileFormat() == 0 && !m_showMaster) {
        // Set before the update because FirstRow reads it: row 0 now belongs to the shown rows.
        // Choosing another part does not clear it here.
        m_showMaster = true;
        OnUpdate(nullptr, 0, nullptr);
    }
}

void CMidiOverView::SelectInRect(const QRect& client)
{
    // Marks go in the whole MIDI document, not just in the shown part, before the base class
    // handles the rectangle.
    if (CMidi* midi = GetMidi())
        midi->UnmarkAll(true);
    CMidiViewBase::SelectInRect(client);
}

void CMidiOverView::OnUpdate(void* sender, std::uint32_t code, CHint* hint)
{
    // Without a part not even the base class sees the update.
    if (GetMidiPart() == nullptr)
        return;
    CMidiViewBase::OnUpdate(sender, code, hint);
    if (code == CHint::kPlayerRewound)
        viewport()->update();  // the play state changed, and with it perhaps the armed tracks the headers mark
}

void CMidiOverView::OnLButtonUp(QPoint client)
{
    if (m_noteDrag) {
        // The drag is copied and ended first, so m_noteDrag is already empty while MoveNote runs,
        // and also when a mere click goes on to the code below.
        const TNoteDrag drag = *m_noteDrag;
        m_noteDrag.reset();
        unsetCursor();
        // A press and release on the same spot is a click, as on the empty rows.
        if ((client - drag.start).manhattanLength() >= kNoteEndGrip) {
            // Reached when the travel across and down adds up to 3 pixels or more: 2 across and 1
            // down is a drag, 1 and 1 is still a click.
            std::int32_t start = 0;
            std::int32_t length = 0;
            DraggedPlace(drag, client, start, length);
            MoveNote(*drag.note, start, length);
            return;
        }
    }
    CMidi* midi = GetMidi();
    if (client.x() < LeftMargin() && client.y() > TopMargin() && !IsZoomMode() && !IsBusy() && midi) {
        const int row = RowAt(client.y());
        // EndRow is 0 without a part, so this test also guards the use of GetMidiPart below.
        if (row >= 0 && row < EndRow()) {
            // A click on a header leaves its track as the only marked one: the old marks go first.
            midi->UnmarkAll(true);
            GetMidiPart()->GetTrack(row)->MarkAll(true);
            UpdateAllViews(10);
            return;
        }
    }
    CMidiViewBase::OnLButtonUp(client);
}

void CMidiOverView::OnRButtonUp(QPoint client)
{
    if (client.x() < LeftMargin() && client.y() > TopMargin() && !IsZoomMode() && !IsBusy() && GetMidiPart()) {
        const int row = RowAt(client.y());
        // Starting at FirstRow keeps the track dialog from opening for a hidden master track.
        if (row >= FirstRow() && row < EndRow()) {
            OpenTrackDialog(row);
            return;
        }
    }
    CMidiViewBase::OnRButtonUp(client);
}

void CMidiOverView::OnLButtonDblClk(QPoint client)
{
    CMidi* midi = GetMidi();
    if (client.x() < LeftMargin() && client.y() > TopMargin() && !IsZoomMode() && !IsBusy() && midi) {
        const int row = RowAt(client.y());
        if (row >= 0 && row < EndRow()) {
            // Only this track loses its marks; those of other tracks are left alone, unlike in
            // OnLButtonUp.
            GetMidiPart()->GetTrack(row)->UnmarkAll(true);
            UpdateAllViews(10);
            // A piano-roll view of the track would open here; this program has no view of that kind.
            return;
        }
    }
    CMidiViewBase::OnLButtonDblClk(client);
}
