/*
 * Shows the properties of one page of an image file in a modal dialog: a thumbnail, the parts of
 * the file's name, the colour depth, and the size and resolution in a unit the user picks.
 * `ShowPageImageInfo` loads the file, copies the page, reduces it to black and white and hands it
 * to the dialog, which must have its image, depth and path before `DoModal` fills the labels. The
 * labels are found again by control id. The unit is read from the settings on opening and written
 * back only on OK.
 */
#include "image/ImageInfoDlg.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/SettingsOwners.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "image/PreviewWnd.h"
#include "platform/Controls.h"
#include "platform/ModalResult.h"
#include "platform/Strings.h"

namespace {

constexpr unsigned kPixelsText = 24712;
constexpr unsigned kDpiText = 24713;
constexpr unsigned kInchesText = 24714;
constexpr unsigned kMmText = 24715;
constexpr unsigned kDpmmText = 24716;

QString Text(unsigned id)
{
    return QString::fromStdString(platform::LoadString(id));
}

}  // namespace

// Builds the controls with empty value labels; the texts come later, from `OnInitDialog` and
// `UpdateValues`, which look the labels up by the ids given here.
CImageInfoDlg::CImageInfoDlg(QWidget* parent) : QDialog(parent)
{
    setProperty("dialogId", static_cast<int>(kTemplateId));
    setWindowTitle(QStringLiteral("Image Info"));
    auto* layout = new QHBoxLayout(this);
    m_preview = new CPreviewWnd(this);
    m_preview->setFixedSize(150, 200);
    platform::SetControlId(m_preview, kPreviewId);
    layout->addWidget(m_preview);

    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    AddValue(form, "Name:", kTitleId);
    AddValue(form, "Folder:", kFolderId);
    AddValue(form, "Type:", kTypeId);
    AddValue(form, "Page:", kPageId);
    AddValue(form, "Bits per pixel:", kBitsId);
    right->addLayout(form);

    auto* units = new QHBoxLayout;
    m_units = new QButtonGroup(this);
    // The position in this list is the button's id in the group, the number stored in the settings
    // and the case chosen in `UpdateValues`, so the order must not change alone. The control ids
    // must also run on from `kPixelId`.
    const char* names[] = {"Pixel", "Inch", "Milimeter"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(names[i]), this);
        platform::SetControlId(button, kPixelId + i);
        m_units->addButton(button, i);
        units->addWidget(button);
    }
    right->addLayout(units);
    // `idClicked` comes from a user's click, not from `setChecked`, which is why `OnInitDialog`
    // calls `UpdateValues` itself after choosing the first unit.
    connect(m_units, &QButtonGroup::idClicked, this, [this] { UpdateValues(); });

    auto* sizes = new QFormLayout;
    auto row = [&](const char* label, int valueId, int unitId) {
        auto* line = new QHBoxLayout;
        auto* value = new QLabel(this);
        platform::SetControlId(value, valueId);
        auto* unit = new QLabel(this);
        platform::SetControlId(unit, unitId);
        line->addWidget(value);
        line->addWidget(unit);
        sizes->addRow(QString::fromLatin1(label), line);
    };
    row("Width:", kWidthId, kWidthUnitId);
    row("Height:", kHeightId, kHeightUnitId);
    row("Horizontal resolution:", kXResolutionId, kXResolutionUnitId);
    row("Vertical resolution:", kYResolutionId, kYResolutionUnitId);
    right->addLayout(sizes);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    platform::SetControlId(buttons->button(QDialogButtonBox::Ok), platform::kIdOk);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    right->addWidget(buttons);
    layout->addLayout(right);
}

QLabel* CImageInfoDlg::AddValue(QFormLayout* form, const char* label, int id)
{
    auto* value = new QLabel(this);
    platform::SetControlId(value, id);
    form->addRow(QString::fromLatin1(label), value);
    return value;
}

