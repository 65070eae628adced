/*
 * Runs a scanning session that ends with a list of page bitmaps for the caller. DoModal loads the
 * settings, and a prescan, if made, yields a skew angle, an advised resolution and a crop frame
 * for OnScan. With the manual source OnScan runs once per page, and m_runInProgress, m_left and
 * m_pages carry the run from call to call; the automatic source gets its pages in one ScanFeeder
 * call. Both paths succeed through Finish, after which TakePages hands over the bitmaps.
 * m_scanning marks a device call under way, and m_cancelled tells its handler to leave the rest to
 * reject.
 */
#include "dialogs/scan/ScanDlg.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "core/SettingsOwners.h"
#include "image/ImgOps.h"
#include "image/PreviewWnd.h"
#include "image/ScanFrontEnd.h"
#include "image/ScanLayer.h"
#include "image/SkewEstimate.h"
#include "image/TemporaryFile.h"
#include "platform/CheckedMessageBox.h"
#include "platform/Controls.h"
#include "platform/DialogControls.h"
#include "platform/Folders.h"
#include "platform/ModalResult.h"
#include "platform/Strings.h"
#include "platform/Ui.h"

namespace {

constexpr int kFlagsSetting = 208;
constexpr int kResolutionSetting = 209;
constexpr int kBrightnessSetting = 210;
constexpr int kSourceSetting = 213;

constexpr int kMinResolution = 150;
constexpr int kMaxResolution = 600;
constexpr int kPrescanResolution = 100;

constexpr unsigned kAdviceText = 306; // "This music should be scanned at %d dpi. ..."
constexpr unsigned kAdviceCaption = 333; // "Scanning"
constexpr unsigned kReset = 24748; // "Reset"
constexpr unsigned kIgnore = 24600; // "Ignore"
constexpr unsigned kManual = 24622; // "Manual"
constexpr unsigned kAutomatic = 24623; // "Automatic"
constexpr unsigned kFeederNotReady = 24626; // "Scanner not ready in multipage mode."
constexpr unsigned kLoadingError = 24628; // "Image loading error."
constexpr unsigned kLoadingPage = 24629; // " Loading page %u of %u ..."
constexpr unsigned kDeskewingImages = 24630; // " Deskewing image(s) ..."
constexpr unsigned kScanningPageOf = 24631; // " Scanning image (page %u of %u) ..."
constexpr unsigned kScanningImage = 24632; // " Scanning image ..."
constexpr unsigned kNotReady = 24633; // "Scanner not ready."
constexpr unsigned kDeskewingPage = 24685; // " Deskewing page image ..."
constexpr unsigned kInitialising = 64902; // "Initializing scanner ..."
constexpr unsigned kPrescanning = 64903; // " Prescanning image ..."
constexpr unsigned kScanningFeeder = 64904; // " Scanning images from automatic document feeder ..."
constexpr unsigned kSelectScannerTitle = 64931; // "Select Scanner"
constexpr unsigned kNoScanner = 64932; // "No scanner was found."

QString Text(unsigned id)
{
    return QString::fromStdString(platform::LoadString(id));
}

// The loaded text is itself the printf pattern, so it may hold at most two integer conversions, in
// the order of the arguments.
std::string Format(unsigned id, int first, int second = 0)
{
    return QString::asprintf(platform::LoadString(id).c_str(), first, second).toStdString();
}

// Takes the handle by reference and clears it, so a second call on the same variable does nothing
// and a null handle is accepted.
void Free(GearHandle& handle)
{
    if (handle)
        GearFree(handle);
    handle = nullptr;
}

// A copy of the image in a handle of its own.
GearHandle CopyOf(GearHandle source)
{
    // Returns null when the source is not valid or a step fails, and then leaves nothing
    // allocated. Otherwise the new handle belongs to the caller.
    GearHandle copy = nullptr;
    if (!GearIsValid(source) || GearLoadPage("", 1, &copy, nullptr) != 0)
        return nullptr;
    // The smart pointer owns the new bitmap until the pixels are copied. Only then does release
    // pass it to the handle, so a failed copy frees both the bitmap and the handle.
    ImgBitmapPtr image(ImgNewEmpty());
    if (!image || ImgCopy(image.get(), *source) != IMG_OK) {
        GearFree(copy);
        return nullptr;
    }
    *copy = image.release();
    return copy;
}

QCheckBox* CheckBox(QWidget* parent, const char* text, int id)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    platform::SetControlId(box, id);
    return box;
}

} // namespace

// Rules ------------------------------------------------------------------------------------------------------

int CScanDlg::TargetCount(int scanned, int wanted)
{
    // With 3 pages scanned and 2 wanted the target is 5, unless the page limit is lower. OnScan
    // takes the scanned count off again to get the pages still to do.
    return std::min(scanned + wanted, kScanMaxPages);
}

int CScanDlg::EdgeZoneHalfWidth(const GearRect& crop)
{
    const int shorter = std::min(std::abs(crop.right - crop.left), std::abs(crop.bottom - crop.top));
    // The grip reaches a quarter of the shorter side, at most 8 pixels. A side of 20 gives 5, 31
    // gives 7, and from 32 on it is 8. Below 4 the result is 0, so the frame has no grips and a
    // press starts a new one.
    return shorter / 4 * 4 > 28 ? 8 : shorter / 4;
}

