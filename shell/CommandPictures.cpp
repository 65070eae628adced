#include "shell/CommandPictures.h"

#include <cmath>
#include <utility>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardPaths>
#include <QStringList>

#include "editor/MusicGlyphPicture.h"

namespace {

// Commands that every desktop program has, by their freedesktop icon names (or Breeze's, where the freedesktop
// list has none).
constexpr std::pair<unsigned, const char*> kThemePictures[] = {
    {57600, "document-new"},         {57601, "document-open"},          {32914, "document-open"},
    {57603, "document-save"},        {57607, "document-print"},         {34109, "document-print-preview"},
    {57635, "edit-cut"},             {57634, "edit-copy"},              {57637, "edit-paste"},
    {57643, "edit-undo"},            {57644, "edit-redo"},              {32867, "scanner"},
    {375, "zoom-in"},                {32928, "edit-reset"},             {57651, "view-grid"},
    {32807, "go-previous"},          {32808, "go-next"},                {1171, "media-skip-backward"},
    {1172, "media-playback-stop"},   {1173, "media-playback-start"},    {1174, "media-record"},
    {33207, "transform-browse"},     {33186, "document-properties"},    {32855, "edit-select"},
    {371, "edit-select"},            {32836, "edit-delete"},            {365, "edit-delete-remove"},
    {33189, "visibility"},           {32839, "format-fill-color"},      {32872, "view-media-equalizer"},
    {33159, "view-hidden"},          {32805, "transform-crop"},         {374, "transform-rotate"},
    {32771, "color-mode-invert-image"}, {373, "draw-brush"},            {372, "draw-line"},
    {33173, "color-mode-black-white"}, {34107, "color-mode-black-white"}, {142, "object-rotate-left"},
    {143, "object-rotate-right"},    {32818, "view-pages-single"},      {33199, "view-preview"},
    {63529, "document-open-recent"}, {63530, "audio-midi"},             {63528, "image-x-generic"},
};

// SMuFL glyphs of the music commands.
const TMusicGlyph kNoteheadBlack{QStringLiteral("noteheadBlack"), 0xE0A4};
const TMusicGlyph kQuarterUp{QStringLiteral("noteQuarterUp"), 0xE1D5};
const TMusicGlyph kFlat{QStringLiteral("accidentalFlat"), 0xE260};
const TMusicGlyph kSharp{QStringLiteral("accidentalSharp"), 0xE262};
const TMusicGlyph kPercussionClef{QStringLiteral("unpitchedPercussionClef1"), 0xE069};
const TMusicGlyph kMezzoForte{QStringLiteral("dynamicMF"), 0xE52D};
const TMusicGlyph kMetronomeQuarter{QStringLiteral("metNoteQuarterUp"), 0xECA5};
const TMusicGlyph kCommonTime{QStringLiteral("timeSigCommon"), 0xE08A};

// A small plus right of the note's stem: something is added.
void PlusStrokes(QPainter& painter, double space)
{
    const double x = 2.2 * space, y = 2.6 * space, arm = 0.7 * space;
    painter.drawLine(QPointF(x - arm, y), QPointF(x + arm, y));
    painter.drawLine(QPointF(x, y - arm), QPointF(x, y + arm));
}

// Stems up from two black noteheads, a staff space and a half apart, joined by a beam.
void BeamStrokes(QPainter& painter, double space)
{
    const double head = 1.18 * space;  // a black notehead's width
    const double top = 3.2 * space;
    for (double x : {head, 2.5 * space + head})
        painter.drawLine(QPointF(x, 0.2 * space), QPointF(x, top));
    painter.setPen(Qt::NoPen);
    painter.drawRect(QRectF(QPointF(head - 0.08 * space, top - 0.5 * space), QPointF(2.5 * space + head + 0.08 * space, top)));
}

// A double arrow under the noteheads: the space between them is set again.
void SpacingStrokes(QPainter& painter, double space)
{
    const double y = -1.1 * space, left = 0.1 * space, right = 5.0 * space, tip = 0.45 * space;
    painter.drawLine(QPointF(left, y), QPointF(right, y));
    painter.drawLine(QPointF(left, y), QPointF(left + tip, y + tip));
    painter.drawLine(QPointF(left, y), QPointF(left + tip, y - tip));
    painter.drawLine(QPointF(right, y), QPointF(right - tip, y + tip));
    painter.drawLine(QPointF(right, y), QPointF(right - tip, y - tip));
}

struct TMusicPicture {
    unsigned command;
    std::vector<TMusicGlyph> glyphs;
    MusicPictureStrokes strokes;
    QRectF strokesBox;  // where the strokes reach (staff spaces, y upward)
};

TMusicGlyph Spaced(TMusicGlyph glyph, double spaceAfter)
{
    glyph.spaceAfter = spaceAfter;
    return glyph;
}

const std::vector<TMusicPicture>& MusicPictures()
{
    static const std::vector<TMusicPicture> pictures{
        // Insert: a note and a plus.
        {32834, {kQuarterUp}, PlusStrokes, QRectF(QPointF(1.4, 1.8), QPointF(3.0, 3.4))},
        {32851, {Spaced(kFlat, 0.3), kSharp}, {}, {}},  // Transpose
        // Auto-Spacing: three evenly set heads over a double arrow.
        {63505, {Spaced(kNoteheadBlack, 0.8), Spaced(kNoteheadBlack, 0.8), kNoteheadBlack}, SpacingStrokes,
         QRectF(QPointF(0, -1.7), QPointF(5.1, 0))},
        // Auto-Beaming: two eighths under one beam.
        {63506, {Spaced(kNoteheadBlack, 1.32), kNoteheadBlack}, BeamStrokes, QRectF(QPointF(0, 0), QPointF(3.8, 3.2))},
        {33174, {kPercussionClef}, {}, {}},     // Drum Pattern
        {32988, {kMezzoForte}, {}, {}},         // Velocity
        {32989, {kMetronomeQuarter}, {}, {}},   // Tempo
        {32853, {kCommonTime}, {}, {}},         // Unify Signatures
    };
    return pictures;
}

const TMusicPicture* MusicPictureOf(unsigned commandId)
{
    for (const TMusicPicture& picture : MusicPictures())
        if (picture.command == commandId)
            return &picture;
    return nullptr;
}

// Our own drawings, on a 24-unit square scaled to the button.
void DrawRecognize(QPainter& painter)
{
    // A page with three staff lines and a magnifying glass over it.
    painter.drawRect(QRectF(3, 2, 13, 18));
    for (double y : {7.0, 10.0, 13.0})
        painter.drawLine(QPointF(5, y), QPointF(14, y));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(15, 14), 4.5, 4.5);
    QPen thick = painter.pen();
    thick.setWidthF(2.4);
    painter.setPen(thick);
    painter.drawLine(QPointF(18.3, 17.3), QPointF(22, 21));
}

