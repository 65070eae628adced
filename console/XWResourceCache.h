#pragma once

#include <QCursor>
#include <QPixmap>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

// One picture of the resource cache with its pixel size.
struct CXWBitmap {
    QPixmap bitmap;
    int width = 0;
    int height = 0;
};

// The pictures and cursors of the skinned console controls by resource id, made once for the whole run and shared
// by every control. An id that gives no picture is not cached, so a later request tries again. The program's
// cache draws its pictures with the console artwork and is emptied when the application object goes.
class CXWResourceCache {
public:
    using TPictureSource = std::function<QPixmap(std::uint32_t id)>;
    using TCursorSource = std::function<std::optional<QCursor>(std::uint32_t id)>;

    CXWResourceCache(TPictureSource pictures, TCursorSource cursors);

    static CXWResourceCache& Instance();

    // The picture of the id, made on the first request; writes its size when `size` is given. Null when the id
    // gives no picture.
    const CXWBitmap* GetBitmap(std::uint32_t id, QSize* size = nullptr);
    // The cursor of the id, made on the first request; null when the id gives none.
    const QCursor* GetCursor(std::uint32_t id);
    // Lets every picture and cursor go.
    void Clear();

private:
    TPictureSource m_pictures;
    TCursorSource m_cursors;
    std::unordered_map<std::uint32_t, std::unique_ptr<CXWBitmap>> m_bitmaps;
    std::unordered_map<std::uint32_t, std::unique_ptr<QCursor>> m_cursorMap;
};