// Returns the edges the point is near: 1 left, 2 top, 4 right, 8 bottom, added together at a
// corner. The crop must be normalised, because a negative width or height would spoil the zones.
// For a crop from (20, 30) to (120, 90) the half width is 8, so the point (22, 33) lies in the
// left and top zones and gives 3.
int CScanDlg::EdgeFlags(const GearRect& crop, QPoint point, const QRect& client)
{
    const int h = EdgeZoneHalfWidth(crop);
    const int width = crop.right - crop.left;
    const int height = crop.bottom - crop.top;
    // Each zone lies across its edge and runs past both ends by the half width, which is what
    // makes neighbouring zones overlap at the corners. The order of the four fixes the bit values
    // that CursorOfFlags and the drag code test.
    const QRect zones[4] = {
        QRect(crop.left - h, crop.top - h, 2 * h, height + 2 * h),
        QRect(crop.left - h, crop.top - h, width + 2 * h, 2 * h),
        QRect(crop.right - h, crop.top - h, 2 * h, height + 2 * h),
        QRect(crop.left - h, crop.bottom - h, width + 2 * h, 2 * h),
    };
    int flags = 0;
    for (int i = 0; i < 4; ++i)
        if (zones[i].intersected(client).contains(point))
            flags |= 1 << i;
    return flags;
}

Qt::CursorShape CScanDlg::CursorOfFlags(int flags)
{
    // 3 and 12 are the top left and bottom right corners, 6 and 9 the top right and bottom left.
    // Opposite edges do not occur together, since a grip is at most a quarter of the shorter side.
    // With 0 the cross shows that a press draws a new frame.
    switch (flags) {
    case 1:
    case 4:
        return Qt::SizeHorCursor;
    case 2:
    case 8:
        return Qt::SizeVerCursor;
    case 3:
    case 12:
        return Qt::SizeFDiagCursor;
    case 6:
    case 9:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::CrossCursor;
    }
}

// A frame drawn up or to the left has its edges reversed: left 80 and right 30 become 30 and 80.
GearRect CScanDlg::NormalizeCrop(const GearRect& crop)
{
    return { std::min(crop.left, crop.right), std::min(crop.top, crop.bottom), std::max(crop.left, crop.right),
        std::max(crop.top, crop.bottom) };
}

// Turns a crop in thumbnail pixels into a scan frame by measuring each edge from the centre and
// multiplying by scale / 100. A thumbnail 200 wide at scale 400 gives W = 800, and a left edge at
// 50 becomes 400 + (50 - 100) * 4 = 200.
GearScanFrame CScanDlg::FrameFromCrop(const GearRect& crop, QSize thumbnail, int scale)
{
    const int w = thumbnail.width();
    const int h = thumbnail.height();
    // Without a crop or a usable thumbnail the frame is the same one OnPrescan sets, so nothing is
    // cut off.
    if (CPreviewWnd::IsRectZero(crop) || w < 1 || h < 1 || scale < 1)
        return { 0, 0, 32767, 32767 };
    const double s = scale;
    const double W = w * s * 0.01;
    const double H = h * s * 0.01;
    // The half is rounded up, so with an odd size the outer edge can fall below zero. Width 201 at
    // scale 400 puts a left edge of 0 at 402 - 404 = -2, which the max below brings back to 0.
    const int halfW = (w + 1) / 2;
    const int halfH = (h + 1) / 2;
    return { std::max(0.0, W / 2 + (crop.left - halfW) * s / 100), std::max(0.0, H / 2 + (crop.top - halfH) * s / 100),
        std::min(W, W / 2 + (crop.right - halfW) * s / 100), std::min(H, H / 2 + (crop.bottom - halfH) * s / 100) };
}

namespace {

// A scroll bar's value after an action: a line step moves by one (so do the far ends), a page step to `pageUp` or
// `pageDown`, the thumb to its position; clamped to low..high.
int ScrollValue(int current, int action, int position, int pageUp, int pageDown, int low, int high)
{
    int value = current;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderToMaximum:
        value = current + 1;
        break;
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderToMinimum:
        value = current - 1;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        value = pageUp;
        break;
    case QAbstractSlider::SliderPageStepSub:
        value = pageDown;
        break;
    case QAbstractSlider::SliderMove:
        value = position;
        break;
    default:
        break;
    }
    // The steps above may leave the range, for example by a line step at either end; this clamp is
    // the only check.
    return std::clamp(value, low, high);
}

} // namespace

// From 310 a page step goes to 325 or 300, and from 300 to 325 or 275. The "- 1" in the backward
// step is what moves an exact multiple down instead of leaving it in place.
int CScanDlg::ScrollResolution(int current, int action, int position)
{
    // Pages step to the next or previous multiple of 25.
    return ScrollValue(
        current, action, position, (current / 25 + 1) * 25, (current - 1) / 25 * 25, kMinResolution, kMaxResolution);
}

// Page steps are relative, not to multiples: -15 goes to -5 or -25, and 95 stops at 100.
int CScanDlg::ScrollBrightness(int current, int action, int position)
{
    return ScrollValue(current, action, position, current + 10, current - 10, -100, 100);
}

// The plus in the pattern forces a sign, so 15 gives "+15 %" and -15 gives "-15 %". Zero is
// handled apart because it would come out as "+0 %".
std::string CScanDlg::BrightnessText(int brightness)
{
    return brightness == 0 ? "0" : QString::asprintf("%+d %%", brightness).toStdString();
}

// The dialog ------------------------------------------------------------------------------------------------

