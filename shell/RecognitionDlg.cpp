/*
 * Lets the user gather image pages into an ordered list, preview them, set the recognition options
 * and start. Files enter through the Add Files button, by drag and drop or from the application's
 * recognition image path, and all pass through AddFileToList, which makes one entry for each page.
 * An entry lives in two places, a text row in `m_list` and an item in `m_items`, and the same
 * index must mean the same page in both. Code that changes the entries calls UpdateButtons or
 * SetSelection afterwards so that the buttons follow. Accepting moves the items into the
 * recognition list if one is set; cancelling drops them.
 */
#include "shell/RecognitionDlg.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>

#include "core/SettingsOwners.h"
#include "image/Gear.h"
#include "image/GearHandles.h"
#include "image/ImgFile.h"
#include "image/PdfToTiff.h"
#include "image/PreviewWnd.h"
#include "platform/Controls.h"
#include "platform/ModalResult.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "recognition/RecogList.h"
#include "shell/FileFilters.h"
#include "shell/Parlivento4App.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kPreviewTab = 63030;
constexpr unsigned kOptionsTab = 63031;
constexpr unsigned kColourImage = 63041;
constexpr unsigned kCompressedBmp = 63057;
constexpr unsigned kSelectFolder = 24621;
constexpr unsigned kAddFilters = 67;
constexpr unsigned kSaveFilters = 68;
// Must agree with the order in which OnInitDialog adds the tabs: the preview is 0, the options are
// 1.
constexpr int kOptionsTabIndex = 1;

// Takes both kinds of slash, so "a\\b/c.tif" gives "c.tif"; a path without one is returned whole.
std::string FileNamePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Asks for the keys held at this moment, not those of the last event. Further modifiers held along
// with the two do not matter.
bool ShiftAndCtrlHeld()
{
    const Qt::KeyboardModifiers both = Qt::ShiftModifier | Qt::ControlModifier;
    return (QGuiApplication::queryKeyboardModifiers() & both) == both;
}

void AddToRecentFiles(const std::string& path)
{
    if (CParlivento4App* app = GetApp())
        app->AddToRecentFileList(path);
}

// A name beside `target` for the pages while they are written: "PVT" with a counter of five hexadecimal digits
// and ".TIF", the first that does not exist.
std::string TemporaryNameBeside(const std::string& target)
{
    const fs::path folder = fs::path(target).parent_path();
    for (unsigned counter = 1; counter <= 0xFFFFF; ++counter) {
        const fs::path candidate = folder / QString::asprintf("PVT%05X.TIF", counter).toStdString();
        std::error_code error;
        // A name whose check fails counts as taken. When no name is free the result is empty,
        // which OnSaveAs treats as a failed save.
        if (!fs::exists(candidate, error) && !error)
            return candidate.string();
    }
    return {};
}

}  // namespace

// Only a dot within the file name counts: "a.b/score" with ".tif" becomes "a.b/score.tif", and
// "score.pdf" becomes "score.tif". An extension that differs only in case is left alone, so
// "score.tif" with ".TIF" keeps its spelling.
std::string ReplaceExtension(const std::string& path, const std::string& extension)
{
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot >= nameStart;
    if (hasExtension && QString::fromStdString(path.substr(dot)).compare(QString::fromStdString(extension),
                                                                         Qt::CaseInsensitive) == 0)
        return path;
    return (hasExtension ? path.substr(0, dot) : path) + extension;
}

