#pragma once

#include <array>
#include <functional>

#include <QStatusBar>

class QLabel;

// The main frame's status bar: ten panes, in order the message pane, page (22), position (40000), recognized
// page (18), the five page-view panes (360-364) and zoom (16). The page-view panes show an icon for their state
// (0 normal, 1 pointer over it, 2 selected, 3 disabled): the pane of the current page-view mode is selected, a
// disabled pane stays disabled under the pointer and ignores clicks. Clicks on the panes post commands through
// the main frame. Owned by the main frame.
class CPVStatusBar final : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int kPageViewPanes = 5;
    static constexpr unsigned kPaneIds[] = {0, 22, 40000, 18, 360, 361, 362, 363, 364, 16};

    explicit CPVStatusBar(QWidget* parent = nullptr);

    // Posts a command to the main frame; Go To clicks set the application's Go To kind first.
    void SetCommandPoster(std::function<void(unsigned)> post) { m_post = std::move(post); }
    // Sends a command and answers whether a target took it.
    void SetCommandSender(std::function<bool(unsigned)> send) { m_send = std::move(send); }

    void SetupPanes();
    QLabel* GetPane(unsigned id) const;
    // Enables or disables a text pane (22, 40000, 18, 16).
    void SetTextPaneEnabled(unsigned id, bool enabled);
    void SetPaneText(unsigned id, const QString& text);

    // Page-view panes.
    void SetPaneEnabled(const std::array<bool, kPageViewPanes>& enabled);
    void SetPageViewMode(int mode) { m_pageViewMode = mode; }
    int GetPageViewMode() const { return m_pageViewMode; }
    void UpdatePaneStates();
    int GetPaneState(int pane) const { return m_state[static_cast<std::size_t>(pane)]; }
    // The pointer at a point of the bar (hover states); a point outside every pane clears them.
    void TrackPointer(const QPoint& point);

    // A click at a point of the bar; true when a pane took it.
    bool ClickAt(const QPoint& point);
    // The menu whose Zoom sub-menu the zoom pane opens (130; tests change it).
    void SetZoomMenuId(unsigned id) { m_zoomMenuId = id; }

    // The Go To kind that a click on a pane sets (1 part, 2 page, 3 position), 0 for other panes.
    static int GoToKindOfPane(unsigned id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool ClickPane(unsigned id, const QPoint& globalPoint);
    void OpenZoomMenu(const QPoint& globalPoint);
    unsigned PaneAt(const QPoint& point) const;

    std::array<QLabel*, std::size(kPaneIds)> m_panes{};
    std::array<int, kPageViewPanes> m_state{3, 3, 3, 3, 3};
    std::array<bool, kPageViewPanes> m_disabled{true, true, true, true, true};
    int m_pageViewMode = 5;
    unsigned m_zoomMenuId = 130;
    std::function<void(unsigned)> m_post;
    std::function<bool(unsigned)> m_send;
};