CScanDlg::CScanDlg(QWidget* parent)
    : QDialog(parent)
{
    setProperty("dialogId", static_cast<int>(kTemplateId));
    setWindowTitle(QStringLiteral("Scan"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_preview = new CPreviewWnd(this);
    m_preview->setMinimumSize(240, 320);
    m_preview->SetFramed(true);
    // The crop frame is drawn and dragged through this dialog's eventFilter. Mouse tracking is
    // needed for move events without a pressed button, which set the cursor over the edges.
    m_preview->installEventFilter(this);
    m_preview->setMouseTracking(true);
    platform::SetControlId(m_preview, kPreviewArea);
    left->addWidget(m_preview, 1);
    m_status = new QLabel(this);
    platform::SetControlId(m_status, kStatus);
    left->addWidget(m_status);
    // A tiny widget that serves as the window handed to the device calls.
    m_scanWindow = new QWidget(this);
    m_scanWindow->setFixedSize(1, 1);
    platform::SetControlId(m_scanWindow, kScanWindow);
    left->addWidget(m_scanWindow);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* scanner = new QGroupBox(QStringLiteral("Scanner"), this);
    auto* grid = new QGridLayout(scanner);
    m_resolutionBar = new QScrollBar(Qt::Horizontal, scanner);
    m_resolutionBar->setRange(kMinResolution, kMaxResolution);
    m_resolutionBar->setPageStep(25);
    platform::SetControlId(m_resolutionBar, kResolutionBar);
    m_resolutionText = new QLabel(scanner);
    platform::SetControlId(m_resolutionText, kResolutionText);
    grid->addWidget(new QLabel(QStringLiteral("Resolution"), scanner), 0, 0);
    grid->addWidget(m_resolutionBar, 0, 1);
    grid->addWidget(m_resolutionText, 0, 2);
    m_brightnessBar = new QScrollBar(Qt::Horizontal, scanner);
    m_brightnessBar->setRange(-100, 100);
    m_brightnessBar->setPageStep(10);
    platform::SetControlId(m_brightnessBar, kBrightnessBar);
    m_brightnessText = new QLabel(scanner);
    platform::SetControlId(m_brightnessText, kBrightnessText);
    grid->addWidget(new QLabel(QStringLiteral("Brightness"), scanner), 1, 0);
    grid->addWidget(m_brightnessBar, 1, 1);
    grid->addWidget(m_brightnessText, 1, 2);
    right->addWidget(scanner);

    auto* automatic = new QGroupBox(QStringLiteral("Automatic"), this);
    auto* autoLayout = new QVBoxLayout(automatic);
    m_autoResolutionBox = CheckBox(automatic, "&Resolution", kAutoResolution);
    m_autoFrameBox = CheckBox(automatic, "&Cropping", kAutoFrame);
    m_prescanBox = CheckBox(automatic, "&Preview", kPrescanOnOpen);
    m_deskewBox = CheckBox(automatic, "&Deskew", kDeskew);
    for (QCheckBox* box : { m_autoResolutionBox, m_autoFrameBox, m_prescanBox, m_deskewBox })
        autoLayout->addWidget(box);
    right->addWidget(automatic);

    auto* pages = new QGroupBox(QStringLiteral("Pages"), this);
    auto* pagesLayout = new QGridLayout(pages);
    m_pagesEdit = new QSpinBox(pages);
    m_pagesEdit->setRange(1, kScanMaxPages);
    platform::SetControlId(m_pagesEdit, kPages);
    m_sourceCombo = new QComboBox(pages);
    platform::SetControlId(m_sourceCombo, kSource);
    m_multipleBox = CheckBox(pages, "Multiple", kMultiple);
    pagesLayout->addWidget(m_pagesEdit, 0, 0);
    pagesLayout->addWidget(m_multipleBox, 0, 1);
    pagesLayout->addWidget(new QLabel(QStringLiteral("Source"), pages), 1, 0);
    pagesLayout->addWidget(m_sourceCombo, 1, 1);
    right->addWidget(pages);
    m_invertBox = CheckBox(this, "&Invert Image", kInvert);
    right->addWidget(m_invertBox);

    // The connections below use the positions in this list, so its order must match them. The ids
    // matter too: EnableButtons finds Cancel by its id.
    const std::pair<const char*, int> buttons[]
        = { { "&Preview", kPrescan }, { "&Scan", kScan }, { "&Default", kDefault }, { "Cancel", platform::kIdCancel } };
    for (const auto& [text, id] : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        // Without this Enter could press one of the buttons, since push buttons in a QDialog are
        // auto-default.
        button->setAutoDefault(false);
        platform::SetControlId(button, id);
        right->addWidget(button);
        m_buttons.push_back(button);
    }
    right->addStretch(1);
    layout->addLayout(right);

    connect(m_buttons[0], &QPushButton::clicked, this, [this] { OnPrescan(); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { OnScan(); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { OnDefault(); });
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { reject(); });
    // The boxes are connected to clicked, which setChecked does not send. Code that sets a box
    // itself must therefore call the handler too, as OnDefault does.
    connect(m_deskewBox, &QCheckBox::clicked, this, [this] { OnDeskew(); });
    connect(m_autoFrameBox, &QCheckBox::clicked, this, [this] { OnCropping(); });
    connect(m_autoResolutionBox, &QCheckBox::clicked, this, [this] { OnAutoResolution(); });
    connect(m_multipleBox, &QCheckBox::clicked, this, [this] { OnMultiple(); });
    connect(m_invertBox, &QCheckBox::clicked, this, [this] {
        if (m_prescanPresent) {
            m_invertDisplay = !m_invertDisplay;
            m_preview->update();
        }
    });
    // Qt sends actionTriggered after working out its own new slider position but before making it
    // the value. Setting the position here replaces Qt's step with the one from ScrollResolution,
    // and valueChanged then delivers the result.
    connect(m_resolutionBar, &QScrollBar::actionTriggered, this, [this](int action) {
        m_resolutionBar->setSliderPosition(ScrollResolution(m_resolution, action, m_resolutionBar->sliderPosition()));
    });
    connect(m_resolutionBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_resolution = std::clamp(value, kMinResolution, kMaxResolution);
        ShowResolution();
    });
    connect(m_brightnessBar, &QScrollBar::actionTriggered, this, [this](int action) {
        m_brightnessBar->setSliderPosition(ScrollBrightness(m_brightness, action, m_brightnessBar->sliderPosition()));
    });
    connect(m_brightnessBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_brightness = std::clamp(value, -100, 100);
        ShowBrightness();
    });
}

// Pages the caller has not fetched with TakePages are freed here.
CScanDlg::~CScanDlg()
{
    FreePrescans();
    FreePages();
}

// Puts the dialog into its starting state from the stored settings and drops what an earlier run
// left behind. Stored numbers are clamped, so a value out of range cannot reach the controls or
// the device.
void CScanDlg::OnInitDialog()
{
    const IPropertiesOwner& settings = AppProperties();
    const std::uint32_t flags = settings.GetSettingColor(kFlagsSetting);
    m_deskew = flags & kFlagDeskew;
    m_autoResolution = flags & kFlagAutoResolution;
    m_multiple = flags & kFlagMultiple;
    m_deskewBox->setChecked(m_deskew);
    m_prescanBox->setChecked(flags & kFlagPrescan);
    m_autoFrameBox->setChecked(flags & kFlagAutoFrame);
    m_invertBox->setChecked(flags & kFlagInvert);
    m_multipleBox->setChecked(m_multiple);
    m_autoResolutionBox->setChecked(m_autoResolution);
    // Kept apart from m_resolution so that an advised resolution can replace the one in use while
    // OnAutoResolution can still go back to this one.
    m_savedResolution = std::clamp(settings.GetSettingInt(kResolutionSetting), kMinResolution, kMaxResolution);
    m_resolution = m_savedResolution;
    m_brightness = std::clamp(settings.GetSettingInt(kBrightnessSetting), -100, 100);
    m_source = std::clamp(settings.GetSettingInt(kSourceSetting), 0, 1);
    m_skew = 0.0;
    m_pagesToScan = 1;
    FreePages();
    FreePrescans();
    m_sourceCombo->clear();
    m_sourceCombo->addItem(Text(kManual));
    m_sourceCombo->addItem(Text(kAutomatic));
    m_sourceCombo->setCurrentIndex(m_source);
    m_pagesEdit->setValue(1);
    m_brightnessBar->setValue(m_brightness);
    m_resolutionBar->setValue(m_resolution);
    ShowResolution();
    ShowBrightness();
    m_crop = {};
    // Cropping looks for the content in the prescan, so the box stays disabled until
    // AnalysePrescan enables it.
    m_autoFrameBox->setEnabled(false);
    m_pendingPrescan = true;
    // No prescan yet: no advice, and the resolution is the user's.
    m_autoResolutionBox->setEnabled(false);
    // The box has just been disabled, which this call treats as off whatever its check mark, so
    // the saved resolution is used and its bar is enabled.
    OnAutoResolution();
    m_pagesEdit->setEnabled(!m_multiple);
}

// The settings are loaded before the dialog is shown, because showEvent looks at the preview box
// to decide on the first prescan.
int CScanDlg::DoModal()
{
    OnInitDialog();
    return platform::RunModal(*this);
}

void CScanDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flag is cleared at once, so showing the dialog again does not start another prescan. The
    // zero timer lets the show event finish first, because OnPrescan stays in the device call for
    // the whole scan.
    if (m_pendingPrescan) {
        m_pendingPrescan = false;
        if (m_prescanBox->isChecked())
            QTimer::singleShot(0, this, [this] { OnPrescan(); });
    }
}

