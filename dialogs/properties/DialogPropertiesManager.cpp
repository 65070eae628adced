/*
 * Builds a dialog page by page from the control descriptors of a property set and moves values
 * between the controls and the set. A value passes through three stages: control, edit copy, then
 * working value and profile. LoadControls() fills the controls from the edit copies,
 * SaveControls() goes the other way, and Apply() carries the edit copies on to the working values
 * and the profile. The controls of all categories exist from the start and are found by their ids;
 * choosing a category just shows some and hides the rest.
 */
#include "dialogs/properties/DialogPropertiesManager.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "core/PropertiesOwner.h"
#include "core/PropertySet.h"
#include "dialogs/LogFontConversion.h"
#include "dialogs/PVColorDlg.h"
#include "editor/Parlivento4View.h"
#include "platform/CommandTarget.h"
#include "platform/DialogControls.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "shell/MainFrame.h"

namespace {

constexpr int kFontPixels = 12;
constexpr int kSpinWidth = 18;
constexpr QRgb kNavy = 0x000080;
constexpr unsigned kPlainId = 65535;

QColor FromColorRef(std::uint32_t ref)
{
    // Red sits in the lowest byte, the reverse of QRgb: 0xFF8040 gives red 64, green 128 and blue
    // 255.
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF), static_cast<int>((ref >> 16) & 0xFF));
}

// The title strip of the page: navy, with the selected category's caption in white.
class CTitleStrip final : public QWidget {
public:
    using QWidget::QWidget;
    void SetCaption(const QString& caption)
    {
        m_caption = caption;
        update();
    }
    const QString& Caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(Qt::black);
        // fromRgb() ignores the alpha byte, which is 0 in kNavy, so the strip is painted opaque.
        painter.setBrush(QColor::fromRgb(kNavy));
        // An outline one pixel wide reaches one pixel past the rectangle's size, so the rectangle
        // is shrunk to keep the right and bottom edges visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(Qt::white);
        painter.setFont(font());
        // drawText() takes the baseline, so adding the ascent puts the top of the text 8 pixels
        // down whatever the font's size.
        painter.drawText(QPoint(9, 8 + QFontMetrics(font()).ascent()), m_caption);
    }

private:
    QString m_caption;
};

QRect MovedRect(const TPropertyRect& rect, int dx, int dy)
{
    // The descriptor holds edges while QRect wants a size: left 10 and right 60 give a width of
    // 50. An empty or reversed rectangle still gets one pixel.
    return QRect(rect.left + dx, rect.top + dy, std::max(rect.right - rect.left, 1), std::max(rect.bottom - rect.top, 1));
}

// The edit-box descriptor of an item that carries a spin, or null.
const TPropertyControl* SpinOf(const CPropertyItem& item)
{
    // The edit box must carry the item's own id, since that is the field that SaveControls()
    // checks against the spin's range.
    for (const TPropertyControl& control : item.GetControls())
        if (control.kind == kControlEditBox && control.spin && control.controlId == item.GetId())
            return &control;
    return nullptr;
}

// The edit copy as an int of the kinds that exchange one (bool, int, dword); null for the others.
std::int32_t* IntEdit(CPropertyItem& item)
{
    switch (item.GetTypeCode()) {
    case CPropertyItem::kTypeBool:
        // The pointer leads into the item itself, so LoadControls() reads the edit copy through it
        // and SaveControls() changes it in place.
        return const_cast<std::int32_t*>(&static_cast<CPropertyItem_bool&>(item).GetEdit());
    case CPropertyItem::kTypeInt:
    case CPropertyItem::kTypeDword:
        return const_cast<std::int32_t*>(&static_cast<CPropertyItem_int&>(item).GetEdit());
    default:
        return nullptr;
    }
}

}  // namespace

