/*
 * Three dialogs for text styles: one asks for a name, one picks from the library, and the main one
 * edits a private working list that reaches the handed-in set only on OK. Each working entry keeps
 * its index in that set, or -1 when it was made or imported here, and removals and the choice are
 * reported in terms of the set. List items carry a working index as data, through which rows and
 * entries are matched. The main dialog changes its list with signals blocked and then refreshes
 * the buttons and the preview itself.
 */
#include "dialogs/textstyles/TextStylesDlg.h"

#include <algorithm>
#include <memory>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dialogs/FontColourChooser.h"
#include "dialogs/LogFontConversion.h"
#include "platform/DialogControls.h"
#include "platform/QtStrings.h"
#include "platform/Ui.h"
#include "render/QPainterDevice.h"

namespace {

constexpr unsigned kCannotDeleteBuiltIn = 34000;
constexpr unsigned kTextsGoToDefault = 34001;
constexpr unsigned kStyleExistsCaption = 63061;
constexpr unsigned kOverwriteLibraryStyle = 63062;
constexpr unsigned kAddedToLibrary = 63063;
// The longest style name: the name field holds 63 characters and its terminator.
constexpr int kMaxNameLength = 63;

// A message text with its "%s" filled with a style's name.
std::string WithName(unsigned id, const tagETextStyle& style)
{
    return platform::LoadQString(id).replace(QStringLiteral("%s"), QString::fromStdString(style.GetName())).toStdString();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// New style name

CTextStylesNewDlg::CTextStylesNewDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New Text Style"));
    setProperty("dialogId", kDialogId);
    m_name = platform::WithControlId(new QLineEdit, kNameEdit);
    m_name->setMaxLength(kMaxNameLength);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("&Name of the new style:")));
    layout->addWidget(m_name);
    layout->addWidget(platform::OkCancelButtons(*this));
}

QString CTextStylesNewDlg::GetName() const
{
    return m_name->text();
}

// ---------------------------------------------------------------------------------------------------------------
// Library

CTextStylesLibDialog::CTextStylesLibDialog(CETextStyleArray& library, QWidget* parent)
    : QDialog(parent), m_library(library)
{
    setWindowTitle(QStringLiteral("Text Style Library"));
    setProperty("dialogId", kDialogId);
    m_list = platform::WithControlId(new QListWidget, kList);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    // Sorting moves rows away from library order, so each item carries its library index and a row
    // must not be taken for one.
    m_list->setSortingEnabled(true);
    auto* hint = platform::WithControlId(
        new QLabel(QStringLiteral("Select text styles, that you want to add to active ENF document and click 'OK'.")),
        kHint);
    hint->setWordWrap(true);
    auto* remove = platform::WithControlId(new QPushButton(QStringLiteral("Remove")), kRemove);
    // Keeps Enter from pressing Remove while it has the focus.
    remove->setAutoDefault(false);
    auto* buttons = platform::OkCancelButtons(*this);
    buttons->addButton(remove, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    Fill();
}

void CTextStylesLibDialog::Fill()
{
    m_list->clear();
    for (int i = 0; i < m_library.GetSize(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(m_library.GetAt(i).GetName()));
        item->setData(Qt::UserRole, i);
        m_list->addItem(item);
    }
}

std::vector<int> CTextStylesLibDialog::SelectedIndices() const
{
    std::vector<int> indices;
    for (const QListWidgetItem* item : m_list->selectedItems())
        indices.push_back(item->data(Qt::UserRole).toInt());
    // The selection comes in no promised order; ascending indices are what the binary search in
    // OnRemove needs, and they give accept the library's order.
    std::sort(indices.begin(), indices.end());
    return indices;
}

void CTextStylesLibDialog::SelectLibraryIndices(const std::vector<int>& indices)
{
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        const int index = item->data(Qt::UserRole).toInt();
        item->setSelected(std::find(indices.begin(), indices.end(), index) != indices.end());
    }
}

void CTextStylesLibDialog::OnRemove()
{
    const std::vector<int> selected = SelectedIndices();
    if (selected.empty())
        return;
    // The survivors are copied out and the array is rebuilt from them, with the removed styles put
    // aside for reject. m_removed grows over several presses of the button.
    std::vector<tagETextStyle> kept;
    for (int i = 0; i < m_library.GetSize(); ++i) {
        if (std::binary_search(selected.begin(), selected.end(), i))
            m_removed.push_back(m_library.GetAt(i));
        else
            kept.push_back(m_library.GetAt(i));
    }
    m_library.RemoveAll();
    for (const tagETextStyle& style : kept)
        m_library.Add(style);
    // Refilled because the indices moved: with A, B, C and B removed, C goes from 2 to 1.
    Fill();
}