// Brings the members in line with the controls. OnPrescan and OnScan call this before they queue
// anything for the device, so a resolution set from code must be on the bar by then or the old one
// is read back.
void CScanDlg::ReadControls()
{
    m_resolution = std::clamp(m_resolutionBar->value(), kMinResolution, kMaxResolution);
    m_brightness = m_brightnessBar->value();
    m_pagesToScan = m_pagesEdit->value();
    m_source = m_sourceCombo->currentIndex();
    m_deskew = m_deskewBox->isChecked();
    m_autoResolution = m_autoResolutionBox->isChecked();
    m_multiple = m_multipleBox->isChecked();
}

void CScanDlg::ShowResolution()
{
    // With the signals blocked, setting the bar does not come back through valueChanged, whose
    // handler calls this method.
    const QSignalBlocker block(m_resolutionBar);
    m_resolutionBar->setValue(m_resolution);
    m_resolutionText->setText(QString::asprintf("%u dpi", static_cast<unsigned>(m_resolution)));
}

void CScanDlg::ShowBrightness()
{
    const QSignalBlocker block(m_brightnessBar);
    m_brightnessBar->setValue(m_brightness);
    m_brightnessText->setText(QString::fromStdString(BrightnessText(m_brightness)));
}

void CScanDlg::SetStatus(const std::string& text)
{
    m_status->setText(QString::fromStdString(text));
}

// Cancel is left alone and stays usable, as it is the way to stop a scan under way.
void CScanDlg::EnableButtons(bool enable)
{
    for (QPushButton* button : m_buttons)
        if (platform::ControlId(button) != platform::kIdCancel)
            button->setEnabled(enable);
}

// Must run before each scan call. The brightness of -100 to 100 is passed on times ten, so -15
// becomes -150, and the same resolution goes to both capabilities 5 and 6.
void CScanDlg::QueueSettings(int dpi)
{
    GearQueueScanCap(3, 0);
    GearQueueScanCap(4, m_brightness * 10);
    GearQueueScanCap(5, dpi);
    GearQueueScanCap(6, dpi);
    GearQueueScanCap(7, 8);
}

// Prescan ----------------------------------------------------------------------------------------------------

void CScanDlg::OnPrescan()
{
    // Events can arrive during the device call, so a second start is refused until the first has
    // returned.
    if (m_scanning)
        return;
    ReadControls();
    m_preview->Clear();
    // The old prescan and its angle go before the new scan; if that fails, no stale skew or crop
    // frame is used for the pages.
    FreePrescans();
    m_prescanPresent = false;
    m_skew = 0.0;
    SetStatus(platform::LoadString(kInitialising));
    QueueSettings(kPrescanResolution);
    GearSetScanFrame(0, 0, 32767, 32767);
    SetStatus(platform::LoadString(kPrescanning));
    EnableButtons(false);
    raise();
    GearHandle scanned = nullptr;
    m_scanning = true;
    const int result = GearScanPage(m_scanWindow, false, &scanned, true);
    m_scanning = false;
    // reject has asked for the stop and will close the dialog itself, so only the image is freed
    // here and the controls are left as they are.
    if (m_cancelled) {
        Free(scanned);
        return;
    }
    if (result == 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Only a grey image is reduced to two levels and inverted; other kinds go on unchanged.
        if (ImgGetKind(*scanned) == IMG_KIND_GREY) {
            ImgThresholdInPlace(*scanned, ImgAutoThreshold(*scanned));
            GearInvert(scanned);
        }
        QApplication::restoreOverrideCursor();
        SetStatus("");
        EnableButtons(true);
        AnalysePrescan(scanned);
        return;
    }
    Free(scanned);
    SetStatus("");
    platform::MessageBox(kNotReady, platform::Buttons::Ok, platform::Icon::Information);
    EnableButtons(true);
}

