// The Document Page Setup dialog: page templates chosen from the library of page layouts.

#include "dialogs/pagesetup/DocumentPageSetupDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/SettingsOwners.h"
#include "dialogs/pagesetup/PageTemplateSettings.h"
#include "platform/Controls.h"
#include "platform/Strings.h"
#include "platform/Ui.h"

namespace {

// Item data of the dividing row in the layout list. It is negative so that it cannot match a
// layout type, which also serves as a row number of kShown.
constexpr int kSeparator = -1;
// This option and the next supply paper and orientation when the page templates name none.
constexpr int kPaperOption = 50;
constexpr int kOrientationOption = 51;
// Stores the position in the paper list, not the paper type.
constexpr int kPaperIndexSetting = 1536;
constexpr int kRemoveQuestion = 46026;
constexpr int kCaption = 46027;
constexpr int kSeparatorText = 46036;
constexpr unsigned kNewLayoutName = 46034;

QString Text(unsigned id)
{
    return QString::fromStdString(platform::LoadString(id));
}

// The page combos by slot (centre, front, left, right), their labels and the shown pages of each layout type.
constexpr int kPageIds[] = {2049, 2069, 2070, 2073};
// These tables share one slot order, and the slot is also the page number given to GetFixedLayout
// and SetAt.
constexpr int kPageLabelIds[] = {2068, 2067, 2071, 2072};
constexpr unsigned kPageLabelTexts[] = {46014, 46013, 46015, 46016};
// The row is the layout type and the column the slot. Type 3, facing, shows just the left and
// right combos. TakeChoices skips hidden combos, so this table also decides which slots are
// written.
constexpr bool kShown[6][4] = {
    {false, false, false, false},  // from recognition
    {true, false, false, false},   // loose leaf
    {true, true, false, false},    // loose leaf with header page
    {false, false, true, true},    // facing
    {false, true, true, true},     // facing with header page
    {false, false, false, false},  // centre on page
};
// What each page combo selects after a refill: its entry in the header, centred, left, right order of a group.
constexpr int kDefaultEntry[] = {1, 0, 2, 3};

}  // namespace

// Builds empty controls only. Initialise has to be called before the dialog is shown, once the
// templates and the part count are set.
CDialogDocumentPageSetup::CDialogDocumentPageSetup(QWidget* parent) : QDialog(parent)
{
    setProperty("dialogId", kDialogId);
    BuildControls();
}

