// The page layout editor.

#include "dialogs/pagesetup/PageTemplateSettings.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/SettingsOwners.h"
#include "dialogs/pagesetup/PagePreviewWnd.h"
#include "platform/Controls.h"
#include "platform/Strings.h"

namespace {

constexpr int kMetricOption = 48;
// The two agree, as 2.54 * 3600 = 9144, so a stored length does not depend on the unit shown: 21
// cm is 75600 units.
constexpr double kUnitsPerCentimetre = 3600.0;
constexpr double kUnitsPerInch = 9144.0;
// This table and the two below are indexed by Value, so their order must follow that enum. The
// unit ids leave out 1091, which the preview takes.
constexpr int kEditIds[] = {1152, 1153, 1154, 1155, 1156, 1157};
constexpr int kUnitIds[] = {1088, 1089, 1090, 1092, 1093, 1094};
constexpr const char* kLabels[] = {"Page &Width:", "Page &Height:", "&Left:", "&Right:", "&Top:", "&Bottom:"};
constexpr int kSpinOffset = 16;

// Width larger in landscape, smaller in portrait.
void OrderByOrientation(CPageLayout& layout)
{
    // Both are worked out before either field is written. Any orientation other than kLandscape
    // counts as portrait, and a page already in order stays as it is.
    const std::int32_t small = std::min(layout.width, layout.height);
    const std::int32_t large = std::max(layout.width, layout.height);
    const bool landscape = layout.orientation == CPageLayout::kLandscape;
    layout.width = landscape ? large : small;
    layout.height = landscape ? small : large;
}

// A standard paper gives the page its size; Custom keeps the size. Then the orientation orders it.
void TakePaperSize(CPageLayout& layout)
{
    if (layout.paperType >= CPageLayout::kLetter && layout.paperType < CPageLayout::kCustom) {
        // A scratch record takes the paper's size, so only width and height are copied and the
        // layout's own name and margins stay.
        CPageLayout paper;
        paper.SetPaper(layout.paperType, CPageLayout::kPortrait);
        layout.width = paper.width;
        layout.height = paper.height;
    }
    OrderByOrientation(layout);
}

}  // namespace

// Builds the controls and connects them to the handlers, but shows no values: SetLayout fills
// them. Handlers that also run on changes made by code are held off by m_busy.
CPageTemplateSettings::CPageTemplateSettings(QWidget* parent) : QDialog(parent)
{
    setProperty("dialogId", kDialogId);
    setWindowTitle(QStringLiteral("Page Setup"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    platform::SetControlId(m_name, 1185);
    form->addRow(QStringLiteral("Name:"), m_name);
    m_paper = new QComboBox(this);
    platform::SetControlId(m_paper, 1137);
    // The index is stored as paperType by OnPaperChanged and compared with the CPageLayout
    // constants, so the order of the items must match those numbers.
    m_paper->addItems({QStringLiteral("Letter (8.5 \u00d7 11 in.)"), QStringLiteral("A4 (210 \u00d7 297 mm)"),
                       QStringLiteral("Legal (8.5 \u00d7 14 in.)"), QStringLiteral("Custom")});
    form->addRow(QStringLiteral("Type of &Page:"), m_paper);
    m_orientation = new QComboBox(this);
    platform::SetControlId(m_orientation, 1138);
    m_orientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    form->addRow(QStringLiteral("&Orientation:"), m_orientation);
    for (int v = 0; v < kValueCount; ++v) {
        auto* row = new QHBoxLayout;
        auto* edit = new QLineEdit(this);
        auto* spin = new QSpinBox(this);
        auto* unit = new QLabel(this);
        platform::SetControlId(edit, kEditIds[v]);
        // The arrows' id follows from the edit's: 1152 gives 1168 and 1157 gives 1173.
        platform::SetControlId(spin, kEditIds[v] + kSpinOffset);
        platform::SetControlId(unit, kUnitIds[v]);
        // Only its arrows show: the edit beside it shows the value.
        spin->setFixedWidth(24);
        row->addWidget(edit);
        row->addWidget(spin);
        row->addWidget(unit);
        form->addRow(QString::fromUtf8(kLabels[v]), row);
        m_edits[static_cast<std::size_t>(v)] = edit;
        m_spins[static_cast<std::size_t>(v)] = spin;
        m_units[static_cast<std::size_t>(v)] = unit;
        const auto value = static_cast<Value>(v);
        // textEdited comes only from the user's typing, not from setText, so it needs no m_busy
        // check. The spin boxes' valueChanged also comes from setValue and does.
        connect(edit, &QLineEdit::textEdited, this, [this, value] { OnValueTyped(value); });
        connect(spin, &QSpinBox::valueChanged, this, [this, value](int position) {
            if (!m_busy)
                OnSpinStep(value, position);
        });
    }
    left->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    left->addWidget(buttons);
    layout->addLayout(left);
    m_preview = new CPagePreviewWnd(this);
    platform::SetControlId(m_preview, 1091);
    layout->addWidget(m_preview, 1);
    // The preview has already clamped the dragged margins and drawn them, so they are stored as
    // they are and only the four margin controls are refreshed.
    m_preview->SetMarginsMoved([this](const TPageMargins& margins) {
        m_layout.leftMargin = margins.left;
        m_layout.topMargin = margins.top;
        m_layout.rightMargin = margins.right;
        m_layout.bottomMargin = margins.bottom;
        for (Value v : {kLeft, kRight, kTop, kBottom})
            ShowValue(v);
    });
    // An index of -1 means no selection and must not reach paperType.
    connect(m_paper, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_busy && index >= 0)
            OnPaperChanged(index);
    });
    connect(m_orientation, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_busy && index >= 0)
            OnOrientationChanged(index);
    });
}

