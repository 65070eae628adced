/*
 * Pairs score pages with pages of image files in two lists that the user works through side by
 * side. SetAssociations hands over the score's records, OnInitDialog turns them into rows,
 * LoadImageFiles adds one entry per image page, and Associate moves the current entry into the
 * current row's record. Row numbers serve as indices: a page row stands for the same position in
 * m_associations, an image entry for the same position in m_images, so each pair must be changed
 * together. UpdatePreview follows the image list's current entry.
 */
#include "dialogs/associate/AssociateDlg.h"

#include <algorithm>
#include <filesystem>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/SettingsOwners.h"
#include "image/GearHandles.h"
#include "image/PdfToTiff.h"
#include "image/PreviewWnd.h"
#include "platform/DialogControls.h"
#include "platform/QtStrings.h"
#include "platform/Ui.h"

namespace {

constexpr unsigned kEnfColumnText = 66;
constexpr unsigned kImageColumnText = 68;
constexpr unsigned kPartPageText = 24731;
constexpr unsigned kPageText = 24732;
constexpr unsigned kLoadTitleText = 25;
constexpr unsigned kUnreadableFileText = 56110;
constexpr unsigned kCompressedBitmapText = 63057;
constexpr int kEnfColumnWidth = 80;

// The name of a file without its folder (either separator counts: stored paths may come from another system).
QString FileNamePart(const std::string& path)
{
    // Without a separator both searches give -1, so the cut starts at 0 and the whole name stays;
    // for "scans/a.tif" the slash is at 5 and the cut starts at 6.
    const QString whole = QString::fromStdString(path);
    return whole.mid(std::max(whole.lastIndexOf('/'), whole.lastIndexOf('\\')) + 1);
}

QString NameWithPage(const std::string& path, int page)
{
    return QStringLiteral("%1, p. %2").arg(FileNamePart(path)).arg(page);
}

// A PDF file is used through a TIFF file beside it with the same name.
bool IsPdf(const std::string& path)
{
    // The extension is compared without regard to case, so "Score.PDF" is converted like
    // "score.pdf".
    return QString::fromStdString(std::filesystem::path(path).extension().string()).compare(".pdf", Qt::CaseInsensitive) == 0;
}

}  // namespace

CAssociateDlg::CAssociateDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Associate Image Files"));
    setProperty("dialogId", kDialogId);

    m_pageList = platform::WithControlId(new QTreeWidget, kPageList);
    m_pageList->setRootIsDecorated(false);
    m_pageList->setColumnCount(2);
    m_pageList->setHeaderLabels({platform::LoadQString(kEnfColumnText), platform::LoadQString(kImageColumnText)});
    m_pageList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pageList->setMinimumWidth(260);

    m_imageList = platform::WithControlId(new QListWidget, kImageList);
    m_imageList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_preview = platform::WithControlId(new CPreviewWnd, kPreview);
    m_preview->setMinimumSize(160, 200);
    auto* load = platform::WithControlId(new QPushButton(QStringLiteral("&Load Image ->")), kLoadImage);
    m_associateButton = platform::WithControlId(new QPushButton(QStringLiteral("&Associate")), kAssociate);
    m_previewCheck = platform::WithControlId(new QCheckBox(QStringLiteral("&Preview")), kPreviewCheck);

    auto* images = new QVBoxLayout;
    images->addWidget(load);
    images->addWidget(m_imageList, 1);
    images->addWidget(m_previewCheck);
    images->addWidget(m_preview, 1);
    auto* pages = new QVBoxLayout;
    pages->addWidget(m_pageList, 1);
    auto* associateRow = new QHBoxLayout;
    associateRow->addWidget(m_associateButton);
    associateRow->addStretch(1);
    // Room above the button for the arrow that points from the image list to the score pages.
    pages->addSpacing(24);
    pages->addLayout(associateRow);
    auto* columns = new QHBoxLayout;
    columns->addLayout(images);
    columns->addSpacing(16);
    columns->addLayout(pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(platform::OkCancelButtons(*this));

    connect(load, &QPushButton::clicked, this, [this] { OnLoadImage(); });
    connect(m_associateButton, &QPushButton::clicked, this, [this] { Associate(); });
    connect(m_imageList, &QListWidget::currentRowChanged, this, [this] { UpdatePreview(); });
    // The clicked signal comes from the user's action and not from setChecked, so showing the
    // stored setting in OnInitDialog does not write it back.
    connect(m_previewCheck, &QCheckBox::clicked, this, [this] {
        AppProperties().SetSettingBool(kPreviewSetting, m_previewCheck->isChecked());
        UpdatePreview();
    });
}