// The change signals are connected last, after the widgets their handlers touch have been created.
void CDialogDocumentPageSetup::BuildControls()
{
    setWindowTitle(Text(kCaption));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;

    auto* layoutGroup = new QGroupBox(Text(46017), this);
    platform::SetControlId(layoutGroup, 2063);
    m_layout = new QComboBox(layoutGroup);
    platform::SetControlId(m_layout, 2038);
    (new QVBoxLayout(layoutGroup))->addWidget(m_layout);
    top->addWidget(layoutGroup);

    m_paperGroup = new QGroupBox(Text(46018), this);
    platform::SetControlId(m_paperGroup, 2064);
    m_paper = new QComboBox(m_paperGroup);
    platform::SetControlId(m_paper, 2036);
    (new QVBoxLayout(m_paperGroup))->addWidget(m_paper);
    top->addWidget(m_paperGroup);

    m_orientationGroup = new QGroupBox(QStringLiteral("Page Orientation"), this);
    platform::SetControlId(m_orientationGroup, 2074);
    m_orientation = new QComboBox(m_orientationGroup);
    platform::SetControlId(m_orientation, 2055);
    (new QVBoxLayout(m_orientationGroup))->addWidget(m_orientation);
    top->addWidget(m_orientationGroup);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    m_availableGroup = new QGroupBox(Text(46019), this);
    platform::SetControlId(m_availableGroup, 2065);
    auto* availableLayout = new QVBoxLayout(m_availableGroup);
    m_available = new QListWidget(m_availableGroup);
    platform::SetControlId(m_available, 2056);
    availableLayout->addWidget(m_available);
    auto* libraryButtons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Add"), m_availableGroup);
    m_edit = new QPushButton(QStringLiteral("Edit"), m_availableGroup);
    m_remove = new QPushButton(QStringLiteral("Remove"), m_availableGroup);
    platform::SetControlId(m_add, 2060);
    platform::SetControlId(m_edit, 2061);
    platform::SetControlId(m_remove, 2062);
    // Without this, Enter pressed on one of these buttons would trigger it; so it stays with the
    // dialog's default button.
    for (QPushButton* button : {m_add, m_edit, m_remove}) {
        button->setAutoDefault(false);
        libraryButtons->addWidget(button);
    }
    availableLayout->addLayout(libraryButtons);
    middle->addWidget(m_availableGroup);

    m_pagesGroup = new QGroupBox(Text(46020), this);
    platform::SetControlId(m_pagesGroup, 2066);
    auto* pages = new QGridLayout(m_pagesGroup);
    for (int page = 0; page < kPageCount; ++page) {
        auto* label = new QLabel(Text(kPageLabelTexts[page]), m_pagesGroup);
        auto* combo = new QComboBox(m_pagesGroup);
        platform::SetControlId(label, kPageLabelIds[page]);
        platform::SetControlId(combo, kPageIds[page]);
        label->setBuddy(combo);
        // Rows in the order front, centre, left, right.
        const int row = page == kFrontPage ? 0 : page == kCentrePage ? 1 : page;
        pages->addWidget(label, row, 0);
        pages->addWidget(combo, row, 1);
        m_pages[static_cast<std::size_t>(page)] = combo;
        m_pageLabels[static_cast<std::size_t>(page)] = label;
    }
    middle->addWidget(m_pagesGroup, 1);
    layout->addLayout(middle);

    m_allParts = new QCheckBox(QStringLiteral("Set these settings in all score-parts."), this);
    m_minimizeBox = new QCheckBox(QStringLiteral("Minimize reformatting"), this);
    platform::SetControlId(m_allParts, 1158);
    platform::SetControlId(m_minimizeBox, 1159);
    layout->addWidget(m_allParts);
    layout->addWidget(m_minimizeBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply,
                                         this);
    platform::SetControlId(buttons->button(QDialogButtonBox::Apply), 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Apply causes neither accepted nor rejected in the button box, so it needs a connection of
    // its own.
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { OnApply(); });
    layout->addWidget(buttons);

    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_layout, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OnLayoutChanged();
    });
    // Both combos decide which group of the library is listed, so they share one handler. The
    // guard spares a refill for each item added or selected by the code.
    for (QComboBox* combo : {m_paper, m_orientation})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_filling)
                OnPaperOrOrientationChanged();
        });
    // No guard is needed here: the handler only derives the state of the buttons from the current
    // row.
    connect(m_available, &QListWidget::currentRowChanged, this, [this] { UpdateEditButtons(); });
}

// The order matters: missing paper and orientation are completed before the combos select them,
// the library is loaded before it is listed, and the fixed layouts are selected last because
// FillAvailable puts default entries into the page combos.
void CDialogDocumentPageSetup::Initialise()
{
    m_allParts->setVisible(m_partCount > 1);
    m_minimizeBox->setChecked(m_minimize);
    // SetPaper takes paper and orientation together, so the half that is not being filled in is
    // handed back as it is.
    if (m_templates.GetPaperType() == CPageLayout::kNoPaper)
        m_templates.SetPaper(AppProperties().GetOptionInt(kPaperOption), m_templates.GetOrientation());
    if (m_templates.GetOrientation() == CPageLayout::kNoOrientation)
        m_templates.SetPaper(m_templates.GetPaperType(), AppProperties().GetOptionInt(kOrientationOption));
    m_library.Load();
    FillLayoutCombo();
    // Called directly, since FillLayoutCombo suppresses the change signal that would otherwise run
    // it.
    OnLayoutChanged();
    AppProperties().SetSettingInt(kPaperIndexSetting, m_paper->currentIndex());
    SelectFixedLayouts();
}

// Each item carries its layout type as data, because the rows move: loose leaf is row 0 without
// recognised layouts and row 3 behind the two extra types and the separator. Code has to go by the
// data, not by the row.
void CDialogDocumentPageSetup::FillLayoutCombo()
{
    m_filling = true;
    m_layout->clear();
    if (!m_templates.Layouts().empty()) {
        m_layout->addItem(Text(46000), CPageTemplates::kFromRecognition);
        m_layout->addItem(Text(46032), CPageTemplates::kCentreOnPage);
        m_layout->addItem(Text(kSeparatorText), kSeparator);
    }
    // The text ids follow the type numbers from 46000 upwards, so type 3 takes text 46003.
    for (int type = CPageTemplates::kLooseLeaf; type <= CPageTemplates::kFacingWithHeader; ++type)
        m_layout->addItem(Text(46000 + static_cast<unsigned>(type)), type);
    // A mode that is not listed, such as recognition without recognised layouts, falls back to the
    // first row.
    const int at = m_layout->findData(m_templates.GetMode());
    m_layout->setCurrentIndex(std::max(at, 0));
    m_filling = false;
}

