/*
 * Hands out pictures and cursors by id, making each through its source function on first request
 * and keeping it in a map. Callers get plain pointers to entries the cache owns, so they must not
 * delete them or use them after Clear.
 */
#include "console/XWResourceCache.h"

#include <QCoreApplication>

#include "console/ConsoleArtwork.h"

CXWResourceCache::CXWResourceCache(TPictureSource pictures, TCursorSource cursors)
    : m_pictures(std::move(pictures)), m_cursors(std::move(cursors))
{
}

CXWResourceCache& CXWResourceCache::Instance()
{
    // Made once and kept to the end of the run; its pictures go with the application object, before the
    // graphics system they belong to.
    static CXWResourceCache* instance = [] {
        auto* cache = new CXWResourceCache(&DrawConsolePicture, &ConsoleCursor);
        // Qt runs this routine while the application object is being destroyed.
        qAddPostRoutine([] { CXWResourceCache::Instance().Clear(); });
        return cache;
    }();
    return *instance;
}

const CXWBitmap* CXWResourceCache::GetBitmap(std::uint32_t id, QSize* size)
{
    auto found = m_bitmaps.find(id);
    if (found == m_bitmaps.end()) {
        QPixmap picture = m_pictures ? m_pictures(id) : QPixmap();
        // A failure is not stored, so the next request for the id asks the source again.
        if (picture.isNull())
            return nullptr;
        auto entry = std::make_unique<CXWBitmap>();
        entry->width = picture.width();
        entry->height = picture.height();
        entry->bitmap = std::move(picture);
        // Each entry is a separate heap object, so pointers already handed out stay valid as the
        // map grows.
        found = m_bitmaps.emplace(id, std::move(entry)).first;
    }
    if (size)
        *size = QSize(found->second->width, found->second->height);
    return found->second.get();
}

const QCursor* CXWResourceCache::GetCursor(std::uint32_t id)
{
    auto found = m_cursorMap.find(id);
    if (found == m_cursorMap.end()) {
        std::optional<QCursor> cursor = m_cursors ? m_cursors(id) : std::nullopt;
        if (!cursor)
            return nullptr;
        found = m_cursorMap.emplace(id, std::make_unique<QCursor>(*cursor)).first;
    }
    return found->second.get();
}

// Ends the life of every entry; a later request makes a new one.
void CXWResourceCache::Clear()
{
    m_bitmaps.clear();
    m_cursorMap.clear();
}
