#pragma once

#include <QCursor>
#include <QString>

#include "editor/PaletteSet.h"

// The cursor pictures of the program, read from a folder of PNG files named by cursor id: "program/<id>.png" are
// the program's own cursors, "tools/<id>.png" the tool cursors (the cursor library). Each picture carries its hot
// spot as the PNG text "hotspot" ("x,y"; the centre when it has none). Holds nothing but the folder's name.
class CResourceCursors final : public ICursorSource {
public:
    // The folder of the cursors compiled into the program.
    static const CResourceCursors& Program();

    explicit CResourceCursors(QString folder) : m_folder(std::move(folder)) {}

    bool HasProgramCursor(int id) const override;
    bool HasToolCursor(int id) const override;

    // The cursor of an id the palette set chose (a program cursor first, then a tool cursor); the standard arrow
    // for the arrow's id and for an id without a readable picture.
    QCursor Cursor(int id) const;

private:
    QString PicturePath(const char* kind, int id) const;

    QString m_folder;
};