// Gives loose leaf while the list has no current item.
int CDialogDocumentPageSetup::SelectedLayoutType() const
{
    return m_layout->currentData().isValid() ? m_layout->currentData().toInt() : CPageTemplates::kLooseLeaf;
}

// -1 means no selection. FillAvailable then lists nothing, and TakeChoices keeps the paper of the
// templates.
int CDialogDocumentPageSetup::SelectedPaper() const
{
    return m_paper->currentIndex() >= 0 ? m_paper->currentData().toInt() : -1;
}

int CDialogDocumentPageSetup::SelectedOrientation() const
{
    return m_orientation->currentIndex() >= 0 ? m_orientation->currentData().toInt() : -1;
}

// Pages from recognition leave both lists empty. The other types select the paper and orientation
// held by m_templates. A value that is not offered, such as custom paper with centre on page,
// leaves the list without a selection.
void CDialogDocumentPageSetup::FillPaperAndOrientation()
{
    m_filling = true;
    const int type = SelectedLayoutType();
    m_paper->clear();
    m_orientation->clear();
    if (type != CPageTemplates::kFromRecognition) {
        m_paper->addItem(Text(46007), CPageLayout::kA4);
        m_paper->addItem(Text(46008), CPageLayout::kLetter);
        m_paper->addItem(Text(46009), CPageLayout::kLegal);
        if (type != CPageTemplates::kCentreOnPage)
            m_paper->addItem(Text(46021), CPageLayout::kCustom);
        m_orientation->addItem(Text(46005), CPageLayout::kPortrait);
        m_orientation->addItem(Text(46006), CPageLayout::kLandscape);
    }
    m_paper->setCurrentIndex(m_paper->findData(m_templates.GetPaperType()));
    m_orientation->setCurrentIndex(m_orientation->findData(m_templates.GetOrientation()));
    m_filling = false;
}

void CDialogDocumentPageSetup::ApplyVisibility()
{
    // The clamp keeps the row index within the six rows of kShown.
    const int type = std::clamp(SelectedLayoutType(), 0, 5);
    for (int page = 0; page < kPageCount; ++page) {
        m_pages[static_cast<std::size_t>(page)]->setVisible(kShown[type][page]);
        m_pageLabels[static_cast<std::size_t>(page)]->setVisible(kShown[type][page]);
    }
    const bool fromRecognition = type == CPageTemplates::kFromRecognition;
    // Recognised and centred pages take no layouts from the library, so its list, the page combos
    // and Add are disabled for them. Edit and Remove follow in UpdateEditButtons, which asks
    // whether the list is enabled and therefore has to run after this.
    const bool library = !fromRecognition && type != CPageTemplates::kCentreOnPage;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_paper, m_orientation, m_paperGroup, m_orientationGroup})
        widget->setEnabled(!fromRecognition);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_available, m_availableGroup, m_pagesGroup, m_add})
        widget->setEnabled(library);
}