// Takes over the handle and keeps two versions, the prescan as scanned and a straightened copy, so
// that the deskew box can switch between them without another scan.
void CScanDlg::AnalysePrescan(GearHandle scanned)
{
    m_rawPrescan = scanned;
    // If no copy can be made, both members name the same image; FreePrescans checks for this.
    m_straightPrescan = scanned;
    if (GearHandle copy = CopyOf(scanned)) {
        int interline = 0;
        m_skew = EstimateSkewAndInterline(copy, true, &interline, kPrescanResolution);
        // An interline of 0 means no staff spacing was found. The current resolution then stands
        // in for the advice, and the automatic resolution box is disabled and unchecked.
        m_advised = interline > 0 ? AdvisePrescanResolution(interline, m_resolution) : m_resolution;
        m_autoResolutionBox->setEnabled(interline > 0);
        if (interline <= 0)
            m_autoResolutionBox->setChecked(false);
        if (m_skew != 0.0)
            GearRotate(copy, m_skew, false);
        m_straightPrescan = copy;
    }
    OnAutoResolution();
    ShowPrescan();
    // OnCropping does its detection only with this flag set, and it works on the image in the
    // preview, so ShowPrescan and this line must both come before it.
    m_prescanPresent = true;
    m_crop = {};
    m_autoFrameBox->setEnabled(true);
    OnCropping();
}

void CScanDlg::ShowPrescan()
{
    m_preview->ShowImageHandle(m_deskew ? m_straightPrescan : m_rawPrescan, true);
}

void CScanDlg::FreePrescans()
{
    // When both members hold the same handle it must be freed once only, so they are compared
    // before either is freed.
    if (m_straightPrescan != m_rawPrescan)
        Free(m_straightPrescan);
    m_straightPrescan = nullptr;
    Free(m_rawPrescan);
    m_prescanPresent = false;
}

void CScanDlg::FreePages()
{
    for (GearHandle& page : m_pages)
        Free(page);
    m_pages.clear();
}

// Moves the bitmaps out in scan order and leaves m_pages empty; the returned pointers own them
// from then on.
std::vector<ImgBitmapPtr> CScanDlg::TakePages()
{
    std::vector<ImgBitmapPtr> pages;
    for (GearHandle& page : m_pages) {
        pages.emplace_back(*page);
        *page = nullptr;
        // The handle's bitmap pointer was cleared just before, so this frees the handle alone and
        // not the bitmap the vector now owns.
        Free(page);
    }
    m_pages.clear();
    return pages;
}

// Options ----------------------------------------------------------------------------------------------------

void CScanDlg::OnDeskew()
{
    m_deskew = m_deskewBox->isChecked();
    if (m_prescanPresent) {
        ShowPrescan();
        // The frame is set again for the newly shown image; its coordinates are not turned with
        // it.
        m_preview->SetCropRect(m_crop);
    }
}

// Discards the current frame, a hand-drawn one included. The frame stays zero, which stands for
// the whole area, when the box is off, there is no prescan or no content is found.
void CScanDlg::OnCropping()
{
    m_crop = {};
    if (m_prescanPresent && m_autoFrameBox->isChecked()) {
        GearRect area;
        if (m_preview->DetectContentArea(&area))
            m_crop = area;
    }
    m_preview->SetCropRect(m_crop);
    m_preview->update();
}

void CScanDlg::SetCropRect(const GearRect& crop)
{
    m_crop = NormalizeCrop(crop);
    m_preview->SetCropRect(m_crop);
    m_preview->update();
}

// Chooses between the advised and the saved resolution. A disabled box counts as off even when
// checked, and an advice of 0 falls back to the saved value. The bar is locked while the advice is
// in use.
void CScanDlg::OnAutoResolution()
{
    m_autoResolution = m_autoResolutionBox->isChecked() && m_autoResolutionBox->isEnabled();
    m_resolution = m_autoResolution && m_advised > 0 ? m_advised : m_savedResolution;
    ShowResolution();
    m_resolutionBar->setEnabled(!m_autoResolution);
    m_resolutionText->setEnabled(!m_autoResolution);
}

void CScanDlg::OnMultiple()
{
    m_multiple = m_multipleBox->isChecked();
    m_pagesEdit->setEnabled(!m_multiple);
}

void CScanDlg::OnDefault()
{
    // Must be set before OnAutoResolution, which copies it into m_resolution once the automatic
    // box is off.
    m_savedResolution = 350;
    m_autoResolutionBox->setChecked(false);
    OnAutoResolution();
    m_brightness = -15;
    ShowBrightness();
    m_sourceCombo->setCurrentIndex(0);
    // Each box is set first and its handler called after, because the handlers read the state from
    // the box. The preview and invert boxes and the page count keep their values.
    m_deskewBox->setChecked(true);
    OnDeskew();
    m_autoFrameBox->setChecked(true);
    OnCropping();
    m_multipleBox->setChecked(true);
    OnMultiple();
}

// The crop frame ---------------------------------------------------------------------------------------------

QRect CScanDlg::ThumbnailRect() const
{
    // Starts at (0, 0) because crop coordinates are relative to the thumbnail, not to the preview
    // widget.
    return QRect(QPoint(0, 0), m_preview->GetThumbnail().size());
}