CDialogPropertiesManager::CDialogPropertiesManager(CPropertySet& set, platform::CommandTarget* commandWindow,
                                                   QWidget* parent)
    : QDialog(parent), m_set(set), m_commandWindow(commandWindow), m_behavior(this)
{
    setProperty("dialogId", kDialogId);
    setWindowTitle(QString::fromStdString(set.GetTitle()));
    m_font = QFont(QStringLiteral("Liberation Sans"));
    m_font.setPixelSize(kFontPixels);
    setFont(m_font);

    auto place = [this](QWidget* widget, int x, int y, int w, int h) {
        // Positions are in dialog units, which are scaled by m_font, so the font has to be set
        // before the first call.
        widget->setGeometry(platform::DialogUnitsToPixels(m_font, QRect(x, y, w, h)));
    };
    m_categories = platform::WithControlId(new QListWidget(this), kCategoryList);
    place(m_categories, 7, 7, 59, 287);
    auto* title = new CTitleStrip(this);
    platform::SetControlId(title, kTitleStrip);
    m_title = title;
    place(title, 75, 7, 332, 20);
    struct ButtonPlace {
        int id;
        const char* text;
        int x, w;
    };
    for (const ButtonPlace& b : {ButtonPlace{1, "OK", 250, 50}, ButtonPlace{2, "Cancel", 357, 50},
                                 ButtonPlace{kApplyButton, "Apply", 304, 50},
                                 ButtonPlace{kRestoreButton, "Restore default", 75, 76}}) {
        auto* button = platform::WithControlId(new QPushButton(QString::fromLatin1(b.text), this), b.id);
        // Enter in a field presses OK, as no other button here is an automatic default.
        button->setAutoDefault(b.id == 1);
        place(button, b.x, 280, b.w, 14);
        // The id is copied into the handler because `b` is gone by the time the button is clicked.
        connect(button, &QPushButton::clicked, this, [this, id = b.id] {
            switch (id) {
            case 1: accept(); break;
            case 2: reject(); break;
            case kApplyButton: Apply(); break;
            default: RestoreDefaults(); break;
            }
        });
    }

    // The page's origin: right of the category list and below the title strip.
    CreateWindows(m_categories->width() + 23, title->height() + 15);

    // The dialog starts at its basic size and grows to hold the controls of every category, not
    // just the visible one, so it keeps its size when the category changes. A control whose right
    // edge is at 900 asks for a width of 912.
    QSize size = platform::DialogUnitsToPixels(m_font, QSize(415, 301));
    for (const TWindow& window : m_windows)
        size = size.expandedTo(QSize(window.widget->geometry().right() + 12, window.widget->geometry().bottom() + 12));
    setFixedSize(size);

    // ShowCategory() compares a list row with a category's index, so the rows added here must come
    // in index order, starting at 0 and without gaps.
    for (const auto& [index, category] : set.GetCategories())
        m_categories->addItem(QString::fromStdString(platform::LoadString(static_cast<unsigned>(category->GetCaptionId()))));
    connect(m_categories, &QListWidget::currentRowChanged, this, [this](int row) {
        ShowCategory(row);
        update();
    });
    m_categories->setCurrentRow(0);
    // The direct call shows the first page even when selecting the row signals no change.
    ShowCategory(0);
    // This comes last because it looks the controls up by id and so needs them all to exist.
    LoadControls();
}

CDialogPropertiesManager::~CDialogPropertiesManager() = default;

void CDialogPropertiesManager::AddWindow(QWidget* widget, int category)
{
    widget->setFont(m_font);
    // Each control starts hidden, and ShowCategory() alone decides what is seen. The list does not
    // own the widgets; they are children of the dialog.
    widget->hide();
    m_windows.push_back({widget, category});
}

void CDialogPropertiesManager::CreateWindows(int originX, int originY)
{
    for (const auto& [index, category] : m_set.GetCategories()) {
        for (const auto& [groupIndex, group] : category->GetGroups()) {
            const TPropertyRect& rect = group->GetRect();
            // The box is a child of the dialog, as are the controls inside it. It is created
            // before them because later siblings are stacked on top; the other way round it would
            // cover them.
            auto* box = new QGroupBox(
                QString::fromStdString(platform::LoadString(static_cast<unsigned>(group->GetCaptionId()))), this);
            platform::SetControlId(box, kPlainId);
            box->setGeometry(MovedRect(rect, originX, originY));
            AddWindow(box, category->GetIndex());
            for (const auto& [id, item] : group->GetItems())
                CreateItemWindows(*item, originX + rect.left + 9, originY + rect.top + 20);
        }
    }
}

