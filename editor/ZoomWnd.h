#pragma once

// The Scan View window: a small floating tool window that shows, magnified, the place of the scanned page that lies
// under the pointer in a score view. It knows no scores: it keeps a list of client views (the first one is asked to
// paint), holds the page in an image holder, and remembers the point of the page to show at its centre. Its
// placement and flags are kept in the profile ("Settings", "ZoomWndRect" and "ZoomWndFlags").
//
// One window exists for the program; the main window owns it (a Qt child). The client views are not owned.

#include <array>
#include <cstdint>
#include <string>

#include <QPointer>
#include <QWidget>

#include "editor/Parlivento4View.h"
#include "image/Gear.h"

class QMenu;

class CZoomWnd : public QWidget, public IScanViewWindow {
public:
    static constexpr int kMaxClients = 8;
    static constexpr int kDefaultSide = 256;
    // Follow the mouse, image display on, 25 %.
    static constexpr std::uint32_t kDefaultFlags = 65796;
    // Until the profile is read.
    static constexpr std::uint32_t kInitialFlags = 65794;
    // Light yellow under a bilevel page's ink.
    static constexpr QRgb kPaper = 0xFFFFFFC0;

    // A row of the magnification table.
    struct TMagnification {
        std::uint32_t flag;
        int systemCommand;  // the item of the window's own menu
        unsigned text;      // string id
        unsigned viewCommand;
    };
    static constexpr std::array<TMagnification, 3> kMagnifications{{
        {1, 768, 291, 285},
        {2, 1024, 292, 286},
        {4, 1280, 293, 287},
    }};

    // Hidden, placed from the profile inside `workArea` (the screen's available area when empty), owned by `owner`.
    explicit CZoomWnd(QWidget* owner, QRect workArea = QRect());
    // Saves the placement and the flags.
    ~CZoomWnd() override;

    // `rect` moved into `area`: left when its right edge passes the area's, up when its bottom does, right when its
    // left edge lies left of the area's, down when its top lies above; no larger than the area.
    static QRect MoveIntoArea(QRect rect, const QRect& area);
    void SavePlacement() const;

    // ---- clients ----
    void AddClient(QWidget* view) override;
    // The number of valid entries from the front.
    int AddClientCount(QWidget* view);
    int RemoveClient(QWidget* view) override;
    void BringClientToFront(QWidget* view) override;
    // The former slot of the view (kMaxClients when absent).
    int BringClientToFrontSlot(QWidget* view);
    QWidget* GetClient(int slot) const;
    int CountClients() const;

    // ---- what the views ask ----
    bool IsShown() const override { return isVisible(); }
    void SetShown(bool shown) override { setVisible(shown); }
    void ClearImage() override { SetImageFile(nullptr, 0); }
    void Refresh(bool erase) override { Refresh(nullptr, 0, erase); }
    void Refresh(const QPoint* point, int value, bool erase) override;
    std::uint32_t GetFlags() const override { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    int FindMenuCommand(unsigned command) const override;
    // The row's flag replaces the magnification; -1 for a row outside the table.
    int SetMagnification(int row) override;
    int HasMagnification(int row) const override;
    int GetMagnificationPercent() const override;
    bool SetImageFile(const std::string& file, int page) override { return SetImageFile(&file, page); }
    // Null clears the holder. The same file (compared without case) and page, with an image loaded, answers false.
    bool SetImageFile(const std::string* file, int page);
    bool HasImage() const override { return m_gear.GetBits() != nullptr; }
    QPoint GetSourcePoint() const override { return m_source; }
    QSize GetClientSize() const override { return size(); }
    void PrepareHolder() override;
    void DrawHolder(QPainter& painter, QPoint from) override;

    const std::string& GetImageFile() const { return m_imageFile; }
    int GetImagePage() const { return m_imagePage; }
    int GetValue() const { return m_value; }
    const CGear& GetGear() const { return m_gear; }
    // The window's own menu: the three magnifications, checked by the flags.
    QMenu* BuildMagnificationMenu(QWidget* parent);
    // A choice of that menu (768, 1024 or 1280); false for another id.
    bool OnSystemCommand(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    IScanViewClient* FirstClient() const;

    std::array<QPointer<QWidget>, kMaxClients> m_clients{};  // not owned
    std::uint32_t m_flags = kInitialFlags;
    std::string m_imageFile;
    int m_imagePage = 0;
    CGear m_gear;
    QPoint m_source;
    int m_value = 0;
    bool m_eraseNext = true;
};