CPageLayout CPageTemplateSettings::PrepareNewLayout(int paperType, int orientation)
{
    CPageLayout layout;
    layout.paperType = paperType;
    layout.orientation = orientation;
    // Reads both the paper and the orientation, so they are set first.
    TakePaperSize(layout);
    return layout;
}

bool CPageTemplateSettings::IsMetric() const
{
    return AppProperties().GetOptionBool(kMetricOption);
}

// Returns a reference, so ShowValue reads and OnValueTyped writes through the same mapping.
// kValueCount is no real value and would land on the bottom margin.
std::int32_t& CPageTemplateSettings::Field(Value value)
{
    switch (value) {
    case kWidth:
        return m_layout.width;
    case kHeight:
        return m_layout.height;
    case kLeft:
        return m_layout.leftMargin;
    case kRight:
        return m_layout.rightMargin;
    case kTop:
        return m_layout.topMargin;
    case kBottom:
    case kValueCount:
        break;
    }
    return m_layout.bottomMargin;
}

std::int32_t CPageTemplateSettings::Limit(Value value) const
{
    // Meant for margins: left and right are bounded by the width, top and bottom by the height.
    // OnValueTyped does not ask it for the page size.
    return value == kLeft || value == kRight ? m_layout.width : m_layout.height;
}

void CPageTemplateSettings::SetLayout(const CPageLayout& layout)
{
    m_layout = layout;
    const QString unit = QString::fromStdString(platform::LoadString(IsMetric() ? 52001 : 52000));
    for (QLabel* label : m_units)
        label->setText(unit);
    Refresh();
}

void CPageTemplateSettings::ShowValue(Value value)
{
    const bool metric = IsMetric();
    const double units = Field(value);
    // setValue would otherwise run OnSpinStep, which writes the rounded figure back. A margin of
    // 1000 units shows as 0.3 cm and would turn into 1080.
    m_busy = true;
    m_edits[static_cast<std::size_t>(value)]->setText(
        QString::asprintf("%.1f", units / (metric ? kUnitsPerCentimetre : kUnitsPerInch)));
    // Millimetres or tenths of an inch, halves up.
    m_spins[static_cast<std::size_t>(value)]->setValue(
        static_cast<int>(std::floor(units / (metric ? 360.0 : 914.4) + 0.5)));
    m_busy = false;
}