bool CScanDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Without a prescan there is nothing to crop, so the preview gets its mouse events as usual.
    if (watched != m_preview || !m_prescanPresent)
        return QDialog::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QDialog::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QRect thumbnail = ThumbnailRect();
    // Taking off the origin gives thumbnail coordinates, and the clamp below keeps a drag that
    // leaves the image on its border. The inner max is for an empty thumbnail, whose right edge is
    // -1 and would put the clamp's upper limit below its lower one.
    QPoint point = mouse->position().toPoint() - m_preview->GetOrigin();
    point.setX(std::clamp(point.x(), thumbnail.left(), std::max(thumbnail.left(), thumbnail.right())));
    point.setY(std::clamp(point.y(), thumbnail.top(), std::max(thumbnail.top(), thumbnail.bottom())));
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        // Decided once at the press and kept for the whole drag, so the same edges follow the
        // mouse even when it leaves their zones. With 0 a new frame starts as a single point.
        m_dragFlags = CPreviewWnd::IsRectZero(m_crop) ? 0 : EdgeFlags(m_crop, point, thumbnail);
        if (m_dragFlags == 0)
            m_crop = { point.x(), point.y(), point.x(), point.y() };
        m_dragging = true;
    } else if (type == QEvent::MouseMove || (type == QEvent::MouseButtonRelease && m_dragging)) {
        if (m_dragging) {
            if (m_dragFlags == 0) {
                m_crop.right = point.x();
                m_crop.bottom = point.y();
            }
            // Tested one by one, so that a corner moves both of its edges. An edge may be pulled
            // past the opposite one; the frame stays reversed until the button is released.
            if (m_dragFlags & 1)
                m_crop.left = point.x();
            if (m_dragFlags & 2)
                m_crop.top = point.y();
            if (m_dragFlags & 4)
                m_crop.right = point.x();
            if (m_dragFlags & 8)
                m_crop.bottom = point.y();
            m_preview->SetCropRect(m_crop);
            m_preview->update();
        }
        // During a drag the cursor comes from the grabbed edges and not from EdgeFlags, which
        // could not handle a reversed frame.
        const int flags = m_dragging ? m_dragFlags : EdgeFlags(m_crop, point, thumbnail);
        m_preview->setCursor(CursorOfFlags(flags));
        if (type == QEvent::MouseButtonRelease) {
            m_dragging = false;
            // Normalises the frame, so the next press finds its edges in order.
            SetCropRect(m_crop);
        }
    }
    // Mouse events handled here do not reach the preview widget.
    return true;
}

GearScanFrame CScanDlg::GetScanFrame() const
{
    if (!m_prescanPresent)
        return { 0, 0, 32767, 32767 };
    return FrameFromCrop(m_crop, m_preview->GetThumbnail().size(), m_preview->GetScale());
}

// Scanning ---------------------------------------------------------------------------------------------------

void CScanDlg::PostScan()
{
    // Lets the current OnScan return before the next one starts, so repeated retries do not nest.
    QTimer::singleShot(0, this, [this] { OnScan(); });
}

