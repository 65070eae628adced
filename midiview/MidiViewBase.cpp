#include "midiview/MidiViewBase.h"

#include <algorithm>
#include <cmath>

#include "editor/PaletteSet.h"
#include "midi/Hint.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midiview/MidiViewRegistry.h"
#include "playback/PlayHints.h"
#include "score/Score.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"
#include "core/SettingsOwners.h"

namespace {

constexpr int kInitialTopMargin = 20;
constexpr int kInitialLeftMargin = 50;
constexpr int kSmallestMargin = 5;
// Internal setting: all MIDI views show the same time range.
constexpr std::int32_t kSameTimeRange = 1444;

const std::list<CMidiMeasureRect> kNoCells;
// Set while a view follows another's scrolling, so that following is not told on again.
bool g_following = false;

}  // namespace

CMidiViewBase::CMidiViewBase(CParlivento4Doc* document, QWidget* parent) : CScrView(parent), m_document(document)
{
    SetMargins(kInitialLeftMargin, kInitialTopMargin);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel is painted by Paint: no background erasing first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    MidiViewRegistry::Add(this);
}

CMidiViewBase::~CMidiViewBase()
{
    MidiViewRegistry::Remove(this);
    ClearRows();
}

void CMidiViewBase::ForgetDocument()
{
    ClearRows();
    m_part = nullptr;
    m_document = nullptr;
    viewport()->update();
}

CMidi* CMidiViewBase::GetMidi() const
{
    return m_document ? m_document->GetMidi() : nullptr;
}

void CMidiViewBase::Refresh(void* sender, std::uint32_t code, CHint* hint)
{
    OnUpdate(sender, code, hint);
}

void CMidiViewBase::SetDisplayMode(int mode)
{
    if (mode != GetDisplayMode())
        CMidiView::SetDisplayMode(mode);
}

void CMidiViewBase::SetMidiPart(CMidiPart* part)
{
    m_part = part;
    UpdateTitle();
}

const std::list<CMidiMeasureRect>& CMidiViewBase::GetRowCells(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return kNoCells;
    return m_rows[static_cast<std::size_t>(row)];
}

QSize CMidiViewBase::ClientSize() const
{
    return viewport()->size() + QSize(LeftMargin(), TopMargin());
}

int CMidiViewBase::ContentWidth() const
{
    return ScaledPixels(m_totalLength, m_xScale);
}

int CMidiViewBase::ContentHeight() const
{
    long long units = 0;
    for (int row = FirstRow(); row < EndRow(); ++row)
        units += RowHeight(row);
    return static_cast<int>(static_cast<double>(units) * m_yScale);
}

// Geometry -------------------------------------------------------------------------------------------------------

void CMidiViewBase::RecalcScrollSizes()
{
    CMidi* midi = GetMidi();
    m_totalLength = m_part ? m_part->GetEndTicks() : (midi ? midi->GetEndTicks() : 0);
    const int lineY = static_cast<int>(std::ceil(RowHeight(FirstRow()) * m_yScale * 0.5));
    SetScrollSizes(ContentWidth(), ContentHeight(), static_cast<int>(std::ceil(m_xScale)), std::max(lineY, 1));
}

void CMidiViewBase::ClearRows()
{
    m_hover = nullptr;
    m_previousHover = nullptr;
    m_rows.clear();
}

void CMidiViewBase::RebuildCells()
{
    ClearRows();
    m_stale = false;
    if (m_part == nullptr)
        return;
    const int first = FirstRow();
    const int end = EndRow();
    if (end <= 0)
        return;
    m_rows.resize(static_cast<std::size_t>(end));
    double x0 = 0.0;
    for (CMidiSystem* system = m_part->GetFirstSystem(); system; system = system->GetNext()) {
        const int count = std::max(system->GetMeasureCount(), 1);
        const std::int32_t length = system->GetTicksPerMeasure();
        for (int m = 0; m < count; ++m) {
            const int left = static_cast<int>(x0);
            const int right = static_cast<int>(x0 + length);
            int top = 0;
            for (int row = std::max(first, 0); row < end; ++row) {
                CMidiMeasure* measure = GetRowMeasure(system, row);
                std::list<CMidiMeasureRect>& cells = m_rows[static_cast<std::size_t>(row)];
                CMidiMeasureRect& cell = cells.emplace_back(this, TMidiRect{left, top, right, top + RowHeight(row)},
                                                            measure);
                if (measure) {
                    BuildItems(cell, measure, row);
                    cell.MarkBuilt();
                }
                top += RowHeight(row);
            }
            x0 += length;
        }
    }
}