// Fills the list and all four page combos with the same layouts in the same order, so an entry
// number means the same layout in each. Earlier page choices are lost and the default entries take
// their place. Types without library pages leave everything empty.
void CDialogDocumentPageSetup::FillAvailable()
{
    m_available->clear();
    for (QComboBox* combo : m_pages)
        combo->clear();
    const int type = SelectedLayoutType();
    const int paper = SelectedPaper();
    const int orientation = SelectedOrientation();
    if (type == CPageTemplates::kFromRecognition || type == CPageTemplates::kCentreOnPage || paper < 0 ||
        orientation < 0)
        return;
    const unsigned groupText = paper == CPageLayout::kA4 ? 46022 : paper == CPageLayout::kLetter ? 46023
                               : paper == CPageLayout::kLegal ? 46024 : 46025;
    m_availableGroup->setTitle(Text(groupText));
    for (const CPageLayout& layout : m_library.GetLayouts()) {
        // Only layouts with exactly the selected paper and orientation belong to the group.
        if (layout.paperType != paper || layout.orientation != orientation)
            continue;
        const QString description = QString::fromStdString(layout.GetDescription());
        m_available->addItem(description);
        for (QComboBox* combo : m_pages)
            combo->addItem(description);
    }
    for (int page = 0; page < kPageCount; ++page) {
        QComboBox* combo = m_pages[static_cast<std::size_t>(page)];
        // A group too short for a default falls back to its first entry. With two layouts the
        // centre page takes entry 1, while left and right, whose defaults are 2 and 3, take entry
        // 0. On an empty combo the call changes nothing.
        combo->setCurrentIndex(kDefaultEntry[page] < combo->count() ? kDefaultEntry[page] : 0);
    }
}

void CDialogDocumentPageSetup::UpdateEditButtons()
{
    const int row = m_available->currentRow();
    // Relies on the first four rows of a standard paper group being the built-in layouts. Row 3 on
    // A4 is therefore locked and row 4 is not, while on custom paper row 0 can already be edited.
    const bool builtIn = row >= 0 && row < 4 && SelectedPaper() != CPageLayout::kCustom;
    m_remove->setEnabled(m_available->isEnabled() && row >= 0 && !builtIn);
    m_edit->setEnabled(m_remove->isEnabled());
}

// Matches by description. A fixed layout outside the listed group gives -1 and an empty selection,
// which TakeChoices skips, so that slot keeps its template until the user picks another.
void CDialogDocumentPageSetup::SelectFixedLayouts()
{
    for (int page = 0; page < kPageCount; ++page) {
        QComboBox* combo = m_pages[static_cast<std::size_t>(page)];
        combo->setCurrentIndex(combo->findText(QString::fromStdString(m_templates.GetFixedLayout(page).GetDescription())));
    }
}

void CDialogDocumentPageSetup::OnLayoutChanged()
{
    // The separator exists only behind the two types for recognised pages, so row 0 is then pages
    // from recognition.
    if (m_layout->currentData().toInt() == kSeparator) {
        m_layout->setCurrentIndex(0);
        return;  // the selection change runs this again
    }
    // The paper and orientation lists come first because FillAvailable filters by their selection.
    FillPaperAndOrientation();
    ApplyVisibility();
    FillAvailable();
    UpdateEditButtons();
}

void CDialogDocumentPageSetup::OnPaperOrOrientationChanged()
{
    AppProperties().SetSettingInt(kPaperIndexSetting, m_paper->currentIndex());
    FillAvailable();
    UpdateEditButtons();
}

// The list shows only part of the library, so its row is no library index; the entry is looked up
// by its description. The result is negative when nothing is selected.
int CDialogDocumentPageSetup::SelectedLibraryEntry() const
{
    const QListWidgetItem* item = m_available->currentItem();
    return item ? m_library.FindByDescription(item->text().toStdString()) : -1;
}

// Moves the dialog to the group the layout now belongs to: an A4 portrait layout saved as
// landscape appears in the landscape list. The guard holds back the two refills the combos would
// start, and one follows here. Clearing the current row disables Edit and Remove.
void CDialogDocumentPageSetup::ShowEdited(const CPageLayout& layout)
{
    m_filling = true;
    m_paper->setCurrentIndex(m_paper->findData(layout.paperType));
    m_orientation->setCurrentIndex(m_orientation->findData(layout.orientation));
    m_filling = false;
    FillAvailable();
    m_available->setCurrentRow(-1);
    UpdateEditButtons();
}