CRecognitionDlg::CRecognitionDlg(QWidget* parent) : CRecogOpt(parent, true)
{
    setProperty("dialogId", static_cast<int>(kTemplateId));
    setWindowTitle(QStringLiteral("Begin Recognition"));
    setAcceptDrops(true);
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    platform::SetControlId(m_list, kListId);
    left->addWidget(m_list, 1);
    auto* listButtons = new QHBoxLayout;
    auto addButton = [&](int id, const char* text, void (CRecognitionDlg::*handler)()) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press a list button that has the focus.
        button->setAutoDefault(false);
        platform::SetControlId(button, id);
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        listButtons->addWidget(button);
        return button;
    };
    addButton(kAddId, "&Add Files to List...", &CRecognitionDlg::OnAddFiles);
    addButton(kRemoveId, "&Remove Files from List", &CRecognitionDlg::OnRemove);
    addButton(kUpId, "Move &Up", &CRecognitionDlg::OnMoveUp);
    addButton(kDownId, "Move &Down", &CRecognitionDlg::OnMoveDown);
    // Made apart from the others because OnSaveAs answers a bool and does not fit the handler type
    // of `addButton`.
    auto* saveAs = new QPushButton(QStringLiteral("&Save As..."), this);
    saveAs->setAutoDefault(false);
    platform::SetControlId(saveAs, kSaveAsId);
    connect(saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    listButtons->addWidget(saveAs);
    // The grouping of pages into score parts is not offered: every entry is a page.
    auto* group = new QPushButton(QStringLiteral("&Group to Score-Part..."), this);
    platform::SetControlId(group, kGroupId);
    group->hide();
    left->addLayout(listButtons);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    m_tabs = new QTabBar(this);
    platform::SetControlId(m_tabs, kTabsId);
    right->addWidget(m_tabs);
    m_preview = new CPreviewWnd(this);
    m_preview->setFixedSize(200, 260);
    platform::SetControlId(m_preview, kPreviewId);
    right->addWidget(m_preview);
    right->addWidget(GetOptionsPanel());
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* begin = buttons->addButton(QStringLiteral("&Begin Recognition"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    platform::SetControlId(begin, platform::kIdOk);
    platform::SetControlId(cancel, platform::kIdCancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CRecognitionDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CRecognitionDlg::reject);
    right->addWidget(buttons);
    layout->addLayout(right);

    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { OnListSelChange(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { ShowPageOf(m_list->currentRow()); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { OnTabChange(tab); });
}

CRecognitionDlg::~CRecognitionDlg() = default;

// Replaces the base version without calling it, so the loading of the options, the disabling of
// "Text" and the update of the dependent boxes are repeated here.
void CRecognitionDlg::OnInitDialog()
{
    LoadOptions();
    UpdateButtons();
    {
        // Removing and adding tabs would send currentChanged and run OnTabChange in between. With
        // the signal blocked, the preview and the panel have to be hidden and shown by hand below.
        // The old tabs go first so that a second opening does not double them.
        const QSignalBlocker quiet(m_tabs);
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
        m_tabs->addTab(QString::fromStdString(platform::LoadString(kPreviewTab)));
        m_tabs->addTab(QString::fromStdString(platform::LoadString(kOptionsTab)));
        m_tabs->setCurrentIndex(kOptionsTabIndex);
    }
    m_preview->hide();
    GetOptionsPanel()->show();
    platform::FindControl<QWidget>(this, kTextId)->setEnabled(false);
    UpdateOptionStates();
    if (CParlivento4App* app = GetApp(); app && !app->GetRecognitionImagePath().empty()) {
        AddFileToList(app->GetRecognitionImagePath());
        // AddFileToList does not touch the buttons, so each caller updates them once after its
        // last file.
        UpdateButtons();
    }
}

std::string CRecognitionDlg::GetEntryText(int index) const
{
    const QListWidgetItem* item = m_list->item(index);
    return item ? item->text().toStdString() : std::string();
}

// The item stays owned by `m_items`; the pointer is good only until the entry is removed or handed
// on. An index out of range gives null.
const CRecogItem* CRecognitionDlg::GetEntryItem(int index) const
{
    return index >= 0 && index < GetEntryCount() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

// The rows come in ascending order. The move, remove and button code relies on this when it takes
// front() as the topmost row and back() as the lowest.
std::vector<int> CRecognitionDlg::GetSelection() const
{
    std::vector<int> rows;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void CRecognitionDlg::SetSelection(const std::vector<int>& rows)
{
    {
        // Blocked so that OnListSelChange does not run for each half-made selection; it is called
        // once at the end.
        const QSignalBlocker quiet(m_list);
        m_list->clearSelection();
        for (int row : rows)
            if (QListWidgetItem* item = m_list->item(row))
                item->setSelected(true);
        // NoUpdate moves the current row without touching the selection, which would otherwise
        // shrink to that single row.
        if (!rows.empty())
            m_list->setCurrentRow(rows.front(), QItemSelectionModel::NoUpdate);
    }
    OnListSelChange();
}

void CRecognitionDlg::AppendEntry(const QString& text, std::unique_ptr<CRecogItem> item)
{
    m_list->addItem(text);
    m_items.push_back(std::move(item));
}

// `row` must be a valid index. takeItem hands the row's item over to the caller, hence the delete.
void CRecognitionDlg::RemoveEntry(int row)
{
    delete m_list->takeItem(row);
    m_items.erase(m_items.begin() + row);
}

// Only the texts change places, not the list rows, so the selection stays where it was and the
// callers must set it anew.
void CRecognitionDlg::SwapEntries(int a, int b)
{
    QListWidgetItem* first = m_list->item(a);
    QListWidgetItem* second = m_list->item(b);
    const QString text = first->text();
    first->setText(second->text());
    second->setText(text);
    std::swap(m_items[static_cast<std::size_t>(a)], m_items[static_cast<std::size_t>(b)]);
}

void CRecognitionDlg::FreeEntries()
{
    m_list->clear();
    m_items.clear();
}

// Answers the number of entries added, 0 when the file could not be used. A PDF is first converted
// to a TIFF of the same name beside it, and the entries then refer to that TIFF.
int CRecognitionDlg::AddFileToList(const std::string& given)
{
    std::string path = given;
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("\\/");
    // The dot must come after the last slash, so a folder named "x.pdf" does not make the files in
    // it count as PDFs.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        QString::fromStdString(path.substr(dot + 1)).compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0) {
        const std::string tiff = ReplaceExtension(path, ".tif");
        if (!ConvertPdfToTiff(path, tiff))
            return 0;
        path = tiff;
    }
    int count = 0;
    const int code = GearGetFilePageCount(path, &count);
    // A file that reports no pages is refused like one that gives an error. Only the compressed
    // bitmap has its own message; the other cases share one.
    if (code != 0 || count <= 0) {
        platform::MessageRequest request;
        request.text = platform::LoadString(code == GEAR_ERR_COMPRESSED_BMP ? kCompressedBmp : kColourImage);
        request.caption = path;
        request.icon = platform::Icon::Warning;
        platform::CurrentUi().ShowMessage(request);
        return 0;
    }
    const QString name = QString::fromStdString(FileNamePart(path));
    // Pages count from 1. The number is padded to two places, so page 3 of several reads
    // "score.tif p  3" and page 12 "score.tif p 12"; a single page shows the bare name.
    for (int page = 1; page <= count; ++page) {
        const QString text = count > 1 ? name + QString::asprintf(" p %2d", page) : name;
        AppendEntry(text, std::make_unique<CRecogItem>(path, page));
    }
    return count;
}

void CRecognitionDlg::OnAddFiles()
{
    IPropertiesOwner& settings = AppProperties();
    platform::FileRequest request;
    request.filter = FileDialogFilter(kAddFilters);
    // The setting counts filters from 1 and the request from 0: a stored 3 selects index 2, and a
    // stored 0 is raised from -1 to 0. The new choice is stored with 1 added back.
    request.filterIndex = std::max(settings.GetSettingInt(kFilterSetting) - 1, 0);
    if (ShiftAndCtrlHeld()) {
        QApplication::beep();
        request.initialPath = platform::CurrentUi().ChooseFolder(platform::LoadString(kSelectFolder), "");
    }
    // Reached without the key combination, and also when the folder question gave an empty answer:
    // both start from the remembered place.
    if (request.initialPath.empty())
        request.initialPath = settings.GetSettingString(kFolderSetting);
    const platform::FileChoice choice = platform::CurrentUi().ChooseFilesToOpen(request, true);
    if (choice.Cancelled())
        return;
    settings.SetSettingInt(kFilterSetting, choice.filterIndex + 1);
    for (const std::string& path : choice.paths) {
        AddFileToList(path);
        AddToRecentFiles(path);
    }
    UpdateButtons();
    // Where the next Add Files starts: the folder of several files, the path of one.
    const std::string remembered = choice.paths.size() > 1 ? fs::path(choice.paths.front()).parent_path().string()
                                                           : choice.paths.front();
    settings.SetSettingString(kFolderSetting, remembered);
}

void CRecognitionDlg::OnRemove()
{
    const std::vector<int> selected = GetSelection();
    if (selected.empty())
        return;
    // From the bottom up, since each removal shifts the rows below it: with rows 1 and 3 selected,
    // removing 3 first leaves 1 valid.
    for (auto row = selected.rbegin(); row != selected.rend(); ++row)
        RemoveEntry(*row);
    // Selects the row that moved into the first gap, or the last row if the gap was at the end.
    // Removing rows 1 and 3 of five leaves three and selects 1; removing all gives -1, and only
    // the preview and buttons are refreshed.
    const int next = std::min(selected.front(), m_list->count() - 1);
    if (next >= 0)
        SetSelection({next});
    else
        OnListSelChange();
}

void CRecognitionDlg::OnMoveUp()
{
    const std::vector<int> selected = GetSelection();
    // If the topmost selected row cannot move, none does, so the selection keeps its shape.
    if (selected.empty() || selected.front() == 0)
        return;
    std::vector<int> moved;
    // From the top down, so that neighbours keep their order: with B and C selected in A B C, the
    // swaps give B A C and then B C A. The other way round would end in C A B.
    for (int row : selected) {
        SwapEntries(row - 1, row);
        moved.push_back(row - 1);
    }
    SetSelection(moved);
}

void CRecognitionDlg::OnMoveDown()
{
    const std::vector<int> selected = GetSelection();
    if (selected.empty() || selected.back() >= m_list->count() - 1)
        return;
    std::vector<int> moved;
    // From the bottom up, for the mirrored reason: with A and B selected in A B C, the swaps give
    // A C B and then C A B.
    for (auto row = selected.rbegin(); row != selected.rend(); ++row) {
        SwapEntries(*row, *row + 1);
        moved.push_back(*row + 1);
    }
    // The rows were collected in descending order; SetSelection makes the first one current, which
    // should be the topmost.
    std::sort(moved.begin(), moved.end());
    SetSelection(moved);
}

bool CRecognitionDlg::OnSaveAs()
{
    if (m_items.empty())
        return false;
    platform::FileRequest request;
    request.filter = FileDialogFilter(kSaveFilters);
    request.filterIndex = 1;
    const platform::FileChoice choice = platform::CurrentUi().ChooseFileToSave(request);
    if (choice.Cancelled())
        return false;
    const std::string target = ReplaceExtension(choice.paths.front(), ".TIF");
    // The index is that of the filter chosen in the dialog: the first one saves uncompressed, and
    // any other, such as the preselected second, uses the G4 code.
    const std::uint32_t code = choice.filterIndex == 0 ? CGear::kSaveUncompressed : IMG_SAVE_TIFF_G4_ALT;
    // The pages go into a file beside the target, which replaces it only when every page was written: a listed
    // page may come from the target itself, and a failed save keeps it.
    const std::string temporary = TemporaryNameBeside(target);
    bool written = !temporary.empty();
    // The last argument of SaveToFile is false for the first page and true for those after it,
    // which gathers the pages in one file. The first failure ends the loop.
    for (std::size_t i = 0; written && i < m_items.size(); ++i) {
        CGear& gear = m_items[i]->GetImage();
        written = gear.GetBits() != nullptr && gear.SaveToFile(temporary, code, i > 0) == 0;
        // Released whether or not the save worked, and before the next page's image is asked for.
        // `gear` must not be used after this.
        m_items[i]->ReleaseImage();
    }
    std::error_code error;
    if (written)
        fs::rename(temporary, target, error);
    // Covers both a page that failed and a rename that failed. The list keeps its entries, and
    // passing `error` to remove only stops it from throwing.
    if (!written || error) {
        if (!temporary.empty())
            fs::remove(temporary, error);
        platform::MessageBox("The pages could not be saved in " + target + ".", platform::Buttons::Ok,
                             platform::Icon::Warning);
        return false;
    }
    // From here on the list shows the pages of the saved file in the order just written, in place
    // of the entries they came from.
    FreeEntries();
    AddFileToList(target);
    AddToRecentFiles(target);
    UpdateButtons();
    return true;
}

void CRecognitionDlg::ShowPageOf(int row)
{
    // A row of -1, as currentRow gives when there is none, yields no item and clears the preview.
    const CRecogItem* item = GetEntryItem(row);
    if (item == nullptr)
        m_preview->Clear();
    else
        m_preview->ShowFilePage(item->GetPath(), item->GetPage());
}

void CRecognitionDlg::OnListSelChange()
{
    const std::vector<int> selected = GetSelection();
    // The preview needs its tab in front and exactly one selected row; with several selected it is
    // emptied.
    if (m_tabs->currentIndex() == 0 && selected.size() == 1)
        ShowPageOf(selected.front());
    else
        m_preview->Clear();
    UpdateButtons();
}

void CRecognitionDlg::OnTabChange(int tab)
{
    const bool options = tab == kOptionsTabIndex;
    m_preview->setVisible(!options);
    GetOptionsPanel()->setVisible(options);
    // Selection changes made while the options were in front cleared the preview, so it is drawn
    // again when its tab returns.
    if (!options)
        ShowPageOf(m_list->currentRow());
}

void CRecognitionDlg::UpdateButtons()
{
    const std::vector<int> selected = GetSelection();
    const bool listed = !m_items.empty();
    // These conditions mirror the early returns of the handlers, so a button is enabled only when
    // its click would do something.
    platform::FindControl<QWidget>(this, kRemoveId)->setEnabled(!selected.empty());
    platform::FindControl<QWidget>(this, kUpId)->setEnabled(!selected.empty() && selected.front() > 0);
    platform::FindControl<QWidget>(this, kDownId)->setEnabled(!selected.empty() &&
                                                              selected.back() < m_list->count() - 1);
    platform::FindControl<QWidget>(this, kSaveAsId)->setEnabled(listed);
    platform::FindControl<QWidget>(this, platform::kIdOk)->setEnabled(listed);
    UpdateOptionStates();
}

void CRecognitionDlg::accept()
{
    if (m_items.empty())
        return;
    if (m_recogList != nullptr) {
        // The first entry's text up to its last dot names the group: "song.tif p  1" gives "song".
        // It is read before the list is cleared.
        std::string header = GetEntryText(0);
        if (const std::size_t dot = header.rfind('.'); dot != std::string::npos)
            header.resize(dot);
        // The group header goes in ahead of its pages, with page number 0 and an empty list of its
        // own.
        m_recogList->AddTail(std::make_unique<CRecogItem>(header, 0, std::make_unique<CRecogList>()));
        for (auto& item : m_items)
            m_recogList->AddTail(std::move(item));
        m_list->clear();
        // The moved-from pointers are null now, so both halves of the entries are emptied
        // together. Without a recognition list the entries stay in the dialog.
        m_items.clear();
    }
    UpdateButtons();
    // This override does not call the base accept, so it stores the options itself.
    StoreOptions();
    done(platform::kIdOk);
}

void CRecognitionDlg::reject()
{
    FreeEntries();
    StoreOptions();
    done(platform::kIdCancel);
}

void CRecognitionDlg::dragEnterEvent(QDragEnterEvent* event)
{
    // Lets through a drag with URLs of whatever kind; dropEvent then takes only the local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CRecognitionDlg::dropEvent(QDropEvent* event)
{
    // Dropped files take the same path as chosen ones, PDF conversion included, but change neither
    // the recent files nor the remembered folder.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            AddFileToList(url.toLocalFile().toStdString());
    UpdateButtons();
    event->acceptProposedAction();
}