void CDialogPropertiesManager::CreateItemWindows(CPropertyItem& item, int left, int top)
{
    // Shared by all the radio buttons of this one item and created at the first of them, so items
    // without radio buttons get no group.
    QButtonGroup* radios = nullptr;
    for (const TPropertyControl& control : item.GetControls()) {
        const QRect at = MovedRect(control.rect, left, top);
        const QString caption = control.captions.empty() ? QString() : QString::fromStdString(control.captions.front());
        const int id = control.controlId;
        QWidget* widget = nullptr;
        switch (control.kind) {
        case kControlStaticText: {
            auto* label = new QLabel(caption, this);
            // Text wraps when the label is taller than two lines of the font, that is from 25
            // pixels on.
            label->setWordWrap(at.height() > 2 * kFontPixels);
            // This bit in the id marks a label as a swatch; PaintSwatches() finds its labels by
            // the same bit.
            if (id & kSwatchIdOffset)
                label->setAutoFillBackground(true);
            widget = label;
            break;
        }
        case kControlPushButton:
        case kControlCheckBox:
        case kControlRadioButton: {
            QAbstractButton* button = nullptr;
            if (control.kind == kControlPushButton) {
                auto* push = new QPushButton(caption, this);
                push->setAutoDefault(false);
                button = push;
            } else if (control.kind == kControlCheckBox) {
                button = new QCheckBox(caption, this);
            } else {
                button = new QRadioButton(caption, this);
                if (!radios) {
                    radios = new QButtonGroup(this);
                    // Filed under the item's id, as LoadControls() and SaveControls() go through
                    // the items and look the group up from there.
                    m_radioGroups[item.GetId()] = radios;
                }
                // The button's id within the group is the value it stands for, so checkedId()
                // gives the item's new value without a table.
                radios->addButton(button, control.radioValue);
            }
            // The autosave rule buttons, 112 to 115, enable and disable other fields on a click,
            // which is the helper's work; other buttons go to OnButton().
            const bool rule = id >= CDPMExceptionalBehavior::kFirstRule &&
                              id < CDPMExceptionalBehavior::kFirstRule + CDPMExceptionalBehavior::kRuleCount;
            connect(button, &QAbstractButton::clicked, this, [this, id, rule] {
                if (rule)
                    m_behavior.OnChange();
                else
                    OnButton(id);
            });
            widget = button;
            break;
        }
        case kControlEditBox: {
            if (control.spin) {
                // The spin takes the id after the edit box's, so that id must stay free in the
                // descriptors.
                const platform::TEditWithSpin pair = platform::EditWithSpin(id, id + 1, control.spinLow, control.spinHigh);
                pair.edit->setParent(this);
                pair.spin->setParent(this);
                // The spin is cut from the right end of the field: for a field 60 wide at x 0, the
                // edit box keeps 0 to 41 and the spin covers 42 to 59.
                pair.edit->setGeometry(at.adjusted(0, 0, -kSpinWidth, 0));
                pair.spin->setGeometry(at.right() - kSpinWidth + 1, at.top(), kSpinWidth, at.height());
                // The spin is registered here because the end of the loop handles one widget for
                // each descriptor, and that is the edit box.
                AddWindow(pair.spin, control.categoryIndex);
                widget = pair.edit;
            } else {
                widget = new QLineEdit(this);
            }
            break;
        }
        case kControlComboBox: {
            auto* combo = new QComboBox(this);
            for (const std::string& entry : control.captions)
                combo->addItem(QString::fromStdString(entry));
            if (control.sorted)
                combo->model()->sort(0);
            // No entry is chosen until the item's value chooses one (a text that the list lacks chooses none).
            combo->setCurrentIndex(-1);
            // The descriptor's height is taken as that of the open list, at 20 pixels an entry: a
            // height of 200 shows 10 entries, and a small one still shows 4.
            combo->setMaxVisibleItems(std::max(4, (control.rect.bottom - control.rect.top) / 20));
            connect(combo, &QComboBox::currentIndexChanged, this, [this, id] {
                // While LoadControls() sets the combo box itself, a reaction would convert a
                // length that already belongs to the loaded unit.
                if (!m_loading && id == CDPMExceptionalBehavior::kUnitsCombo)
                    m_behavior.OnChange();
            });
            widget = combo;
            break;
        }
        default:
            break;
        }
        if (!widget)
            continue;
        platform::SetControlId(widget, id);
        // The closed combo box takes its natural height, since the descriptor's height belongs to
        // the open list. An edit box with a spin was placed above and must not be stretched back
        // over the spin.
        if (control.kind == kControlComboBox)
            widget->setGeometry(at.left(), at.top(), at.width(), std::max(widget->sizeHint().height(), 20));
        else if (control.kind != kControlEditBox || !control.spin)
            widget->setGeometry(at);
        AddWindow(widget, control.categoryIndex);
    }
}

