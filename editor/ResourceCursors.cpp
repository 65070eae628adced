/*
 * Looks up cursor pictures by id below a folder and turns them into QCursor objects. The two Has
 * methods probe whether a picture is readable, and Cursor decodes one, trying the program pictures
 * before the tool pictures and ending at the standard arrow. Nothing is cached here, so each call
 * goes back to the picture.
 */
#include "editor/ResourceCursors.h"

#include <QImageReader>
#include <QPixmap>
#include <QStringList>

const CResourceCursors& CResourceCursors::Program()
{
    static const CResourceCursors cursors(QStringLiteral(":/cursors"));
    return cursors;
}

QString CResourceCursors::PicturePath(const char* kind, int id) const
{
    // With the program's folder, kind "tools" and id 12 this gives ":/cursors/tools/12.png".
    return QStringLiteral("%1/%2/%3.png").arg(m_folder, QString::fromLatin1(kind)).arg(id);
}

// A picture that cannot be read counts as missing, so that the palette set shows the arrow for it.
bool CResourceCursors::HasProgramCursor(int id) const
{
    return QImageReader(PicturePath("program", id)).canRead();
}

bool CResourceCursors::HasToolCursor(int id) const
{
    return QImageReader(PicturePath("tools", id)).canRead();
}

QCursor CResourceCursors::Cursor(int id) const
{
    if (id == CPaletteSet::kArrowCursor)
        return QCursor(Qt::ArrowCursor);
    for (const char* kind : {"program", "tools"}) {
        QImageReader reader(PicturePath(kind, id));
        if (!reader.canRead())
            continue;
        const QString hotspot = reader.text(QStringLiteral("hotspot"));
        const QImage picture = reader.read();
        // A picture that passed canRead but fails to decode ends the search, so the arrow is used
        // even if the tools folder has the same id.
        if (picture.isNull())
            break;
        // The centre stands unless the text gives a valid spot: for a 32 by 32 picture "4,5" gives
        // (4, 5), while "40,5" or "4" leaves (16, 16).
        int x = picture.width() / 2;
        int y = picture.height() / 2;
        const QStringList parts = hotspot.split(QLatin1Char(','));
        if (parts.size() == 2) {
            bool xOk = false;
            bool yOk = false;
            const int hx = parts[0].toInt(&xOk);
            const int hy = parts[1].toInt(&yOk);
            // A hot spot off the picture is not taken.
            if (xOk && yOk && hx >= 0 && hy >= 0 && hx < picture.width() && hy < picture.height()) {
                x = hx;
                y = hy;
            }
        }
        return QCursor(QPixmap::fromImage(picture), x, y);
    }
    return QCursor(Qt::ArrowCursor);
}