void CTextStylesLibDialog::accept()
{
    m_chosen.clear();
    // Whole styles are copied out, not indices, so the choice no longer depends on the library.
    // Removals made before OK stay made.
    for (int index : SelectedIndices())
        m_chosen.push_back(m_library.GetAt(index));
    QDialog::accept();
}

void CTextStylesLibDialog::reject()
{
    // OnRemove has already changed the caller's library, so Cancel, or Escape, has to give the
    // styles back. They join at the end, which can change the library's order.
    for (const tagETextStyle& style : m_removed)
        m_library.Add(style);
    m_removed.clear();
    QDialog::reject();
}

// ---------------------------------------------------------------------------------------------------------------
// Text styles

CTextStylesDlg::CTextStylesDlg(CETextStyleMgr& source, QString sample, QWidget* parent)
    : QDialog(parent), m_source(source), m_sample(std::move(sample))
{
    setWindowTitle(QStringLiteral("Text Styles"));
    setProperty("dialogId", kDialogId);
    // The index recorded here ties an entry to the handed-in set, and it stays valid when other
    // entries are erased from m_working.
    for (int i = 0; i < source.GetSize(); ++i)
        m_working.push_back({source.GetAt(i), i});

    m_list = platform::WithControlId(new QListWidget, kList);
    m_previewLabel = platform::WithControlId(new QLabel, kPreview);
    m_previewLabel->setFixedSize(kPreviewWidth, kPreviewHeight);
    m_previewLabel->setFrameShape(QFrame::Box);
    m_new = platform::WithControlId(new QPushButton(QStringLiteral("&New Style...")), kNewStyle);
    auto* font = platform::WithControlId(new QPushButton(QStringLiteral("&Font...")), kFont);
    m_remove = platform::WithControlId(new QPushButton(QStringLiteral("&Remove")), kRemove);
    m_export = platform::WithControlId(new QPushButton(QStringLiteral("&Add to Library")), kAddToLibrary);
    auto* import = platform::WithControlId(new QPushButton(QStringLiteral("&Import from Library...")), kImport);
    for (QPushButton* button : {m_new, font, m_remove, m_export, import})
        button->setAutoDefault(false);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_new, font, m_remove, m_export, import})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("Preview:")));
    layout->addWidget(m_previewLabel);
    layout->addWidget(platform::OkCancelButtons(*this));

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { OnSelect(row); });
    connect(m_new, &QPushButton::clicked, this, [this] { OnNewStyle(); });
    connect(font, &QPushButton::clicked, this, [this] { OnFont(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_export, &QPushButton::clicked, this, [this] { OnAddToLibrary(); });
    connect(import, &QPushButton::clicked, this, [this] { OnImport(); });
}

void CTextStylesDlg::OnInitDialog()
{
    {
        // Clearing and filling can move the current row, which would reach OnSelect in the middle
        // of the refill; the refresh is done once at the end instead.
        const QSignalBlocker block(m_list);
        m_list->clear();
        for (std::size_t i = 0; i < m_working.size(); ++i) {
            auto* item = new QListWidgetItem(QString::fromStdString(m_working[i].style.GetName()));
            item->setData(Qt::UserRole, static_cast<int>(i));
            m_list->addItem(item);
        }
        if (m_current < 0 || m_current >= GetWorkingCount())
            m_current = 0;
        m_list->setCurrentRow(RowOfIndex(m_current));
    }
    m_list->setEnabled(!m_restricted);
    m_new->setEnabled(!m_restricted);
    UpdateButtons();
    DrawPreview();
}

int CTextStylesDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

int CTextStylesDlg::IndexAtRow(int row) const
{
    const QListWidgetItem* item = m_list->item(row);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

int CTextStylesDlg::RowOfIndex(int index) const
{
    for (int row = 0; row < m_list->count(); ++row)
        if (IndexAtRow(row) == index)
            return row;
    return -1;
}

void CTextStylesDlg::SelectRow(int row)
{
    {
        // Blocked here and then called directly, so OnSelect runs exactly once, even when the row
        // is already current and the list would send no signal.
        const QSignalBlocker block(m_list);
        m_list->setCurrentRow(row);
    }
    OnSelect(row);
}

void CTextStylesDlg::OnSelect(int row)
{
    const int index = IndexAtRow(row);
    // A row without an item, such as -1, leaves the current style as it was.
    if (index < 0)
        return;
    m_current = index;
    UpdateButtons();
    DrawPreview();
}

void CTextStylesDlg::UpdateButtons()
{
    // The built-in styles can be neither removed nor exported.
    const bool own = m_current >= CETextStyleMgr::kBuiltInCount;
    // Export stays open in restricted mode, since it leaves the score's styles alone.
    m_remove->setEnabled(own && !m_restricted);
    m_export->setEnabled(own);
}

void CTextStylesDlg::DrawPreview()
{
    m_preview = QPixmap(kPreviewWidth, kPreviewHeight);
    m_preview.fill(Qt::white);
    if (m_current >= 0 && m_current < GetWorkingCount()) {
        const tagETextStyle& style = m_working[static_cast<std::size_t>(m_current)].style;
        // The painter lives only in this block, so it has finished with the pixmap before the
        // label takes it.
        QPainter painter(&m_preview);
        painter.setFont(ToQFont(style.font));
        painter.setPen(ToQColor(style.colour));
        const QString text = m_sample.isEmpty() ? QString::fromStdString(style.GetName()) : m_sample;
        painter.drawText(QRect(0, 0, kPreviewWidth, kPreviewHeight), Qt::AlignLeft | Qt::AlignTop, text);
    }
    m_previewLabel->setPixmap(m_preview);
}

bool CTextStylesDlg::ChooseFont(TLogFont& font, std::uint32_t& colour)
{
    return ChooseFontAndColour(this, font, colour);
}

std::optional<QString> CTextStylesDlg::AskNewName()
{
    CTextStylesNewDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetName();
}

int CTextStylesDlg::RunLibraryDialog(CTextStylesLibDialog& dialog)
{
    return dialog.exec();
}

void CTextStylesDlg::OnFont()
{
    if (m_current < 0 || m_current >= GetWorkingCount())
        return;
    tagETextStyle& style = m_working[static_cast<std::size_t>(m_current)].style;
    // The chooser works on copies, so a cancel leaves both the font and the colour as they were.
    // An accepted change stays in the working list until accept.
    TLogFont font = style.font;
    std::uint32_t colour = style.colour;
    if (!ChooseFont(font, colour))
        return;
    style.font = font;
    style.colour = colour;
    DrawPreview();
}

void CTextStylesDlg::OnNewStyle()
{
    if (m_restricted || m_current < 0 || m_current >= GetWorkingCount())
        return;
    // A new style starts as a copy of the current one. Its font and colour are chosen once;
    // further rounds of the loop ask only for the name.
    tagETextStyle style = m_working[static_cast<std::size_t>(m_current)].style;
    if (!ChooseFont(style.font, style.colour))
        return;
    // The name dialog comes back until it is cancelled or gives a name that no style has, ignoring case.
    for (;;) {
        const std::optional<QString> answer = AskNewName();
        if (!answer)
            return;
        // Cut again here so that the limit holds whatever AskNewName returns.
        const QString name = answer->left(kMaxNameLength);
        if (name.isEmpty())
            continue;
        const bool taken = std::any_of(m_working.begin(), m_working.end(), [&](const TWorkingStyle& other) {
            return QString::fromStdString(other.style.GetName()).compare(name, Qt::CaseInsensitive) == 0;
        });
        if (taken)
            continue;
        style.SetName(name.toStdString());
        break;
    }
    SelectRow(AppendStyle(style));
}

int CTextStylesDlg::AppendStyle(const tagETextStyle& style)
{
    // Source -1: the style has no place in the handed-in set until accept adds it. It is pushed
    // first, so that the count less one is its index below.
    m_working.push_back({style, -1});
    auto* item = new QListWidgetItem(QString::fromStdString(style.GetName()));
    item->setData(Qt::UserRole, GetWorkingCount() - 1);
    const QSignalBlocker block(m_list);
    m_list->addItem(item);
    return m_list->row(item);
}

void CTextStylesDlg::OnRemove()
{
    if (m_restricted || m_current < 0 || m_current >= GetWorkingCount())
        return;
    const std::size_t removed = static_cast<std::size_t>(m_current);
    // A reference into m_working, so the messages that use it have to come before the erase.
    const tagETextStyle& style = m_working[removed].style;
    // Built-in styles fill the first working places and are never erased, so the working index and
    // the source index agree there and this test can use the working one.
    if (m_current < CETextStyleMgr::kBuiltInCount) {
        platform::MessageBox(WithName(kCannotDeleteBuiltIn, style), platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    platform::MessageBox(WithName(kTextsGoToDefault, style), platform::Buttons::Ok, platform::Icon::Warning);
    // Only a style of the handed-in set has an index by which its texts can be reset later; one
    // made or imported here just goes.
    if (m_working[removed].source >= 0)
        m_removed.push_back(m_working[removed].source);
    m_working.erase(m_working.begin() + static_cast<std::ptrdiff_t>(removed));

    // Looked up before the items are renumbered, while the removed style's row still carries
    // m_current.
    const int row = RowOfIndex(m_current);
    {
        const QSignalBlocker block(m_list);
        // takeItem hands the item over, so it is deleted here. Signals are blocked because the
        // current row can move while the items still hold old indices.
        delete m_list->takeItem(row);
        for (int r = 0; r < m_list->count(); ++r) {
            QListWidgetItem* item = m_list->item(r);
            const int index = item->data(Qt::UserRole).toInt();
            // Closes the gap left by the erase: with 4 removed, item 5 becomes 4 and item 6
            // becomes 5.
            if (index > m_current)
                item->setData(Qt::UserRole, index - 1);
        }
    }
    // The style that moved up into the row becomes current, or the last one when the removed row
    // was the last.
    SelectRow(std::min(row, m_list->count() - 1));
}

void CTextStylesDlg::OnAddToLibrary()
{
    if (m_current < CETextStyleMgr::kBuiltInCount || m_current >= GetWorkingCount())
        return;
    const tagETextStyle& style = m_working[static_cast<std::size_t>(m_current)].style;
    // The library is saved when this object goes, whatever happened.
    CETextStyleLib library;
    const int existing = library.FindByName(style.GetName());
    if (existing < 0) {
        library.Add(style);
    } else {
        platform::MessageRequest question;
        question.text = WithName(kOverwriteLibraryStyle, style);
        question.caption = platform::LoadString(kStyleExistsCaption);
        question.buttons = platform::Buttons::YesNo;
        question.icon = platform::Icon::Question;
        // Anything but Yes leaves the library's own style in place and skips the closing message.
        if (platform::CurrentUi().ShowMessage(question) != platform::Answer::Yes)
            return;
        library.SetAt(existing, style);
    }
    platform::MessageBox(WithName(kAddedToLibrary, style), platform::Buttons::Ok, platform::Icon::Information);
}

void CTextStylesDlg::OnImport()
{
    // Declared before the dialog, which works on it by reference. It is saved when it goes, after
    // a cancel too, which is why the library dialog's reject has to undo its removals.
    CETextStyleLib library;
    CTextStylesLibDialog dialog(library, this);
    if (RunLibraryDialog(dialog) != QDialog::Accepted)
        return;
    const int selectedRow = m_list->currentRow();
    for (const tagETextStyle& style : dialog.GetChosen()) {
        // Tested against the growing list, so two equal styles among the chosen ones come in once.
        const bool present = std::any_of(m_working.begin(), m_working.end(),
                                         [&](const TWorkingStyle& other) { return other.style.IsEqualStyle(style); });
        if (!present)
            AppendStyle(style);
    }
    // The selection stays where it was; the list shows the imported styles at its end.
    SelectRow(selectedRow);
}

int CTextStylesDlg::GetChosenIndex() const
{
    // After accept the set has grown, and the sum below would count the new styles twice.
    if (m_chosenAfterOk >= 0)
        return m_chosenAfterOk;
    if (m_current < 0 || m_current >= GetWorkingCount())
        return 0;
    const TWorkingStyle& current = m_working[static_cast<std::size_t>(m_current)];
    if (current.source >= 0)
        return current.source;
    // A style made or imported here follows the styles appended before it.
    int appendedBefore = 0;
    for (int i = 0; i < m_current; ++i)
        appendedBefore += m_working[static_cast<std::size_t>(i)].source < 0 ? 1 : 0;
    // With six styles handed in and two added, the second has appendedBefore 1 and gets 6 + 1 = 7.
    // Removed styles do not lower the size, as accept leaves their entries in place.
    return m_source.GetSize() + appendedBefore;
}

void CTextStylesDlg::accept()
{
    const int chosen = GetChosenIndex();
    // Edited styles go back to their own index and a removed one is left as it was, so no index
    // shifts.
    for (const TWorkingStyle& entry : m_working)
        if (entry.source >= 0)
            m_source.SetAt(entry.source, entry.style);
    // Added in working order, the order in which GetChosenIndex counts.
    for (const TWorkingStyle& entry : m_working)
        if (entry.source < 0)
            m_source.Add(entry.style);
    // Kept, as the new styles have joined the handed-in set.
    m_chosenAfterOk = chosen;
    QDialog::accept();
}
