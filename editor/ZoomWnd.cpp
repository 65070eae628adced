/*
 * Shows a part of a page image at reduced or full scale and leaves the drawing to the first client
 * view in a short list. Refresh stores a point, a value and the erase flag, then repaints at once;
 * paintEvent calls the client back with the painter, and PrepareHolder and DrawHolder are there to
 * put the page on it. The magnification is kept as bits in m_flags, which the menu, the percentage
 * and the profile share. The constructor reads placement and flags from the profile, and the
 * destructor writes them back.
 */
#include "editor/ZoomWnd.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>

#include "image/ImgBitmap.h"
#include "platform/Profile.h"
#include "platform/Strings.h"

namespace {

const char* const kSection = "Settings";
const char* const kRectEntry = "ZoomWndRect";
const char* const kFlagsEntry = "ZoomWndFlags";
constexpr unsigned kCaption = 111;
// The class brush of the window: the grey stock brush.
constexpr QRgb kBackground = 0xFF808080;

// Saturates instead of wrapping: 40000 is stored as 32767, where a plain cast would give -25536
// and put the window on the far side.
std::int16_t ToWord(int value)
{
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

// The saved rectangle: left, top, right, bottom as little-endian 16-bit values, right and bottom exclusive.
std::optional<QRect> ReadSavedRect()
{
    const std::optional<std::vector<std::uint8_t>> bytes = platform::GetProfileBinary(kSection, kRectEntry);
    // Any other length counts as nothing saved, which also keeps the indexes 0 to 7 below within
    // the data.
    if (!bytes || bytes->size() != 8)
        return std::nullopt;
    int values[4];
    // The cast to a signed 16-bit value restores negative coordinates, as on a screen left of the
    // primary one: bytes FE FF become -2.
    for (int i = 0; i < 4; ++i)
        values[i] = static_cast<std::int16_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
    // QRect takes inclusive corners, so a saved left 0 and right 256 become 0 to 255, a width of
    // 256.
    const QRect rect(QPoint(values[0], values[1]), QPoint(values[2] - 1, values[3] - 1));
    if (rect.width() <= 0 || rect.height() <= 0)
        return std::nullopt;
    return rect;
}

// Compares names without case only; two different spellings of one path, such as a relative and a
// full one, count as different files.
bool SameFileName(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

CZoomWnd::CZoomWnd(QWidget* owner, QRect workArea)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QString::fromStdString(platform::LoadString(kCaption)));
    // Painting without a refresh of the whole window keeps what was drawn before (the picture does not flicker
    // while the pointer moves over one page).
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (workArea.isEmpty())
        if (QScreen* screen = QGuiApplication::primaryScreen())
            workArea = screen->availableGeometry();
    // QRect::right() is the last column inside the area, hence the 1: an area of 0 to 1919 gives a
    // left edge of 1664, and the window ends exactly at column 1919.
    QRect rect(workArea.right() + 1 - kDefaultSide, workArea.top(), kDefaultSide, kDefaultSide);
    if (const std::optional<QRect> saved = ReadSavedRect())
        rect = *saved;
    setGeometry(MoveIntoArea(rect, workArea));
    m_flags = static_cast<std::uint32_t>(platform::GetProfileInt(kSection, kFlagsEntry, kDefaultFlags));
    hide();
}

CZoomWnd::~CZoomWnd()
{
    SavePlacement();
}

// The right and bottom edges are corrected first, the left and top last. Since the size is already
// cut to the area, a later correction cannot undo an earlier one. With an area of 0 to 1919, a 256
// wide window at 1800 ends at 2055 and is moved back to 1664.
QRect CZoomWnd::MoveIntoArea(QRect rect, const QRect& area)
{
    if (area.isEmpty())
        return rect;
    // A saved size larger than the area (a damaged profile) is cut to it, so that the window fits whole.
    rect.setSize(rect.size().boundedTo(area.size()));
    if (rect.right() > area.right())
        rect.moveRight(area.right());
    if (rect.bottom() > area.bottom())
        rect.moveBottom(area.bottom());
    if (rect.left() < area.left())
        rect.moveLeft(area.left());
    if (rect.top() < area.top())
        rect.moveTop(area.top());
    return rect;
}

void CZoomWnd::SavePlacement() const
{
    // The geometry of a maximized or minimized window is not one to restore, so the rectangle
    // saved earlier stays in the profile. The flags are written in either case.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) {
        const QRect rect = geometry();
        const std::int16_t words[4] = {ToWord(rect.left()), ToWord(rect.top()), ToWord(rect.right() + 1),
                                       ToWord(rect.bottom() + 1)};
        std::uint8_t bytes[8];
        for (int i = 0; i < 4; ++i) {
            // Going through the unsigned type makes the shift yield the plain high byte of a
            // negative value: -2 is 0xFFFE and is stored as FE FF, which ReadSavedRect turns back
            // into -2.
            const auto word = static_cast<std::uint16_t>(words[i]);
            bytes[2 * i] = static_cast<std::uint8_t>(word & 0xFF);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(word >> 8);
        }
        platform::WriteProfileBinary(kSection, kRectEntry, bytes, sizeof bytes);
    }
    platform::WriteProfileInt(kSection, kFlagsEntry, static_cast<int>(m_flags));
}