void CDialogPropertiesManager::ShowCategory(int index)
{
    // Group boxes are in this list too, so a page changes as a whole.
    for (const TWindow& window : m_windows)
        window.widget->setVisible(window.category == index);
    // For a row without an entry, such as -1, the strip keeps its last caption.
    if (QListWidgetItem* entry = m_categories->item(index))
        static_cast<CTitleStrip*>(m_title)->SetCaption(entry->text());
}

int CDialogPropertiesManager::CurrentCategory() const
{
    return m_categories->currentRow();
}

QString CDialogPropertiesManager::TitleText() const
{
    return static_cast<const CTitleStrip*>(m_title)->Caption();
}

void CDialogPropertiesManager::LoadControls()
{
    // Holds back the units handler until every control has its value.
    m_loading = true;
    for (const auto& [id, itemPointer] : m_set.GetItems()) {
        CPropertyItem& item = *itemPointer;
        std::int32_t* number = IntEdit(item);
        switch (item.GetBoundControlKind()) {
        case kControlCheckBox:
            if (auto* box = platform::FindControl<QCheckBox>(this, id); box && number)
                box->setChecked(*number != 0);
            break;
        case kControlRadioButton:
            if (const auto group = m_radioGroups.find(id); group != m_radioGroups.end() && number) {
                // An exclusive group does not let its checked button be unchecked. Lifting the
                // rule for a moment allows a value that matches no button to leave all of them
                // unchecked.
                group->second->setExclusive(false);
                for (QAbstractButton* radio : group->second->buttons())
                    radio->setChecked(group->second->id(radio) == *number);
                group->second->setExclusive(true);
            }
            break;
        case kControlEditBox: {
            auto* edit = platform::FindControl<QLineEdit>(this, id);
            if (!edit)
                break;
            // Fifteen significant digits keep a typed decimal as it was: 0.1 shows as 0.1 and not
            // as a long binary remainder.
            if (item.GetTypeCode() == CPropertyItem::kTypeDouble)
                edit->setText(QString::number(static_cast<CPropertyItem_double&>(item).GetEdit(), 'g', 15));
            else if (item.GetTypeCode() == CPropertyItem::kTypeString)
                edit->setText(QString::fromStdString(static_cast<CPropertyItem_string&>(item).GetEdit()));
            else if (number)
                edit->setText(QString::number(*number));
            break;
        }
        case kControlComboBox: {
            auto* combo = platform::FindControl<QComboBox>(this, id);
            if (!combo)
                break;
            if (item.GetTypeCode() == CPropertyItem::kTypeString) {
                const int found =
                    combo->findText(QString::fromStdString(static_cast<CPropertyItem_string&>(item).GetEdit()),
                                    Qt::MatchExactly | Qt::MatchCaseSensitive);
                if (found >= 0)
                    combo->setCurrentIndex(found);
            } else if (number) {
                // A number outside the list selects nothing, and SaveControls() then leaves it
                // alone: 7 in a list of three entries is still 7 after OK.
                combo->setCurrentIndex(*number >= 0 && *number < combo->count() ? *number : -1);
            }
            break;
        }
        default:
            break;
        }
    }
    m_loading = false;
    PaintSwatches();
    // Forced, so the fields are enabled by the loaded rule without converting the loaded length.
    // Remember() then makes the loaded state the base for the user's first change.
    m_behavior.Update(true);
    m_behavior.Remember();
}

