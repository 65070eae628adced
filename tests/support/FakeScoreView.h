/*
 * Queries answer from public fields that a test sets beforehand; commands count their calls or
 * store their arguments in public fields that the test reads afterwards. Nothing is painted,
 * zoomed or timed here, so a timer fires only if the test makes it happen. ScrollToOrigin is the
 * one command that changes what a query answers: it moves the origin that GetScrollOrigin reports.
 */
#pragma once

// A score view without a window for the score editor, in tests and benchmarks: a client rectangle and a scroll
// origin of its own within limits, and a record of every request of the editor.

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>

#include "editor/ScoreEditor.h"
#include "editor/SelectionRect.h"

namespace testsupport {

class FakeScoreView : public IScoreEditorView {
public:
    bool IsFullPagePreview() const override { return preview; }
    int GetPaneIndex() const override { return paneIndex; }
    int GetPaneCount() const override { return paneCount; }
    bool ShowsNoScorePage() const override { return noScorePage; }
    QRect GetClientRect() const override { return client; }
    QPoint GetScrollOrigin() const override { return origin; }
    QPoint GetScrollLimit() const override { return limit; }
    // Records the request but leaves the origin alone, so a test that expects a new scroll
    // position has to set it itself.
    void ScrollToPoint(int x, int y, int mode) override { pointScrolls.push_back({QPoint(x, y), mode}); }
    void ScrollToOrigin(QPoint to) override
    {
        // Both fields of the limit must be zero or more, as std::clamp needs ordered bounds. With
        // the default limit a request for (-5, 200) stores and records (0, 200), not the point
        // asked for.
        origin = QPoint(std::clamp(to.x(), 0, limit.x()), std::clamp(to.y(), 0, limit.y()));
        originScrolls.push_back(origin);
    }
    void UpdateScrollSizes() override { ++scrollSizeUpdates; }
    void SetScrolledDuringDrag() override { scrolledDuringDrag = true; }
    void InvalidateAll() override { ++invalidations; }
    void UpdateNow() override { ++immediateUpdates; }
    void UpdateOverlay() override { ++overlayUpdates; }
    void RefreshCursor() override { ++cursorRefreshes; }
    void KillTimer(int id) override
    {
        killedTimers.push_back(id);
        // Killing a timer that is not running changes nothing in the map, yet the call is still
        // recorded above.
        runningTimers.erase(id);
    }
    // Setting a running timer again replaces its interval.
    void SetTimer(int id, int milliseconds) override { runningTimers[id] = milliseconds; }
    void ZoomToRect(const CSelectionRect& band, int fitMode) override
    {
        // The corners keep their order, anchor before current, so a test can tell the direction of
        // the drag.
        zoomBands.push_back({band.GetAnchor().deviceX, band.GetAnchor().deviceY, band.GetCurrent().deviceX,
                             band.GetCurrent().deviceY, fitMode});
    }
    void ZoomAround(double x, double y, double factor) override { zoomsAround.push_back({x, y, factor}); }
    void UpdateDocumentViews() override { ++documentUpdates; }
    bool IsPlaying() const override { return playing; }
    // Keeps the latest message alone; the text must not be null.
    void ShowStatusMessage(const char* text) override { statusMessage = text; }
    std::optional<TGoToChoice> AskGoTo(const TGoToRequest& request) override
    {
        goToRequests.push_back(request);
        // Empty unless the test sets an answer.
        return goToAnswer;
    }
    CScoreEditor* OpenViewForTarget() override
    {
        ++newViews;
        return newViewEditor;
    }

    struct PointScroll {
        QPoint point;
        int mode = 0;
    };

    bool preview = false;
    int paneIndex = 0;
    int paneCount = 1;
    bool noScorePage = false;
    bool playing = false;
    QRect client{0, 0, 800, 600};
    QPoint origin{0, 0};
    QPoint limit{100000, 100000};
    std::vector<PointScroll> pointScrolls;
    std::vector<QPoint> originScrolls;
    int scrollSizeUpdates = 0;
    std::string statusMessage;
    bool scrolledDuringDrag = false;
    int invalidations = 0;
    int immediateUpdates = 0;
    int overlayUpdates = 0;
    int cursorRefreshes = 0;
    std::vector<int> killedTimers;
    std::map<int, int> runningTimers;
    std::vector<std::array<int, 5>> zoomBands;
    std::vector<std::array<double, 3>> zoomsAround;
    int documentUpdates = 0;
    std::vector<TGoToRequest> goToRequests;
    std::optional<TGoToChoice> goToAnswer;
    int newViews = 0;
    CScoreEditor* newViewEditor = nullptr;  // not owned
};

}  // namespace testsupport