bool CMidiViewBase::RefreshChangedCells()
{
    if (m_part == nullptr)
        return false;
    const int first = std::max(FirstRow(), 0);
    const int end = EndRow();
    if (end <= 0 || static_cast<int>(m_rows.size()) != end)
        return false;
    // The cells must still stand for the part's columns, one per measure of each system, at the same ticks.
    std::vector<std::list<CMidiMeasureRect>::iterator> cells;
    for (int row = first; row < end; ++row)
        cells.push_back(m_rows[static_cast<std::size_t>(row)].begin());
    double x0 = 0.0;
    for (CMidiSystem* system = m_part->GetFirstSystem(); system; system = system->GetNext()) {
        const int count = std::max(system->GetMeasureCount(), 1);
        const std::int32_t length = system->GetTicksPerMeasure();
        for (int m = 0; m < count; ++m) {
            for (int row = first; row < end; ++row) {
                auto& cell = cells[static_cast<std::size_t>(row - first)];
                if (cell == m_rows[static_cast<std::size_t>(row)].end() ||
                    cell->GetMeasure() != GetRowMeasure(system, row) || cell->GetRect().left != static_cast<int>(x0) ||
                    cell->GetRect().right != static_cast<int>(x0 + length))
                    return false;
                ++cell;
            }
            x0 += length;
        }
    }
    for (int row = first; row < end; ++row)
        if (cells[static_cast<std::size_t>(row - first)] != m_rows[static_cast<std::size_t>(row)].end())
            return false;

    // A hovered piece may go with its cell: it is found again through its event.
    CMidiTrackEvent* hovered = m_hover ? m_hover->event : nullptr;
    if (m_hover)
        m_hover->SetHighlight(false);
    m_hover = nullptr;
    m_previousHover = nullptr;
    for (int row = first; row < end; ++row) {
        const bool whole = IsRowRescaled(row);
        for (CMidiMeasureRect& cell : m_rows[static_cast<std::size_t>(row)]) {
            if (cell.GetMeasure() == nullptr || !(whole || cell.IsStale()))
                continue;
            BuildItems(cell, cell.GetMeasure(), row);
            cell.MarkBuilt();
        }
    }
    if (hovered) {
        m_hover = static_cast<CMidiRect*>(hovered->GetViewData(this));
        if (m_hover)
            m_hover->SetHighlight(true);
    }
    m_stale = false;
    return true;
}

void CMidiViewBase::UpdateAllViewsAfterEdit()
{
    RecalcScrollSizes();
    if (!RefreshChangedCells()) {
        UpdateAllViews(0);
        return;
    }
    viewport()->update();
    update();
    UpdateOtherMidiViews(0);
    if (GetApp())
        GetApp()->UpdateAllDocuments();
}

void CMidiViewBase::UpdateTitle()
{
    CParlivento4Doc::SetViewFrameTitle(this, m_part ? m_part->GetDisplayName(false) : std::string());
}

void CMidiViewBase::SetXScale(double scale)
{
    scale = std::clamp(scale, kMinXScale, kMaxXScale);
    if (scale != m_xScale)
        m_xScaleChanged = true;
    m_xScale = scale;
    RecalcScrollSizes();
}

bool CMidiViewBase::SetYScale(double scale)
{
    scale = std::clamp(scale, kMinYScale, kMaxYScale);
    const bool changed = scale != m_yScale || m_yScaleChanged;
    m_yScale = scale;
    if (changed)
        m_yScaleChanged = true;
    return changed;
}

void CMidiViewBase::SetScales(double xScale, double yScale)
{
    SetXScale(xScale);
    SetYScale(yScale);
    RecalcScrollSizes();
    viewport()->update();
    update();
}

void CMidiViewBase::SetRulerHeight(int height)
{
    SetMargins(LeftMargin(), std::max(height, kSmallestMargin));
    m_rulerHeightChanged = true;
}

void CMidiViewBase::SetHeaderWidth(int width)
{
    SetMargins(std::max(width, kSmallestMargin), TopMargin());
    m_headerWidthChanged = true;
    RecalcScrollSizes();
}

void CMidiViewBase::SetRowHeight(int row, int height)
{
    const int current = RowHeight(row);
    const int shown = row - FirstRow() + 1;
    if (current <= 0 || shown <= 0)
        return;
    // All rows grow alike, so the n-th row's bottom moves n times as far as one row does.
    m_pendingYScale = m_yScale * (current + static_cast<double>(height - current) / shown) / current;
}