// Splits the path at its last separator of either kind, then the name at its last dot:
// "/scans/a.b.tif" gives the folder "/scans", the title "a.b" and the type "TIF". A separator at
// the very start does not split, so "/a.tif" has no folder and the title "/a".
void CImageInfoDlg::SetFileAndPage(const std::string& path, int page)
{
    const std::size_t slash = path.find_last_of("\\/");
    std::string name = path;
    m_folder.clear();
    if (slash != std::string::npos && slash != 0) {
        m_folder = path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    const std::size_t dot = name.rfind('.');
    // The dot is sought after the folder is cut off, so a dot in a folder name is never taken for
    // a type. A name that starts with its only dot is all title.
    if (dot == std::string::npos || dot == 0) {
        m_type.clear();
        m_title = name;
    } else {
        m_type = name.substr(dot + 1);
        // The character goes in as unsigned because `toupper` is undefined for negative values,
        // which bytes of non-ASCII names can be.
        std::transform(m_type.begin(), m_type.end(), m_type.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        m_title = name.substr(0, dot);
    }
    m_page = page;
}

void CImageInfoDlg::OnInitDialog()
{
    m_preview->ShowImage(m_image);
    auto set = [this](int id, const QString& text) {
        if (auto* label = platform::FindControl<QLabel>(this, id))
            label->setText(text);
    };
    set(kTitleId, QString::fromStdString(m_title));
    set(kFolderId, QString::fromStdString(m_folder));
    set(kTypeId, QString::fromStdString(m_type));
    set(kPageId, QString::number(m_page));
    // Without an image no unit is checked and the size labels stay empty; `accept` then finds no
    // checked button and leaves the setting alone.
    if (m_image == nullptr)
        return;
    // A stored number outside 0 to 2 has no button, and `button(unit)` would be null; 7, for
    // example, becomes 2.
    const int unit = std::clamp(AppProperties().GetSettingInt(kUnitSetting), 0, 2);
    m_units->button(unit)->setChecked(true);
    UpdateValues();
}

void CImageInfoDlg::UpdateValues()
{
    if (m_image == nullptr)
        return;
    auto set = [this](int id, const QString& text) {
        if (auto* label = platform::FindControl<QLabel>(this, id))
            label->setText(text);
    };
    const int w = ImgGetWidth(m_image);
    const int h = ImgGetHeight(m_image);
    const double xr = ImgGetXPelsPerMeter(m_image);
    const double yr = ImgGetYPelsPerMeter(m_image);
    // Dots per metre to whole dots per inch, rounded: 11811 * 0.0254 + 0.5 = 300.4994, cut to 300.
    const int xd = static_cast<int>(xr * 0.0254 + 0.5);
    const int yd = static_cast<int>(yr * 0.0254 + 0.5);
    // A resolution of zero (a file that states none) leaves the sizes that divide by it empty.
    auto ratio = [](double value, double per, const char* format, double factor) {
        return per > 0 ? QString::asprintf(format, value / per * factor) : QString();
    };
    // The inch sizes divide by the rounded dots per inch: 2480 pixels at 300 give "8.3". Pixels,
    // id 0, take the default branch.
    switch (m_units->checkedId()) {
    case 1:
        set(kWidthId, ratio(w, xd, "%.1f", 1.0));
        set(kHeightId, ratio(h, yd, "%.1f", 1.0));
        set(kXResolutionId, QString::number(xd));
        set(kYResolutionId, QString::number(yd));
        set(kWidthUnitId, Text(kInchesText));
        set(kHeightUnitId, Text(kInchesText));
        set(kXResolutionUnitId, Text(kDpiText));
        set(kYResolutionUnitId, Text(kDpiText));
        break;
    case 2: {
        // Divides by the unrounded dots per metre and rounds to whole millimetres: 2480 / 11811 *
        // 1000 + 0.5 = 210.47, shown as 210. The resolutions below are rounded in integers: (11811
        // + 500) / 1000 = 12 dots per millimetre.
        auto millimetres = [](int pixels, double perMetre) {
            return perMetre > 0 ? QString::number(static_cast<long long>(pixels / perMetre * 1000 + 0.5)) : QString();
        };
        set(kWidthId, millimetres(w, xr));
        set(kHeightId, millimetres(h, yr));
        set(kXResolutionId, QString::number((static_cast<long long>(xr) + 500) / 1000));
        set(kYResolutionId, QString::number((static_cast<long long>(yr) + 500) / 1000));
        set(kWidthUnitId, Text(kMmText));
        set(kHeightUnitId, Text(kMmText));
        set(kXResolutionUnitId, Text(kDpmmText));
        set(kYResolutionUnitId, Text(kDpmmText));
        break;
    }
    default:
        set(kWidthId, QString::number(w));
        set(kHeightId, QString::number(h));
        set(kXResolutionId, QString::number(xd));
        set(kYResolutionId, QString::number(yd));
        set(kWidthUnitId, Text(kPixelsText));
        set(kHeightUnitId, Text(kPixelsText));
        set(kXResolutionUnitId, Text(kDpiText));
        set(kYResolutionUnitId, Text(kDpiText));
        break;
    }
    set(kBitsId, QString::number(m_sourceDepth != 0 ? m_sourceDepth : ImgGetBitDepth(m_image)));
}

void CImageInfoDlg::accept()
{
    if (m_units->checkedId() >= 0)
        AppProperties().SetSettingInt(kUnitSetting, m_units->checkedId());
    done(platform::kIdOk);
}

int CImageInfoDlg::DoModal()
{
    OnInitDialog();
    return platform::RunModal(*this);
}

// Takes a page index counted from 0 and shows it counted from 1. When the file or page cannot be
// used it returns without opening a dialog or reporting anything.
void ShowPageImageInfo(const std::string& path, int pageIndex, QWidget* parent)
{
    if (path.empty() || pageIndex < 0)
        return;
    // Only a regular file: a name that a score holds never opens a pipe or a device.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return;
    std::uint16_t format = 0;
    const ImgShellPtr shell(ImgLoadFile(path, &format));
    if (!shell || pageIndex >= ImgShellGetCount(shell.get()))
        return;
    ImgBitmapPtr page(ImgNewEmpty());
    if (!page || ImgCopy(page.get(), ImgShellGetAt(shell.get(), pageIndex)) != IMG_OK)
        return;
    // Taken before the reduction below, which would leave a depth of 1 to report; `UpdateValues`
    // prefers this number when it is not 0.
    const int depth = ImgGetBitDepth(page.get());
    if (depth > 1) {
        // The thumbnail shows pages in black and white, at the automatic threshold of their grey levels.
        ImgBitmapPtr grey;
        // Points into `page` or `grey`, whichever holds the grey levels; `grey` is declared
        // outside the inner branch so that it lives until the threshold is applied.
        const ImgBitmap* source = page.get();
        if (ImgGetKind(page.get()) == IMG_KIND_RGB) {
            grey.reset(ImgNewEmpty());
            if (!grey || ImgRgbToGrey(grey.get(), page.get()) != IMG_OK)
                return;
            source = grey.get();
        } else if (ImgGetKind(page.get()) != IMG_KIND_GREY) {
            return;
        }
        ImgBitmapPtr bilevel(ImgNewEmpty());
        if (!bilevel || ImgGreyToBilevel(bilevel.get(), source, ImgAutoThreshold(source)) != IMG_OK)
            return;
        // Releases the bitmap `source` may point to, so `source` must not be used after this.
        page = std::move(bilevel);
    }
    // Declared after `page`, so the dialog is destroyed before the bitmap it shows.
    CImageInfoDlg dialog(parent);
    dialog.SetSourceDepth(depth);
    dialog.SetImage(page.get());
    dialog.SetFileAndPage(path, pageIndex + 1);
    dialog.DoModal();
}