bool CDialogPropertiesManager::SaveControls()
{
    // Every field is checked before any edit copy changes, so a refused field commits nothing.
    for (const auto& [id, item] : m_set.GetItems()) {
        // Only typed text can be invalid; the other kinds offer fixed choices.
        if (item->GetBoundControlKind() != kControlEditBox)
            continue;
        auto* edit = platform::FindControl<QLineEdit>(this, id);
        if (!edit || item->GetTypeCode() == CPropertyItem::kTypeString)
            continue;
        bool ok = false;
        std::string problem;
        if (item->GetTypeCode() == CPropertyItem::kTypeDouble) {
            edit->text().trimmed().toDouble(&ok);
            if (!ok)
                problem = "Please enter a number.";
        } else {
            const int value = edit->text().trimmed().toInt(&ok);
            // Text can be typed past the spin's limits, so the range is checked here as well: with
            // limits 1 and 100, 150 is refused. Without a spin, any integer that fits an int
            // passes.
            const TPropertyControl* spin = SpinOf(*item);
            if (!ok)
                problem = "Please enter an integer.";
            else if (spin && (value < spin->spinLow || value > spin->spinHigh))
                problem = "Please enter an integer between " + std::to_string(spin->spinLow) + " and " +
                          std::to_string(spin->spinHigh) + ".";
        }
        if (problem.empty())
            continue;
        // The bad field may be on a hidden page. Selecting its category shows it before the
        // message appears, so that the focus set afterwards lands on a visible field.
        for (const TPropertyControl& control : item->GetControls())
            if (control.controlId == id && control.categoryIndex >= 0) {
                m_categories->setCurrentRow(control.categoryIndex);
                break;
            }
        platform::MessageBox(problem, platform::Buttons::Ok, platform::Icon::Warning);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    // The second pass starts once every field has passed, which is why the conversions below are
    // not checked again.
    for (const auto& [id, itemPointer] : m_set.GetItems()) {
        CPropertyItem& item = *itemPointer;
        std::int32_t* number = IntEdit(item);
        switch (item.GetBoundControlKind()) {
        case kControlCheckBox:
            if (const auto* box = platform::FindControl<QCheckBox>(this, id); box && number)
                *number = box->isChecked() ? 1 : 0;
            break;
        case kControlRadioButton:
            // With no button checked, checkedId() is -1 and the old value stays.
            if (const auto group = m_radioGroups.find(id);
                group != m_radioGroups.end() && number && group->second->checkedId() >= 0)
                *number = group->second->checkedId();
            break;
        case kControlEditBox:
            if (const auto* edit = platform::FindControl<QLineEdit>(this, id)) {
                if (item.GetTypeCode() == CPropertyItem::kTypeDouble)
                    static_cast<CPropertyItem_double&>(item).SetEdit(edit->text().trimmed().toDouble());
                else if (item.GetTypeCode() == CPropertyItem::kTypeString)
                    static_cast<CPropertyItem_string&>(item).SetEdit(edit->text().toStdString());
                else if (number)
                    *number = edit->text().trimmed().toInt();
            }
            break;
        case kControlComboBox:
            if (const auto* combo = platform::FindControl<QComboBox>(this, id)) {
                if (item.GetTypeCode() == CPropertyItem::kTypeString) {
                    if (combo->currentIndex() >= 0)
                        static_cast<CPropertyItem_string&>(item).SetEdit(combo->currentText().toStdString());
                } else if (number && combo->currentIndex() >= 0) {
                    // A combo box without a choice leaves the value as it was.
                    *number = combo->currentIndex();
                }
            }
            break;
        default:
            break;
        }
    }
    return true;
}

void CDialogPropertiesManager::PaintSwatches()
{
    for (const auto& [id, item] : m_set.GetItems()) {
        for (const TPropertyControl& control : item->GetControls()) {
            if (!(control.controlId & kSwatchIdOffset))
                continue;
            auto* label = platform::FindControl<QLabel>(this, control.controlId);
            if (!label)
                continue;
            // A fixed colour from the descriptor comes first, whatever the item's type. Otherwise
            // the item's edit copy decides, so a colour just picked is visible before it is
            // applied.
            if (control.colorFlag == 1) {
                const QString colour = FromColorRef(control.color).name();
                label->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %1;").arg(colour));
            } else if (item->GetTypeCode() == CPropertyItem::kTypeDword) {
                const auto word = static_cast<std::uint32_t>(static_cast<CPropertyItem_dword&>(*item).GetEdit());
                label->setStyleSheet(
                    QStringLiteral("background-color: %1; border: 1px solid black;").arg(FromColorRef(word).name()));
            } else if (item->GetTypeCode() == CPropertyItem::kTypeFont) {
                label->setText(QString::fromStdString(static_cast<CPropertyItem_font&>(*item).GetEdit().faceName));
            }
        }
    }
}

void CDialogPropertiesManager::OnButton(int id)
{
    // The lookup works when the button carries its item's own id; clicks on other buttons end
    // here.
    CPropertyItem* item = m_set.FindItem(id);
    if (!item)
        return;
    // A check box needs nothing at the click, as SaveControls() reads its state later.
    if (item->GetBoundControlKind() == kControlPushButton) {
        switch (item->GetTypeCode()) {
        case CPropertyItem::kTypeFont: {
            auto& font = static_cast<CPropertyItem_font&>(*item);
            bool chosen = false;
            const QFont picked = QFontDialog::getFont(&chosen, ToQFont(font.GetEdit()), this);
            // Cancelling the font dialog leaves the edit copy untouched. A chosen font goes to the
            // edit copy only and waits for Apply() like any other change.
            if (chosen)
                font.SetEdit(FromQFont(picked, font.GetEdit()));
            break;
        }
        case CPropertyItem::kTypeDword: {
            auto& colour = static_cast<CPropertyItem_dword&>(*item);
            CPVColorDlg dialog(static_cast<std::uint32_t>(colour.GetEdit()), this);
            if (dialog.DoModal() == QDialog::Accepted)
                colour.SetEdit(static_cast<std::int32_t>(dialog.GetColor()));
            break;
        }
        case CPropertyItem::kTypeCommand:
            // Commands run at once, so Cancel in this dialog does not undo them.
            SendCommand(static_cast<CPropertyItem_command&>(*item).GetCommandId());
            break;
        default:
            break;
        }
    }
    PaintSwatches();
    update();
}

void CDialogPropertiesManager::SendCommand(unsigned command)
{
    // The given window has the first say; a command that it does not handle goes on to the main
    // window.
    if (m_commandWindow && m_commandWindow->OnCommand(command))
        return;
    if (CMainFrame* frame = GetMainFrame())
        frame->ExecuteCommand(command);
}

bool CDialogPropertiesManager::Apply()
{
    PaintSwatches();
    if (!SaveControls())
        return false;
    // The order matters: SaveControls() has filled the edit copies, this call passes them to the
    // working values, and the profile is written next. The handler runs after both, so what it
    // refreshes already sees the new settings.
    m_set.ExchangeAll(true);
    m_set.SaveAllToProfile();
    if (m_onApplied)
        m_onApplied();
    if (CMainFrame* frame = GetMainFrame())
        frame->update();
    return true;
}

void CDialogPropertiesManager::RestoreDefaults()
{
    // Only the edit copies are reset, and the controls must be reloaded to show it; otherwise the
    // next SaveControls() would write the old entries back. Cancel still discards the defaults.
    m_set.RevertAllEdits();
    LoadControls();
    update();
}

void CDialogPropertiesManager::accept()
{
    // After a refused field the dialog stays open, with the focus on that field.
    if (Apply())
        QDialog::accept();
}

int ShowOptionsDialog(IPropertiesOwner& owner, platform::CommandTarget* commandWindow)
{
    CPropertySet* set = owner.GetOptionSet();
    if (!set)
        return 2;
    // The edit copies are filled before the dialog is constructed, because the constructor already
    // loads the controls from them. This also drops edits left over from an earlier cancelled run.
    set->ExchangeAll(false);
    CDialogPropertiesManager dialog(*set, commandWindow);
    dialog.SetAppliedHandler([] {
        // The view is looked up at each commit, and there may be none.
        if (CParlivento4View* view = CParlivento4View::GetActiveScoreView())
            view->OnPreferencesApplied();
    });
    // The answer tells how the dialog was closed, not whether anything was committed: Apply
    // followed by Cancel gives 2, and the applied settings stay.
    return dialog.exec() == QDialog::Accepted ? 1 : 2;
}
