/*
 * Wraps Qt's screens, fonts, clipboard and painting in small independent functions.
 * PlaceRectOnScreens is pure arithmetic on the areas it is given, normally the list from
 * GetScreenWorkAreas, whose order settles ties. The only state kept between calls is the table of
 * resolved font names, guarded by a mutex.
 */
#include "core/DesktopUtils.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <string>
#include <unordered_map>

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include "platform/Strings.h"
#include "platform/Ui.h"

QRect GetDesktopWorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QList<QRect> GetScreenWorkAreas()
{
    QList<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas.append(screen->availableGeometry());
    }
    return areas;
}

namespace {

// The gap between two ranges [a1, a2] and [b1, b2] on one axis; 0 when they overlap.
long long Gap(int a1, int a2, int b1, int b2)
{
    if (a2 < b1)
        return static_cast<long long>(b1) - a2;
    if (b2 < a1)
        return static_cast<long long>(a1) - b2;
    return 0;
}

// The squared distance orders areas as the true one would, without a root: gaps of 3 and 4 give
// 25. The 64-bit gaps keep far-off coordinates from overflowing.
long long Distance(const QRect& a, const QRect& b)
{
    const long long dx = Gap(a.left(), a.right(), b.left(), b.right());
    const long long dy = Gap(a.top(), a.bottom(), b.top(), b.bottom());
    return dx * dx + dy * dy;
}

long long Area(const QRect& r)
{
    // The test also keeps two negative sides from multiplying into a positive area.
    return r.isEmpty() ? 0 : static_cast<long long>(r.width()) * r.height();
}

}  // namespace

QRect PlaceRectOnScreens(const QRect& stored, const QList<QRect>& areas)
{
    const QRect* best = nullptr;
    long long bestOverlap = 0;
    for (const QRect& area : areas) {
        const long long overlap = Area(stored & area);
        // Only a strictly larger overlap wins, so a tie stays with the earlier area and an area
        // that is merely touched is never chosen.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = &area;
        }
    }
    // With areas 0 to 1919 and 1920 to 3839 across, a window at x 1800 of width 400 overlaps them
    // by 120 and 280, so it goes to the second and is cut to 280.
    if (best)
        return stored & *best;
    long long bestDistance = LLONG_MAX;
    for (const QRect& area : areas) {
        if (area.isEmpty())
            continue;
        if (const long long distance = Distance(stored, area); distance < bestDistance) {
            bestDistance = distance;
            best = &area;
        }
    }
    if (!best)
        return stored;
    // The size is limited first, so that the upper bounds below are not less than the lower ones,
    // as std::clamp requires. On an area 1920 wide from 0, a window at x 5000 of width 400 lands
    // at 1520.
    const int width = std::min(stored.width(), best->width());
    const int height = std::min(stored.height(), best->height());
    const int x = std::clamp(stored.x(), best->x(), best->x() + best->width() - width);
    const int y = std::clamp(stored.y(), best->y(), best->y() + best->height() - height);
    return QRect(x, y, width, height);
}

void EnumFontFamilies(std::vector<std::string>& families)
{
    families.clear();
    for (const QString& family : QFontDatabase::families(QFontDatabase::Latin))
        families.push_back(family.toStdString());
}

std::string ResolveFontFamily(const std::string& family)
{
    // Answers found are kept: every text drawn asks, and the font database asks fontconfig each time. A family
    // not found is asked again, since fonts may still be added.
    static std::mutex mutex;
    static std::unordered_map<std::string, std::string> resolved;
    // Held until the return, so the map is not changed by another thread while the answer is
    // copied out. The key is the exact spelling: "arial" and "Arial" get entries of their own.
    std::lock_guard<std::mutex> lock(mutex);
    if (auto found = resolved.find(family); found != resolved.end())
        return found->second;
    const QString name = QString::fromStdString(family);
    if (QFontDatabase::hasFamily(name))
        return resolved.emplace(family, family).first->second;
    static const std::pair<const char*, const char*> kStandIns[] = {
        {"Times New Roman", "Liberation Serif"},
        {"Arial", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
    };
    for (const auto& [windowsName, standIn] : kStandIns) {
        if (name.compare(QLatin1String(windowsName), Qt::CaseInsensitive) == 0 &&
            QFontDatabase::hasFamily(QString::fromLatin1(standIn)))
            return resolved.emplace(family, standIn).first->second;
    }
    return family;
}

bool SetClipboardText(const std::string& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(QString::fromStdString(text));
    return true;
}

std::string GetClipboardText()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text().toStdString() : std::string();
}

int BrowseForFolder(unsigned titleId, std::string& path)
{
    std::string chosen = platform::CurrentUi().ChooseFolder(platform::LoadString(titleId), path);
    // An empty answer means that the user cancelled, and `path` must stay as it was.
    if (chosen.empty())
        return 2;
    path = std::move(chosen);
    return 1;
}

void DrawTransparentBitmap(QPainter& painter, const QImage& picture, int x, int y, int width, int height,
                           QColor transparent, int sourceX, int sourceY)
{
    if (picture.isNull() || width <= 0 || height <= 0)
        return;
    // Works on a copy, so the caller's picture is untouched, and in a format with one QRgb per
    // pixel, which the cast of the scan line below relies on.
    QImage part = picture.copy(sourceX, sourceY, width, height).convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked out on both sides, so only the colour counts: 0xFFFF00FF and 0x80FF00FF both
    // match the key 0x00FF00FF.
    const QRgb key = transparent.rgb() & 0x00FFFFFF;
    for (int row = 0; row < part.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(row));
        for (int column = 0; column < part.width(); ++column) {
            if ((line[column] & 0x00FFFFFF) == key)
                line[column] = 0;  // fully transparent
        }
    }
    painter.drawImage(QPoint(x, y), part);
}