QPoint CMidiViewBase::ToClientPoint(int tick, int unit) const
{
    const QPoint origin = GetScrollOrigin();
    return {ScaledPixels(tick, m_xScale) + LeftMargin() - origin.x(), ScaledPixels(unit, m_yScale) + TopMargin() - origin.y()};
}

QRect CMidiViewBase::ToClientRect(const TMidiRect& logical) const
{
    return QRect(ToClientPoint(logical.left, logical.top), ToClientPoint(logical.right, logical.bottom));
}

QPoint CMidiViewBase::ToLogicalPoint(QPoint client) const
{
    const QPoint origin = GetScrollOrigin();
    return {static_cast<int>((client.x() - LeftMargin() + origin.x()) / m_xScale),
            static_cast<int>((client.y() - TopMargin() + origin.y()) / m_yScale)};
}

TMidiRect CMidiViewBase::ToLogicalRect(const QRect& client) const
{
    const QPoint from = ToLogicalPoint(client.topLeft());
    const QPoint to = ToLogicalPoint(client.topLeft() + QPoint(client.width(), client.height()));
    return {from.x(), from.y(), to.x(), to.y()};
}

int CMidiViewBase::RowAt(int clientY) const
{
    const int y = ToLogicalPoint(QPoint(LeftMargin(), clientY)).y();
    for (int row = std::max(FirstRow(), 0); row < EndRow(); ++row) {
        const std::list<CMidiMeasureRect>& cells = GetRowCells(row);
        if (!cells.empty() && cells.front().GetRect().top <= y && y <= cells.front().GetRect().bottom)
            return row;
    }
    return -1;
}

CMidiSystem* CMidiViewBase::SystemAtRulerX(int contentX) const
{
    for (const CMidiMeasureRect& cell : GetRowCells(FirstRow())) {
        if (ScaledPixels(cell.GetRect().left, m_xScale) <= contentX && contentX < ScaledPixels(cell.GetRect().right, m_xScale))
            return cell.GetMeasure() ? cell.GetMeasure()->GetSystem() : nullptr;
    }
    return nullptr;
}

// Zoom ---------------------------------------------------------------------------------------------------------

void CMidiViewBase::ZoomAt(double xScale, double yScale, int x, int y)
{
    const QPoint logical = ToLogicalPoint(QPoint(x, y));
    SetXScale(xScale);
    SetYScale(yScale);
    RecalcScrollSizes();
    const QSize client = ClientSize();
    const int middleX = (LeftMargin() + client.width()) / 2;
    const int middleY = (TopMargin() + client.height()) / 2;
    // The point under the mouse comes to the middle of the content area.
    ScrollToPosition(ScaledPixels(logical.x(), m_xScale) - (middleX - LeftMargin()),
                     ScaledPixels(logical.y(), m_yScale) - (middleY - TopMargin()));
    viewport()->update();
    update();
}

void CMidiViewBase::ZoomIn()
{
    const QSize client = ClientSize();
    ZoomAt(m_xScale * 2, m_yScale * 2, client.width() / 2, client.height() / 2);
}

void CMidiViewBase::ZoomOut()
{
    const QSize client = ClientSize();
    ZoomAt(m_xScale / 2, m_yScale / 2, client.width() / 2, client.height() / 2);
}

// Updates --------------------------------------------------------------------------------------------------------

void CMidiViewBase::OnInitialUpdate()
{
    m_initialised = true;
    CMidi* midi = GetMidi();
    if (midi) {
        midi->SetSnapCommand(midi->GetSnapCommand());
        if (m_part == nullptr && midi->GetPartCount() > 0)
            SetMidiPart(midi->GetPart(0));
        if (midi->GetScore() == nullptr)
            SetDisplayMode(kWrittenValues);
    }
    OnUpdate(nullptr, 0, nullptr);
}