// ---- clients ----

int CZoomWnd::CountClients() const
{
    // Counting stops at the first empty slot. A QPointer turns null when its widget is destroyed,
    // so entries behind such a gap are not counted, although FirstClient still finds them.
    int count = 0;
    while (count < kMaxClients && m_clients[static_cast<std::size_t>(count)])
        ++count;
    return count;
}

QWidget* CZoomWnd::GetClient(int slot) const
{
    return slot >= 0 && slot < kMaxClients ? m_clients[static_cast<std::size_t>(slot)].data() : nullptr;
}

void CZoomWnd::AddClient(QWidget* view)
{
    AddClientCount(view);
}

// Puts the view in slot 0 and keeps the order of the others. Null, or a view already in front,
// changes nothing.
int CZoomWnd::AddClientCount(QWidget* view)
{
    if (view != nullptr && m_clients[0] != view) {
        // A view already listed moves to the front: it is one client, never two.
        auto listed = std::find(m_clients.begin(), m_clients.end(), view);
        // A new view takes over the last slot for the shift below, so a ninth client pushes out
        // the one in slot 7.
        if (listed == m_clients.end())
            listed = m_clients.end() - 1;
        // Only the entries ahead of the found slot move back by one. For A, B, C, adding C moves A
        // and B to slots 1 and 2, giving C, A, B.
        std::move_backward(m_clients.begin(), listed, listed + 1);
        m_clients[0] = view;
    }
    return CountClients();
}

int CZoomWnd::RemoveClient(QWidget* view)
{
    auto listed = std::find(m_clients.begin(), m_clients.end(), view);
    // Later entries move up one place, so that the removal leaves no gap at which CountClients
    // would stop.
    if (listed != m_clients.end())
        std::move(listed + 1, m_clients.end(), listed);
    m_clients.back() = nullptr;
    return CountClients();
}

void CZoomWnd::BringClientToFront(QWidget* view)
{
    BringClientToFrontSlot(view);
}

// Exchanges two slots instead of shifting as AddClientCount does: bringing C forward in A, B, C
// gives C, B, A. For an absent view the search ends at the array's end, so the slot is already
// kMaxClients.
int CZoomWnd::BringClientToFrontSlot(QWidget* view)
{
    const auto listed = std::find(m_clients.begin(), m_clients.end(), view);
    const int slot = static_cast<int>(listed - m_clients.begin());
    if (view != nullptr && slot > 0 && slot < kMaxClients)
        std::swap(m_clients[0], m_clients[static_cast<std::size_t>(slot)]);
    return view != nullptr ? slot : kMaxClients;
}

// Skips slots whose view is gone. The first live widget decides the result: if it is no
// IScanViewClient the answer is null, and later slots are not tried.
IScanViewClient* CZoomWnd::FirstClient() const
{
    for (const QPointer<QWidget>& client : m_clients)
        if (client)
            return dynamic_cast<IScanViewClient*>(client.data());
    return nullptr;
}

// ---- image and magnification ----

bool CZoomWnd::SetImageFile(const std::string* file, int page)
{
    if (file == nullptr) {
        m_gear.ClearImages();
        m_imageFile.clear();
        return false;
    }
    // False means that no new page was loaded, not that there is none; HasImage tells the two
    // apart. After a failed load HasImage is false, so the same file and page are tried again.
    if (SameFileName(*file, m_imageFile) && page == m_imagePage && HasImage())
        return false;
    m_imageFile = *file;
    m_imagePage = page;
    // The old page goes before the file is checked, so a failed load leaves an empty holder and
    // not the previous page under the new name.
    m_gear.ClearImages();
    std::error_code error;
    if (m_imageFile.empty() || !std::filesystem::is_regular_file(m_imageFile, error))
        return false;
    return m_gear.LoadPage(m_imageFile, page, false) == 0 && HasImage();
}

int CZoomWnd::FindMenuCommand(unsigned command) const
{
    for (std::size_t row = 0; row < kMagnifications.size(); ++row)
        if (kMagnifications[row].viewCommand == command)
            return static_cast<int>(row);
    return -1;
}

int CZoomWnd::SetMagnification(int row)
{
    // The -1 that FindMenuCommand gives for an unknown command may be passed straight in; it comes
    // back as -1 with the flags unchanged.
    if (row < 0 || row >= static_cast<int>(kMagnifications.size()))
        return -1;
    m_flags = (m_flags & ~kMagnificationMask) | kMagnifications[static_cast<std::size_t>(row)].flag;
    // Refresh keeps the current point and value but returns without painting when kSkipRefreshOnce
    // is set; the update queues a paint even then.
    if (isVisible()) {
        Refresh(nullptr, m_value, true);
        update();
    }
    return row;
}