void CPageTemplateSettings::UpdatePreview()
{
    // The order here is that of TPageMargins (left, top, right, bottom), not that of Value.
    m_preview->SetPage(m_layout.width, m_layout.height,
                       {m_layout.leftMargin, m_layout.topMargin, m_layout.rightMargin, m_layout.bottomMargin}, true);
}

void CPageTemplateSettings::Refresh()
{
    const bool metric = IsMetric();
    // Setting a range can shift a spin box's value and setting an index signals a change, so the
    // handlers are held off while the controls are filled.
    m_busy = true;
    for (int v = 0; v < kValueCount; ++v) {
        const bool size = v == kWidth || v == kHeight;
        // Counted in spin steps: a page size runs from 10 to 40 cm or from 4 to 16 inches, and a
        // margin starts at 0.
        m_spins[static_cast<std::size_t>(v)]->setRange(size ? (metric ? 100 : 40) : 0, metric ? 400 : 160);
    }
    // A paper number outside the list still selects an item; the layout itself is not changed.
    m_paper->setCurrentIndex(std::clamp(m_layout.paperType, 0, 3));
    m_orientation->setCurrentIndex(m_layout.orientation == CPageLayout::kLandscape ? 1 : 0);
    m_name->setText(QString::fromStdString(m_layout.name));
    m_busy = false;
    // ShowValue clears m_busy when it ends, so it must not be called inside the guarded block
    // above. It also needs the new ranges, or setValue would be cut to the old ones.
    for (int v = 0; v < kValueCount; ++v)
        ShowValue(static_cast<Value>(v));
    const bool custom = m_layout.paperType == CPageLayout::kCustom;
    for (Value v : {kWidth, kHeight}) {
        m_edits[static_cast<std::size_t>(v)]->setEnabled(custom);
        m_spins[static_cast<std::size_t>(v)]->setEnabled(custom);
    }
    UpdatePreview();
}

void CPageTemplateSettings::OnPaperChanged(int paper)
{
    m_layout.paperType = paper;
    // Going to Custom keeps the previous paper's size as the starting point for typing.
    TakePaperSize(m_layout);
    Refresh();
}

void CPageTemplateSettings::OnOrientationChanged(int orientation)
{
    m_layout.orientation = orientation;
    // Only width and height change places; the margins keep their sides.
    OrderByOrientation(m_layout);
    Refresh();
}

void CPageTemplateSettings::OnValueTyped(Value value)
{
    bool number = false;
    const double typed = m_edits[static_cast<std::size_t>(value)]->text().toDouble(&number);
    if (!number)
        return;
    auto units = static_cast<std::int32_t>(typed * (IsMetric() ? kUnitsPerCentimetre : kUnitsPerInch));
    // On a page 77724 units wide, a left margin typed as 9 inches is 82296 units and is held at
    // 77724.
    if (value != kWidth && value != kHeight)
        units = std::clamp(units, 0, Limit(value));
    Field(value) = units;
    // Only the arrows and the picture follow. The text is not rewritten, so typing 1.25 is not
    // rounded to one decimal under the user's hands.
    m_busy = true;
    m_spins[static_cast<std::size_t>(value)]->setValue(
        static_cast<int>(std::floor(units / (IsMetric() ? 360.0 : 914.4) + 0.5)));
    m_busy = false;
    UpdatePreview();
}

void CPageTemplateSettings::OnSpinStep(Value value, int position)
{
    // The spin box keeps to its range: a step past it never arrives here.
    m_edits[static_cast<std::size_t>(value)]->setText(QString::asprintf("%.1f", position * 0.1));
    // setText does not send textEdited, so the handler is called directly. Position 85 becomes
    // "8.5", which in inches gives 77724 units.
    OnValueTyped(value);
}

void CPageTemplateSettings::accept()
{
    // The handlers have already put the sizes, margins, paper and orientation into m_layout. The
    // name is added before the dialog closes, so GetLayout is complete for the caller.
    m_layout.name = m_name->text().toStdString();
    QDialog::accept();
}