void CMidiViewBase::OnUpdate(void* /*sender*/, std::uint32_t code, CHint* hint)
{
    if (m_part == nullptr)
        return;
    switch (code) {
    case 0: {
        RecalcScrollSizes();
        CMidiTrackEvent* hovered = m_hover ? m_hover->event : nullptr;
        RebuildCells();
        if (hovered) {
            m_hover = static_cast<CMidiRect*>(hovered->GetViewData(this));
            if (m_hover)
                m_hover->SetHighlight(true);
        }
        viewport()->update();
        update();
        break;
    }
    case CHint::kPlayHighlight:
        if (auto* light = dynamic_cast<CPlayHighlight*>(hint); light && light->GetEvent()) {
            CMidiTrackEvent* event = light->GetEvent();
            if (event->GetTrack() == nullptr || event->GetTrack()->GetPart() != m_part)
                break;
            if (GetDisplayMode() == kWrittenValues)
                event = event->GetEvent();
            if (auto* item = static_cast<CMidiRect*>(event->GetViewData(this))) {
                item->SetHighlight(light->IsOn());
                viewport()->update(ToClientRect(item->GetBounds()).translated(-LeftMargin(), -TopMargin()).adjusted(-2, -2, 2, 2));
            }
        }
        break;
    case CHint::kPlayTime:
        if (auto* time = dynamic_cast<CPlayTimeHint*>(hint); time && time->IsRunning()) {
            const int tick = time->GetTrackPosition(m_part);
            FollowPlayCursor(tick, time->IsForward(), time->IsShuttle() ? 2 : 1);
            if (tick < 0) {
                viewport()->update();
                update();
            }
        }
        break;
    case CHint::kTrackRemoving:
    case CHint::kTrackRemoved:
    case 10:
    case CHint::kRewound:
        viewport()->update();
        update();
        break;
    case CHint::kPartRemoving:
        if (hint && hint->GetObject() == m_part) {
            CMidi* midi = GetMidi();
            CMidiPart* next = midi ? midi->GetNextPart(m_part) : nullptr;
            if (next == nullptr && midi)
                next = midi->GetPreviousPart(m_part);
            if (next == nullptr) {
                // Nothing left to show: the view's frame closes.
                ClearRows();
                m_part = nullptr;
                for (QWidget* up = parentWidget(); up; up = up->parentWidget())
                    if (up->inherits("QMdiSubWindow")) {
                        up->deleteLater();
                        break;
                    }
                return;
            }
            SetMidiPart(next);
            OnUpdate(nullptr, 0, nullptr);
        }
        break;
    case CHint::kPartRemoved:
    case CHint::kPartInserted:
        UpdateTitle();
        break;
    case CHint::kSynchronize:
        if (auto* sync = dynamic_cast<CSynchronizeHint*>(hint);
            sync && sync->GetSecond() >= 0 && sync->GetFirst() == m_part->GetIndex()) {
            g_following = true;
            HScrollTo(ScrollCode::kThumbTrack, ScaledPixels(sync->GetSecond(), m_xScale));
            g_following = false;
            viewport()->update();
            update();
        }
        break;
    case CHint::kPlayerRewound: {
        CMidi* midi = GetMidi();
        if (!(midi && (midi->IsPlaying() || midi->IsRecording() || midi->IsPlayerIdle()))) {
            m_playCursor = -1;
            viewport()->update();
        }
        break;
    }
    default:
        break;
    }
}

void CMidiViewBase::FollowPlayCursor(int tick, bool forward, int kind)
{
    if (tick >= 0 && kind != 0) {
        const int x = ToClientPoint(tick, 0).x();
        const QSize client = ClientSize();
        if (x >= client.width() || x < LeftMargin()) {
            const int at = ScaledPixels(tick, m_xScale);
            int target = at;
            if (kind == 1) {
                target = forward ? at : at - client.width() + LeftMargin();
            } else {
                const int margin = client.width() / 10;
                target = forward ? at - client.width() + LeftMargin() + margin : at - margin;
            }
            HScrollTo(ScrollCode::kThumbTrack, std::max(target, 0));
            viewport()->update();
            update();
            SyncHorizontal();
        }
    }
    if (m_playCursor != tick)
        viewport()->update();
    m_playCursor = tick;
}

void CMidiViewBase::SyncHorizontal()
{
    // Other views of the same part keep to the same time range when the user asked for it.
    if (m_part == nullptr || g_following || !AppProperties().GetSettingBool(kSameTimeRange))
        return;
    const int tick = static_cast<int>(GetScrollOrigin().x() / m_xScale);
    if (tick < 0)
        return;
    CSynchronizeHint hint(m_part->GetIndex(), tick);
    UpdateOtherMidiViews(CHint::kSynchronize, &hint);
}

void CMidiViewBase::scrollContentsBy(int dx, int dy)
{
    CScrView::scrollContentsBy(dx, dy);
    if (dx != 0)
        SyncHorizontal();
}

void CMidiViewBase::UpdateAllViews(std::uint32_t code, CHint* hint)
{
    if (m_document)
        MidiViewRegistry::Broadcast(m_document, nullptr, code, hint);
    // The score views show the score the edit rebuilt.
    if (code == 0 && GetApp())
        GetApp()->UpdateAllDocuments();
}