void CDialogDocumentPageSetup::OnAdd()
{
    // Checked before the editor opens, so that no layout is designed which could not be stored.
    if (m_library.GetCount() >= CPageLayoutLibrary::kCapacity) {
        platform::MessageBox("The library holds " + std::to_string(CPageLayoutLibrary::kCapacity) +
                                 " page layouts, as many as it can: remove one first.",
                             platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    CPageTemplateSettings editor(this);
    // Without a selection the getters give -1, which is raised to 0 before it is used as a paper
    // type or orientation.
    CPageLayout layout = CPageTemplateSettings::PrepareNewLayout(std::max(SelectedPaper(), 0),
                                                                 std::max(SelectedOrientation(), 0));
    layout.name = platform::LoadString(kNewLayoutName);
    editor.SetLayout(layout);
    // Add can refuse the layout even after OK. Then, as after Cancel, the current group is listed
    // again and the page combos return to their default entries.
    if (editor.exec() == QDialog::Accepted && m_library.Add(editor.GetLayout()))
        ShowEdited(editor.GetLayout());
    else
        FillAvailable();
}

void CDialogDocumentPageSetup::OnEdit()
{
    const int n = SelectedLibraryEntry();
    // UpdateEditButtons judges by the row alone; here the layout itself is asked before it can be
    // replaced.
    if (n < 0 || CPageLayoutLibrary::IsBuiltIn(m_library.GetLayouts()[static_cast<std::size_t>(n)]))
        return;
    CPageTemplateSettings editor(this);
    editor.SetLayout(m_library.GetLayouts()[static_cast<std::size_t>(n)]);
    // After Cancel or a refused replacement nothing is refilled, so the choices in the page combos
    // stay.
    if (editor.exec() == QDialog::Accepted && m_library.Replace(n, editor.GetLayout()))
        ShowEdited(editor.GetLayout());
}

void CDialogDocumentPageSetup::OnRemove()
{
    QListWidgetItem* item = m_available->currentItem();
    const int found = SelectedLibraryEntry();
    if (found >= 0) {
        // A copy, because RemoveAll changes the very collection this entry comes from.
        const CPageLayout layout = m_library.GetLayouts()[static_cast<std::size_t>(found)];
        // The item can be used here without a check, since a found entry implies a current item.
        // The text has to be read before FillAvailable, which clears the list and deletes its
        // items.
        const QString question = Text(kRemoveQuestion).replace(QStringLiteral("%s"), item->text());
        if (platform::MessageBox(question.toStdString(), platform::Buttons::OkCancel, platform::Icon::Question) ==
            platform::Answer::Ok)
            m_library.RemoveAll(layout);
    }
    FillAvailable();
    UpdateEditButtons();
}

// With a single part the box is hidden and stays unchecked, so the answer is false.
bool CDialogDocumentPageSetup::IsAllParts() const
{
    return m_allParts->isChecked();
}

bool CDialogDocumentPageSetup::IsMinimizeReformatting() const
{
    return m_minimizeBox->isChecked();
}

// Shared by OK and Apply. Writes the page choices, the mode and the paper into m_templates, then
// saves the library.
void CDialogDocumentPageSetup::TakeChoices()
{
    for (int page = 0; page < kPageCount; ++page) {
        QComboBox* combo = m_pages[static_cast<std::size_t>(page)];
        // isHidden reflects only what ApplyVisibility set, whereas isVisible would also be false
        // whenever the dialog itself is not on screen. For facing pages with a header page the
        // front, left and right slots are taken and the centre slot keeps its old layout.
        if (combo->isHidden() || combo->currentIndex() < 0)
            continue;
        const std::string description = combo->currentText().toStdString();
        const int n = m_library.FindByDescription(description);
        // A description the library does not find leaves the slot as it was.
        if (n >= 0)
            m_templates.SetAt(page, m_library.GetLayouts()[static_cast<std::size_t>(n)]);
    }
    m_templates.SetMode(SelectedLayoutType());
    const int paper = SelectedPaper();
    const int orientation = SelectedOrientation();
    // Pages from recognition have empty lists and give -1 for both, so the previous paper and
    // orientation are passed back.
    m_templates.SetPaper(paper >= 0 ? paper : m_templates.GetPaperType(),
                         orientation >= 0 ? orientation : m_templates.GetOrientation());
    std::string error;
    // This is the one place where the dialog calls Save. A failure is reported but does not hold
    // the dialog open, and the choices already taken into m_templates remain.
    if (!m_library.Save(&error))
        platform::MessageBox("The page layouts could not be written to \"" + CPageLayoutLibrary::UserPath() +
                                 "\": " + error,
                             platform::Buttons::Ok, platform::Icon::Warning);
}

void CDialogDocumentPageSetup::accept()
{
    TakeChoices();
    QDialog::accept();
}

// Ends the dialog like OK, but with kApply as the result of exec, so the caller can tell the two
// apart.
void CDialogDocumentPageSetup::OnApply()
{
    TakeChoices();
    done(kApply);
}