void DrawCdWriter(QPainter& painter)
{
    // A disc with its hole and a bright arc where the laser writes.
    painter.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    painter.drawEllipse(QPointF(12, 12), 2.2, 2.2);
    QPen arc = painter.pen();
    arc.setWidthF(1.8);
    painter.setPen(arc);
    painter.drawArc(QRectF(5, 5, 14, 14), 20 * 16, 70 * 16);
}

void DrawLineWidth(QPainter& painter)
{
    // Three lines, thin to thick.
    QPen pen = painter.pen();
    double y = 6;
    for (double width : {1.0, 2.5, 4.5}) {
        pen.setWidthF(width);
        painter.setPen(pen);
        painter.drawLine(QPointF(3, y), QPointF(21, y));
        y += 5.5 + width / 2;
    }
}

using Drawing = void (*)(QPainter&);
constexpr std::pair<unsigned, Drawing> kDrawnPictures[] = {
    {32863, DrawRecognize},  // Recognize
    {34103, DrawCdWriter},   // CD Writer
    {33194, DrawLineWidth},  // Line Width
};

Drawing DrawingOf(unsigned commandId)
{
    for (const auto& [command, drawing] : kDrawnPictures)
        if (command == commandId)
            return drawing;
    return nullptr;
}

QPixmap DrawnPicture(Drawing drawing, int size, const QColor& ink)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(QPen(ink, 1.4));
    painter.setBrush(Qt::NoBrush);
    drawing(painter);
    return pixmap;
}

}  // namespace

ECommandPicture CommandPictureKind(unsigned commandId)
{
    if (!CommandThemeName(commandId).isEmpty())
        return ECommandPicture::kTheme;
    if (MusicPictureOf(commandId))
        return ECommandPicture::kMusic;
    if (DrawingOf(commandId))
        return ECommandPicture::kDrawn;
    return ECommandPicture::kNone;
}

QString CommandThemeName(unsigned commandId)
{
    for (const auto& [command, name] : kThemePictures)
        if (command == commandId)
            return QString::fromLatin1(name);
    return {};
}

QIcon CommandIcon(unsigned commandId, int size)
{
    if (const QString name = CommandThemeName(commandId); !name.isEmpty())
        return QIcon::fromTheme(name);
    const QColor ink = ButtonPictureInk();
    if (const TMusicPicture* picture = MusicPictureOf(commandId)) {
        const QPixmap pixmap = MusicGlyphPicture(picture->glyphs, size, ink, picture->strokes, picture->strokesBox);
        return pixmap.isNull() ? QIcon() : QIcon(pixmap);
    }
    if (const Drawing drawing = DrawingOf(commandId))
        return QIcon(DrawnPicture(drawing, size, ink));
    return {};
}

void UseFallbackIconTheme()
{
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    // Without a desktop (a bare window manager, or no display at all) Qt may look for themes nowhere but in the
    // resources: the system's icon folders are added, as a desktop would give them.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory))
        if (!paths.contains(folder))
            paths.push_back(folder);
    QIcon::setThemeSearchPaths(paths);
    // With no theme name Qt looks nowhere, not even in the fallback: hicolor, the theme under every other, stands in.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
}

QIcon ProgramIcon()
{
    return QIcon(QStringLiteral(":/icons/parlivento.svg"));
}

QIcon DocumentIcon()
{
    return QIcon(QStringLiteral(":/icons/parlivento-document.svg"));
}