void CMidiViewBase::UpdateOtherMidiViews(std::uint32_t code, CHint* hint)
{
    if (m_document)
        MidiViewRegistry::Broadcast(m_document, this, code, hint);
}

void CMidiViewBase::focusInEvent(QFocusEvent* event)
{
    CScrView::focusInEvent(event);
    // The MIDI set of bars and menus goes with an active MIDI view.
    if (CParlivento4App* app = GetApp())
        app->SetFrameMode(2);
}

// Commands -------------------------------------------------------------------------------------------------------

namespace {

constexpr unsigned kShowActualPlayback = 33216;
constexpr unsigned kFirstSnap = 22401;
constexpr unsigned kLastSnap = 22410;
constexpr unsigned kSameTimeRangeCommand = 22400;
constexpr unsigned kUndo = 57643;
constexpr unsigned kRedo = 57644;
constexpr unsigned kZoomMode = 375;
constexpr unsigned kShuttle = 32924;
constexpr unsigned kFileSettings = 22418;
constexpr int kDefaultSnap = 22404;

bool g_shuttle = false;
std::uint32_t g_savedModeFlags = 0;

}  // namespace

bool CMidiViewBase::IsZoomMode()
{
    return (CPaletteSet::Global().GetMode() & EditMode::kZoom) != 0;
}

bool CMidiViewBase::IsShuttleOn()
{
    return g_shuttle;
}

bool CMidiViewBase::OnCommand(unsigned id)
{
    CMidi* midi = GetMidi();
    if (id >= kFirstSnap && id <= kLastSnap) {
        if (midi)
            midi->SetSnapCommand(static_cast<int>(id));
        return true;
    }
    if (id == kFileSettings) {
        EditFileSettings();
        return true;
    }
    switch (id) {
    case kShowActualPlayback:
        SetDisplayMode(GetDisplayMode() == kPlayedValues ? kWrittenValues : kPlayedValues);
        OnUpdate(nullptr, 0, nullptr);
        return true;
    case kSameTimeRangeCommand:
        AppProperties().SetSettingBool(kSameTimeRange, !AppProperties().GetSettingBool(kSameTimeRange));
        return true;
    case kUndo:
    case kRedo:
        if (m_document == nullptr)
            return false;
        if (id == kUndo)
            m_document->GetUndoStack().Undo();
        else
            m_document->GetUndoStack().Redo();
        if (CScore* score = m_document->GetScore())
            score->Repaginate();
        UpdateAllViews(0);
        return true;
    case kZoomMode: {
        CPaletteSet& palettes = CPaletteSet::Global();
        if (palettes.GetMode() & EditMode::kZoom) {
            palettes.ModifyModeFlags(EditMode::kExclusive, g_savedModeFlags);
            if (palettes.GetMode() & EditMode::kZoom)
                palettes.ModifyModeFlags(EditMode::kExclusive, EditMode::kProperties);
        } else {
            g_savedModeFlags = palettes.GetMode() & EditMode::kExclusive;
            palettes.ModifyModeFlags(EditMode::kExclusive, EditMode::kZoom);
        }
        palettes.UpdateToolCursor(false, false, false);
        UpdateAllViews(0);
        return true;
    }
    case kShuttle:
        g_shuttle = !g_shuttle;
        if (!g_shuttle) {
            m_playCursor = -1;
            viewport()->update();
        }
        return true;
    default:
        return false;
    }
}

bool CMidiViewBase::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    CMidi* midi = GetMidi();
    if (id >= kFirstSnap && id <= kLastSnap) {
        ui.enabled = true;
        ui.checked = static_cast<int>(id) == (midi ? midi->GetSnapCommand() : kDefaultSnap);
        return true;
    }
    switch (id) {
    case kFileSettings:
        ui.enabled = midi != nullptr && m_part != nullptr;
        return true;
    case kShowActualPlayback:
        ui.enabled = m_document && m_document->HasScore() && midi != nullptr;
        ui.checked = GetDisplayMode() == kPlayedValues;
        return true;
    case kSameTimeRangeCommand:
        ui.enabled = true;
        ui.checked = AppProperties().GetSettingBool(kSameTimeRange);
        return true;
    case kUndo:
        ui.enabled = m_document && m_document->GetUndoStack().CanUndo();
        return true;
    case kRedo:
        ui.enabled = m_document && m_document->GetUndoStack().CanRedo();
        return true;
    case kZoomMode:
        ui.enabled = true;
        ui.checked = IsZoomMode();
        return true;
    case kShuttle:
        ui.enabled = true;
        ui.checked = g_shuttle;
        return true;
    default:
        return false;
    }
}