// Scans one page of a manual run, or hands over to ScanFeeder. A retry, a rescan at the advised
// resolution and the next page of the run each come back here as a new call, so what must survive
// between pages is kept in members.
void CScanDlg::OnScan()
{
    if (m_scanning)
        return;
    ReadControls();
    if (m_pagesToScan < 1 || m_pagesToScan > kScanMaxPages)
        return;
    SetStatus(platform::LoadString(kInitialising));
    QueueSettings(m_resolution);
    // The crop frame comes from the prescan of a single page, so pages from the feeder are scanned
    // without it.
    const GearScanFrame frame = m_source == 1 ? GearScanFrame { 0, 0, 32767, 32767 } : GetScanFrame();
    GearSetScanFrame(frame.left, frame.top, frame.right, frame.bottom);
    SetStatus("");
    if (m_source == 1) {
        ScanFeeder();
        return;
    }
    EnableButtons(false);
    // The source stays fixed until the run ends, so one run does not mix manual and feeder pages.
    m_sourceCombo->setEnabled(false);
    // Only the first call of a run drops old pages and takes the count from the dialog. Later
    // calls go on with what is in m_pages and m_left.
    if (!m_runInProgress) {
        m_runInProgress = true;
        FreePages();
        m_left = m_pagesToScan;
    }
    // With 4 pages wanted the first call has target 4. After one page m_left is 3, so the second
    // call gets min(1 + 3, limit) = 4 again and shows page 2 of 4. The limit also cuts m_left
    // down.
    const int scanned = static_cast<int>(m_pages.size());
    m_target = TargetCount(scanned, m_left);
    m_left = m_target - scanned;
    SetStatus(m_target < 2 ? platform::LoadString(kScanningImage) : Format(kScanningPageOf, scanned + 1, m_target));
    GearHandle page = nullptr;
    m_scanning = true;
    const int result = GearScanPage(m_scanWindow, false, &page, true);
    m_scanning = false;
    SetStatus("");
    if (m_cancelled) {
        Free(page);
        return;
    }
    // Retry keeps the run and the pages scanned so far. Any other answer drops them and closes the
    // dialog as cancelled.
    if (result != 0) {
        Free(page);
        if (platform::MessageBox(kNotReady, platform::Buttons::RetryCancel, platform::Icon::Information)
            == platform::Answer::Retry) {
            EnableButtons(true);
            PostScan();
            return;
        }
        EndRun();
        FreePages();
        done(platform::kIdCancel);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A grey page gets a threshold computed from its own content, any other kind the fixed 128. If
    // the conversion fails the page is kept, but its resolution is not checked.
    const bool bilevel
        = GearThresholdToBW(page, ImgGetKind(*page) == IMG_KIND_GREY ? ImgAutoThreshold(*page) : 128) == 0;
    QApplication::restoreOverrideCursor();
    if (bilevel) {
        int interline = 0;
        EstimateSkewAndInterline(page, true, &interline, m_resolution);
        const int advice = AdviseScanResolution(m_resolution, interline);
        // Asks only when the advice differs by more than 10 dpi: at 300, an advice of 308 passes
        // without a question and 350 does not. The counter allows two rescans in a row, so advice
        // that keeps changing cannot hold the user on one page.
        if (advice > 0 && std::abs(advice - m_resolution) > 10 && m_adviceCount < 2) {
            const std::string text = QString::asprintf(platform::LoadString(kAdviceText).c_str(), advice).toStdString();
            if (CheckedMessageBoxWithIds(kAdviceCaption, text, kReset, kIgnore) == 6) {
                // The page is scanned again at the advice: the one just scanned goes.
                ++m_adviceCount;
                Free(page);
                m_resolution = advice;
                // Automatic is switched off so that the bar is free again. ShowResolution then
                // puts the advice on the bar, where ReadControls picks it up in the next OnScan.
                // m_left has not been lowered yet, so the rescan counts as the same page.
                m_autoResolutionBox->setChecked(false);
                m_autoResolution = false;
                m_resolutionBar->setEnabled(true);
                ShowResolution();
                EnableButtons(true);
                PostScan();
                return;
            }
        }
        m_adviceCount = 0;
    }
    m_preview->Clear();
    // The prescan belonged to the page just scanned. With the flag off GetScanFrame returns the
    // full frame, so the next page is cropped only after a prescan of its own.
    m_prescanPresent = false;
    if (m_deskew) {
        SetStatus(platform::LoadString(kDeskewingPage));
        // Uses the angle measured on the latest prescan, not one taken from this page; it is 0
        // when there was no prescan.
        if (m_skew != 0.0)
            GearRotate(page, m_skew, false);
        SetStatus("");
    }
    if (m_invertBox->isChecked())
        GearInvert(page);
    // The resolution is written as a fraction over 1 in pixels per metre; 300 dpi is about 11811.
    GearSetResolution(
        page, DpiToPixelsPerMetre(m_resolution), 1, DpiToPixelsPerMetre(m_resolution), 1, GEAR_UNIT_PER_METRE);
    m_pages.push_back(page);
    // With Multiple on the count is not used up, so the run goes on until the user ends it in the
    // next page dialog.
    if (!m_multiple)
        --m_left;
    if (m_left > 0 || m_multiple) {
        const int answer = RunNextPageDialog(static_cast<int>(m_pages.size()));
        // The next page is not scanned right away: the user gets either a fresh prescan, which
        // enables the buttons itself, or the enabled buttons, and then presses Scan.
        if (answer == platform::kIdOk) {
            if (m_prescanBox->isChecked())
                OnPrescan();
            else
                EnableButtons(true);
        } else if (answer == CScanNextPage::kFinish) {
            Finish();
        } else {
            // Cancelling between pages drops the pages of this run but leaves the dialog open for
            // a new one.
            EndRun();
            FreePages();
            EnableButtons(true);
            m_sourceCombo->setEnabled(true);
        }
        return;
    }
    Finish();
}

void CScanDlg::EndRun()
{
    m_runInProgress = false;
    m_left = 0;
}

// Ends a successful session. The pages stay in m_pages for TakePages, and the settings are saved
// only here, so a cancelled dialog leaves them unchanged.
void CScanDlg::Finish()
{
    EndRun();
    m_preview->Clear();
    FreePrescans();
    SaveSettings();
    done(platform::kIdOk);
}

// Has the device write all the pages into one temporary file and then loads them one by one. Each
// way out removes the file, and a page that fails to load discards those loaded before it.
void CScanDlg::ScanFeeder()
{
    EnableButtons(false);
    SetStatus(platform::LoadString(kScanningFeeder));
    // The pages pass through a file of a name no one else has, in the user's private folder.
    const std::string folder = platform::PrivateCacheFolder("scans");
    std::string path;
    const int descriptor = folder.empty() ? -1 : CreateTemporaryBeside(folder + "/feeder.tif", &path);
    // Only the name is needed from here on, since GearScanToFile gets the path, so the descriptor
    // is closed at once.
    if (descriptor >= 0)
        ::close(descriptor);
    // Does nothing when no file was created. The error code overload keeps a failed removal from
    // throwing.
    auto removeFile = [&path] {
        if (!path.empty()) {
            std::error_code error;
            std::filesystem::remove(path, error);
        }
    };
    int count = 0;
    m_scanning = true;
    // When no file could be made, -1 sends the code down the same path as a feeder that fails.
    const int result = descriptor < 0
        ? -1
        : GearScanToFile(m_scanWindow, path, m_multiple ? kScanMaxPages : m_pagesToScan, false, true, &count);
    m_scanning = false;
    SetStatus("");
    if (m_cancelled) {
        removeFile();
        return;
    }
    if (result != 0) {
        platform::MessageBox(kFeederNotReady, platform::Buttons::Ok, platform::Icon::Information);
        removeFile();
        EnableButtons(true);
        return;
    }
    int inFile = 0;
    if (GearGetFilePageCount(path, &inFile) != 0 || inFile < 1) {
        platform::MessageBox(kLoadingError, platform::Buttons::Ok, platform::Icon::Information);
        removeFile();
        EnableButtons(true);
        FreePages();
        return;
    }
    FreePages();
    // The file and the device may report different counts; the smaller one is used, so no page is
    // asked for that either of them does not have. Page numbers start at 1.
    const int pages = std::min(inFile, count);
    for (int n = 1; n <= pages; ++n) {
        SetStatus(Format(kLoadingPage, n, pages));
        GearHandle page = nullptr;
        if (GearLoadPage(path, n, &page, nullptr) != 0) {
            platform::MessageBox(kLoadingError, platform::Buttons::Ok, platform::Icon::Information);
            removeFile();
            EnableButtons(true);
            FreePages();
            return;
        }
        m_pages.push_back(page);
    }
    removeFile();
    // Each page is measured by itself, because sheets from a feeder do not share one angle. This
    // needs both the deskew and the preview box checked.
    if (m_deskew && m_prescanBox->isChecked()) {
        SetStatus(platform::LoadString(kDeskewingImages));
        for (GearHandle page : m_pages) {
            const double skew = EstimateSkewAndInterline(page, false, nullptr, m_resolution);
            if (skew != 0.0)
                GearRotate(page, skew, false);
        }
    }
    SetStatus("");
    EnableButtons(true);
    Finish();
}

void CScanDlg::SaveSettings()
{
    IPropertiesOwner& settings = AppProperties();
    std::uint32_t flags = settings.GetSettingColor(kFlagsSetting);
    const std::pair<std::uint32_t, bool> bits[] = {
        { kFlagDeskew, m_deskewBox->isChecked() },
        { kFlagPrescan, m_prescanBox->isChecked() },
        { kFlagAutoFrame, m_autoFrameBox->isChecked() },
        { kFlagInvert, m_invertBox->isChecked() },
        { kFlagMultiple, m_multipleBox->isChecked() },
        { kFlagAutoResolution, m_autoResolutionBox->isChecked() },
    };
    // Changes these six bits in the value just read, so the other bits of the setting are kept.
    for (const auto& [bit, on] : bits)
        flags = on ? flags | bit : flags & ~bit;
    settings.SetSettingColor(kFlagsSetting, flags);
    // The resolution the user chose is kept; an advised one is not.
    settings.SetSettingInt(kResolutionSetting, m_autoResolution ? m_savedResolution : m_resolution);
    settings.SetSettingInt(kBrightnessSetting, m_brightness);
    settings.SetSettingInt(kSourceSetting, m_sourceCombo->currentIndex());
}

// Works in two stages when a device call is running. The first call sets m_cancelled and asks for
// the stop, and the timer keeps calling this method until m_scanning is false; only then are the
// images freed and the dialog closed. Freeing them earlier would take them from under the handler.
void CScanDlg::reject()
{
    if (m_scanning) {
        // The scan under way stops; its handler ends the dialog.
        m_cancelled = true;
        CancelScan();
        QTimer::singleShot(0, this, [this] { reject(); });
        return;
    }
    m_preview->Clear();
    FreePrescans();
    m_crop = {};
    FreePages();
    EndRun();
    QDialog::reject();
}

// Returns kIdOk for another page, kFinish to keep what has been scanned, and otherwise cancel.
int CScanDlg::RunNextPageDialog(int scanned)
{
    CScanNextPage dialog(scanned, this);
    return platform::RunModal(dialog);
}

// Small dialogs ----------------------------------------------------------------------------------------------

CScanNextPage::CScanNextPage(int scanned, QWidget* parent)
    : QDialog(parent)
{
    setProperty("dialogId", static_cast<int>(kTemplateId));
    setWindowTitle(QStringLiteral("Scan"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Place next page into scanner."), this));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Number of pages scanned:"), this));
    auto* count = new QLabel(QString::number(scanned), this);
    platform::SetControlId(count, kCount);
    row->addWidget(count);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    const std::pair<const char*, int> list[]
        = { { "Next Page", platform::kIdOk }, { "Finish", kFinish }, { "Cancel", platform::kIdCancel } };
    for (const auto& [text, id] : list) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        platform::SetControlId(button, id);
        // The button's id becomes the result of the dialog. It is copied under a new name because
        // a structured binding could not be captured directly before C++20.
        connect(button, &QPushButton::clicked, this, [this, code = id] { done(code); });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

// Offers what to do with the scanned pages and returns the choice as the dialog's result. With
// nextPage it has one more button and a template id of its own.
CPostScanDlg::CPostScanDlg(bool nextPage, QWidget* parent)
    : QDialog(parent)
{
    setProperty("dialogId", static_cast<int>(nextPage ? kTemplateWithNext : kTemplateId));
    setWindowTitle(QStringLiteral("Scan"));
    auto* layout = new QVBoxLayout(this);
    std::vector<std::pair<const char*, int>> list;
    if (nextPage)
        list = { { "Scan &Next Page", kNextPage }, { "&Open Pages in Image Editor", kOpenInEditor },
            { "Save As and Begin &Recognition", platform::kIdOk }, { "Cancel", platform::kIdCancel } };
    else
        list = { { "Save As and Begin Recognition", platform::kIdOk }, { "Open Pages in Image Editor", kOpenInEditor },
            { "Cancel", platform::kIdCancel } };
    for (const auto& [text, id] : list) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        platform::SetControlId(button, id);
        connect(button, &QPushButton::clicked, this, [this, code = id] { done(code); });
        layout->addWidget(button);
    }
}

