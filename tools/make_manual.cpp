// Sets the user's guide (Markdown) as the PDF manual of the program folder: make_manual <guide.md> <manual.pdf>.
// Runs at build time; the PDF is written beside its target and renamed over it, so an interrupted build never
// leaves half a manual. The guide's pictures (paths relative to the guide) go into the PDF, narrowed to the text's
// width; a picture that cannot be read fails the build, naming it.
#include <algorithm>
#include <cstdio>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace {

// The widest a picture is set, in pixels of a 96-dpi screen (the unit of a picture's size in the text layout): a
// little less than the 170 mm of text between the margins.
constexpr double kPictureWidth = 600.0;

// Reads every picture of `document` from `folder` into it and gives it its size, narrowed to kPictureWidth; false
// (naming the picture) when one cannot be read.
bool SizePictures(QTextDocument& document, const QString& folder)
{
    bool read = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = piece.charFormat().toImageFormat();
            const QImage picture(folder + QLatin1Char('/') + QUrl(format.name()).path());
            if (picture.isNull()) {
                std::fprintf(stderr, "make_manual: the picture %s cannot be read\n", qPrintable(format.name()));
                read = false;
                continue;
            }
            // Handed to the document itself: the copy that prints it keeps its resources but cannot load files.
            document.addResource(QTextDocument::ImageResource, QUrl(format.name()), picture);
            const double scale = std::min(1.0, kPictureWidth / picture.width());
            format.setWidth(picture.width() * scale);
            format.setHeight(picture.height() * scale);
            QTextCursor cursor(&document);
            cursor.setPosition(piece.position());
            cursor.setPosition(piece.position() + piece.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    return read;
}

}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_manual <guide.md> <manual.pdf>\n");
        return 2;
    }
    QFile guide(QString::fromLocal8Bit(argv[1]));
    if (!guide.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_manual: %s: %s\n", argv[1], qPrintable(guide.errorString()));
        return 1;
    }
    QTextDocument document;
    const QString folder = QFileInfo(guide.fileName()).absolutePath();
    document.setMarkdown(QString::fromUtf8(guide.readAll()));
    if (!SizePictures(document, folder))
        return 1;
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPointSize(11);
    document.setDefaultFont(font);

    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "make_manual: %s: %s\n", argv[2], qPrintable(out.errorString()));
        return 1;
    }
    {
        QPdfWriter writer(&out);
        writer.setTitle(QStringLiteral("Using Parlivento 5"));
        writer.setCreator(QStringLiteral("Parlivento"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                         QPageLayout::Millimeter));
        document.print(&writer);
    }
    if (!out.commit()) {
        std::fprintf(stderr, "make_manual: %s: %s\n", argv[2], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