// Must be called before DoModal, because the rows are built from this list when the dialog is set
// up. The part count decides whether the rows name their part.
void CAssociateDlg::SetAssociations(CImageAssociationList associations, int partCount)
{
    m_associations = std::move(associations);
    m_partCount = partCount;
}

QString CAssociateDlg::ImageText(const TImageAssociation& record)
{
    if (record.pageCount < 1)
        return {};
    if (record.pageCount == 1)
        return FileNamePart(record.imageFile);
    return NameWithPage(record.imageFile, record.imagePage);
}

QString CAssociateDlg::PageText(const TImageAssociation& record, int partCount)
{
    if (partCount < 2)
        return platform::LoadQString(kPageText).replace(QLatin1String("%d"), QString::number(record.page + 1));
    // Each replacement takes the first "%d" still in the text, so the part number has to go in
    // before the page number. Both are stored from 0: part 0, page 2 is shown as part 1, page 3.
    QString text = platform::LoadQString(kPartPageText);
    text.replace(text.indexOf(QLatin1String("%d")), 2, QString::number(record.part + 1));
    text.replace(text.indexOf(QLatin1String("%d")), 2, QString::number(record.page + 1));
    return text;
}

void CAssociateDlg::OnInitDialog()
{
    m_previewCheck->setChecked(AppProperties().GetSettingBool(kPreviewSetting));
    m_pageList->clear();
    // The rows are made in the order of the records, which lets Associate use a row's position as
    // the index of its record. The tree widget given as parent owns the items.
    for (const TImageAssociation& record : m_associations)
        new QTreeWidgetItem(m_pageList, {PageText(record, m_partCount), ImageText(record)});
    m_pageList->header()->resizeSection(0, kEnfColumnWidth);
    if (m_pageList->topLevelItemCount() > 0)
        m_pageList->setCurrentItem(m_pageList->topLevelItem(0));
    m_pageList->setFocus();
    UpdatePreview();
}

int CAssociateDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CAssociateDlg::OnLoadImage()
{
    platform::FileRequest request;
    request.title = platform::LoadQString(kLoadTitleText).toStdString();
    request.filter = "Image Files (*.tif *.tiff *.pdf *.bmp);;All files (*)";
    const platform::FileChoice choice = platform::CurrentUi().ChooseFilesToOpen(request, true);
    LoadImageFiles(choice.paths);
}

void CAssociateDlg::LoadImageFiles(const std::vector<std::string>& paths)
{
    // The count before loading is also the index of the first entry that this call adds.
    const int before = GetImageEntryCount();
    for (const std::string& chosen : paths) {
        std::string path = chosen;
        if (IsPdf(chosen)) {
            // The image list gets the TIFF's path and not the PDF's: "a/score.pdf" is converted to
            // "a/score.tif", and that name is what an association will hold.
            path = std::filesystem::path(chosen).replace_extension(".tif").string();
            // A failed conversion has shown its reason already.
            if (!ConvertPdfToTiff(chosen, path))
                continue;
        }
        AddImageFile(path);
    }
    // The first new entry becomes current. If no file added a page, the selection stays where it
    // was.
    if (GetImageEntryCount() > before)
        m_imageList->setCurrentRow(before);
    UpdatePreview();
}