CSelectScannerDlg::CSelectScannerDlg(QWidget* parent)
    : QDialog(parent)
{
    setProperty("dialogId", static_cast<int>(kTemplateId));
    setWindowTitle(Text(kSelectScannerTitle));
    auto* layout = new QVBoxLayout(this);
    auto* list = new QListWidget(this);
    platform::SetControlId(list, kList);
    const std::string chosen = ScanDeviceToOpen();
    for (const ScanDeviceInfo& device : ListScanDevices()) {
        auto* item = new QListWidgetItem(
            QString::fromStdString(device.name + "  (" + device.vendor + " " + device.model + ")"), list);
        // The device name is kept apart from the visible text, which also holds vendor and model,
        // so that accept can store the bare name.
        item->setData(Qt::UserRole, QString::fromStdString(device.name));
        if (device.name == chosen)
            list->setCurrentItem(item);
    }
    if (list->count() == 0)
        layout->addWidget(new QLabel(Text(kNoScanner), this));
    layout->addWidget(list);
    QDialogButtonBox* buttons = platform::OkCancelButtons(*this);
    // OK is disabled when no scanner was found, so an empty list cannot be confirmed.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(list->count() > 0);
    layout->addWidget(buttons);
}

void CSelectScannerDlg::accept()
{
    auto* list = platform::FindControl<QListWidget>(this, kList);
    // When no row is current the device chosen earlier stays in force.
    if (list && list->currentItem())
        SetChosenScanDevice(list->currentItem()->data(Qt::UserRole).toString().toStdString());
    QDialog::accept();
}