// Answers the row's flag itself, not 1: row 2 gives 4 when it is set.
int CZoomWnd::HasMagnification(int row) const
{
    if (row < 0 || row >= static_cast<int>(kMagnifications.size()))
        return 0;
    const std::uint32_t flag = kMagnifications[static_cast<std::size_t>(row)].flag;
    return (m_flags & flag) ? static_cast<int>(flag) : 0;
}

int CZoomWnd::GetMagnificationPercent() const
{
    switch (m_flags & kMagnificationMask) {
    case 2: return 50;
    case 4: return 25;
    default: return 100;
    }
}

void CZoomWnd::Refresh(const QPoint* point, int value, bool erase)
{
    // The bit swallows exactly one call, and a hidden window uses it up too, because this test
    // comes before the one for visibility.
    if (m_flags & kSkipRefreshOnce) {
        m_flags &= ~kSkipRefreshOnce;
        return;
    }
    if (!isVisible())
        return;
    // The window never keeps the keyboard from the program's main window.
    if (isActiveWindow())
        if (QWidget* owner = parentWidget())
            owner->activateWindow();
    if (point != nullptr)
        m_source = *point;
    m_value = value;
    m_eraseNext = erase;
    // Paints before returning, so the client's paint call runs inside this one. The point, value
    // and erase flag must therefore be set beforehand.
    repaint();
}

void CZoomWnd::PrepareHolder()
{
    setUpdatesEnabled(false);
    m_gear.SetZoom(GetMagnificationPercent());
    GearRect display;
    if (m_gear.GetDisplayRect(&display) == 0)
        m_gear.SetDisplayRect(display, -display.left, -display.top);
    // A bilevel page shows its ink (the clear bits) black on light yellow paper.
    const ImgBitmap* image = m_gear.GetImage();
    // Eight bytes hold the two colour entries of a bilevel image, each in the order blue, green,
    // red, zero. Entry 0 becomes black and entry 1 becomes C0 FF FF 00, the paper colour. A
    // smaller table is left alone, since the copy would run past it.
    if (image != nullptr && ImgGetBitDepth(image) == 1 && ImgGetColorTableSize(image) >= 8) {
        std::uint8_t* table = m_gear.GetBitmapInfoHeader() + kImgInfoHeaderSize;
        const std::uint8_t entries[8] = {0, 0, 0, 0, static_cast<std::uint8_t>(qBlue(kPaper)),
                                         static_cast<std::uint8_t>(qGreen(kPaper)),
                                         static_cast<std::uint8_t>(qRed(kPaper)), 0};
        std::memcpy(table, entries, sizeof entries);
    }
    setUpdatesEnabled(true);
}

void CZoomWnd::DrawHolder(QPainter& painter, QPoint from)
{
    painter.save();
    // Brings the place `from` to the window's top left corner: with from at (300, 200), that point
    // of the page is drawn at (0, 0).
    painter.translate(-from);
    m_gear.Draw(painter, size(), -1, false);
    painter.restore();
}

// ---- window events ----

void CZoomWnd::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    IScanViewClient* client = FirstClient();
    // The client is asked to erase only when erasing is due, and its true answer replaces the grey
    // fill. Without a client the window is simply filled.
    if (m_eraseNext && !(client && client->OnScanViewErase()))
        painter.fillRect(rect(), QColor::fromRgb(kBackground));
    // Only an asked-for refresh paints over what is there; any other paint (exposure, grab) starts afresh.
    m_eraseNext = true;
    if (client)
        client->OnScanViewPaint(painter, m_value);
}

void CZoomWnd::closeEvent(QCloseEvent* event)
{
    if (IScanViewClient* client = FirstClient()) {
        // The view hides the window as its Show/Hide command does, and gives its frame the image pane back.
        event->ignore();
        client->OnScanViewClosed();
        return;
    }
    event->accept();
}

QMenu* CZoomWnd::BuildMagnificationMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (std::size_t row = 0; row < kMagnifications.size(); ++row) {
        QAction* action = menu->addAction(QString::fromStdString(platform::LoadString(kMagnifications[row].text)));
        action->setData(kMagnifications[row].systemCommand);
        action->setCheckable(true);
        action->setChecked(HasMagnification(static_cast<int>(row)) != 0);
    }
    menu->addSeparator();
    return menu;
}

// Maps a menu id back to its table row: 1024 is row 1, which sets flag 2 and so 50 percent.
bool CZoomWnd::OnSystemCommand(int id)
{
    for (std::size_t row = 0; row < kMagnifications.size(); ++row)
        if (kMagnifications[row].systemCommand == id) {
            SetMagnification(static_cast<int>(row));
            return true;
        }
    return false;
}

void CZoomWnd::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = BuildMagnificationMenu(this);
    if (QAction* chosen = menu->exec(event->globalPos()))
        OnSystemCommand(chosen->data().toInt());
    // The window is the menu's parent and would keep every menu opened until its own end; the
    // chosen action belongs to the menu, so its id is read before this.
    delete menu;
}