void CAssociateDlg::AddImageFile(const std::string& path)
{
    int count = 0;
    const int status = GearGetFilePageCount(path, &count);
    if (status != 0 || count < 1) {
        // A file without a page that can be read adds nothing, and says so.
        const QString reason = status == GEAR_ERR_COMPRESSED_BMP
                                   ? platform::LoadQString(kCompressedBitmapText)
                                   : platform::LoadQString(kUnreadableFileText).replace(QLatin1String("%1"), FileNamePart(path));
        platform::MessageBox(reason.toStdString(), platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    // A file of three pages gives three entries, pages 1 to 3, each carrying the page count 3. The
    // record goes in before the list entry, so an entry in the list has its record at the same
    // index.
    for (int page = 1; page <= count; ++page) {
        m_images.push_back({path, page, count, 0, 0});
        m_imageList->addItem(count == 1 ? FileNamePart(path) : NameWithPage(path, page));
    }
}

// Moves the current image entry into the current page row: the record takes over the file, page
// and page count, the entry disappears from the image list, and both lists step on. Does nothing
// unless both lists have a current entry within range.
void CAssociateDlg::Associate()
{
    const int entry = m_imageList->currentRow();
    QTreeWidgetItem* item = m_pageList->currentItem();
    const int row = item ? m_pageList->indexOfTopLevelItem(item) : -1;
    if (entry < 0 || entry >= GetImageEntryCount() || row < 0 || row >= static_cast<int>(m_associations.size()))
        return;
    TImageAssociation& record = m_associations[row];
    // This refers into m_images, so its values must be copied out before the erase below ends its
    // life.
    const TImageAssociation& image = m_images[entry];
    record.imageFile = image.imageFile;
    record.imagePage = image.imagePage;
    record.pageCount = image.pageCount;
    // ImageText reads the record, so the column is written after the three fields have been set.
    item->setText(1, ImageText(record));
    m_images.erase(m_images.begin() + entry);
    // takeItem hands the entry over to the caller, who has to delete it. Removing it may also move
    // the current row and so run UpdatePreview, which checks its index against the number of
    // records.
    delete m_imageList->takeItem(entry);
    // The next entry and the next row are ready for the next pairing.
    m_imageList->setCurrentRow(entry < GetImageEntryCount() ? entry : -1);
    // There is no item past the last row, so after the last page the selection stays on it.
    if (QTreeWidgetItem* next = m_pageList->topLevelItem(row + 1))
        m_pageList->setCurrentItem(next);
    UpdatePreview();
}

void CAssociateDlg::UpdatePreview()
{
    const int entry = m_imageList->currentRow();
    // The range check covers an empty list, whose current row is -1, and moments when the two
    // image lists differ in length.
    if (entry >= 0 && entry < GetImageEntryCount() && m_images[entry].pageCount != 0 && m_previewCheck->isChecked())
        m_preview->ShowFilePage(m_images[entry].imageFile, m_images[entry].imagePage);
    else
        m_preview->Clear();
}

void CAssociateDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // The connector from the image list to the score pages: from beside the Associate button to its centre, up
    // above it, and an arrow head pointing up at the page list.
    const QRect button = m_associateButton->geometry();
    const int x = button.center().x();
    const int y = button.center().y();
    const int top = button.top();
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // The line runs on beneath the button to its centre. Child widgets are painted over their
    // parent, so only the part to the right of the button can be seen.
    painter.drawLine(button.right() + 6, y, x, y);
    painter.drawLine(x, y, x, top - 20);
    // Draws the arrow head as ten horizontal lines growing downwards: i = 2 covers x to x + 1 at
    // top - 19, i = 11 covers x - 4 to x + 5 at top - 10. The shaft and head fit in the spacing
    // left above the button.
    for (int i = 2; i <= 11; ++i)
        painter.drawLine(x - i / 2 + 1, top - 21 + i, x + i / 2, top - 21 + i);
}
