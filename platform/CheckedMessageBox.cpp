/*
 * Builds requests for a message box with an optional check box and up to three buttons, and shows
 * them. The free builder functions turn texts or string ids into a request, which either goes
 * through Ask to the current user interface or is shown by the dialog class itself. In the dialog,
 * Arm stores the request, DoModal lays the box out and runs it, and OnButton records the check
 * mark and ends it with a result code. The low part of the request's type picks the button set,
 * which decides the number of buttons, their standard texts and the codes they return.
 */
#include "platform/CheckedMessageBox.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "platform/Controls.h"
#include "platform/Strings.h"

namespace {

// The standard button texts of each set (string ids; 0 where the set has no such button).
constexpr unsigned kStandardTexts[6][3] = {
    {24604, 0, 0},          // OK
    {24604, 24603, 0},      // OK, Cancel
    {24598, 24599, 24600},  // Abort, Retry, Ignore
    {24601, 24602, 24603},  // Yes, No, Cancel
    {24601, 24602, 0},      // Yes, No
    {24599, 24603, 0},      // Retry, Cancel
};

// The size of the box's buttons before they grow for their texts, in dialog units.
constexpr QSize kButtonUnits(50, 14);
constexpr int kMargin = 11;      // around the box's contents
constexpr int kGap = 10;         // between the icon and the text, and between the rows of the box
constexpr int kButtonGap = 7;    // between buttons
// Added once to the width of the text, so it is the total for both sides, not the padding of each.
constexpr int kButtonPadding = 16;  // around a button's text
constexpr int kEdge = 2;         // the width of a sunken edge

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The lines of a message, split at each "\n" and at each "\r".
QStringList Lines(std::string_view text)
{
    // Each break character ends a line by itself, so "a\r\nb" gives three lines, the middle one
    // empty. CountLines counts the same way.
    QStringList lines;
    QString line;
    for (QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {
        if (c == u'\n' || c == u'\r') {
            lines.append(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Appended even when empty: an empty text is one line, and a text that ends in a break has an
    // empty last line.
    lines.append(line);
    return lines;
}

int WidestLine(const QFontMetrics& metrics, const QStringList& lines)
{
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The counts must agree with the non-zero entries in the rows of kStandardTexts; set 0 falls to
// the default of one button.
int VisibleButtonCount(int set)
{
    switch (set) {
    case 2:
    case 3:
        return 3;
    case 1:
    case 4:
    case 5:
        return 2;
    default:
        return 1;
    }
}

QStyle::StandardPixmap StandardIcon(platform::Icon icon)
{
    switch (icon) {
    case platform::Icon::Error:
        return QStyle::SP_MessageBoxCritical;
    case platform::Icon::Question:
        return QStyle::SP_MessageBoxQuestion;
    case platform::Icon::Information:
        return QStyle::SP_MessageBoxInformation;
    default:
        return QStyle::SP_MessageBoxWarning;
    }
}

// Custom buttons decide the set: three texts Yes-No-Cancel, two Yes-No, one OK.
unsigned SetOfCustomButtons(const std::array<std::string, 3>& texts)
{
    // The second text is tested first, so a third text without a second one is ignored and the box
    // gets a single button.
    if (texts[1].empty())
        return 0;
    return texts[2].empty() ? 4 : 3;
}

}  // namespace

// Creates the controls once, as children that Qt deletes with the dialog. Their texts, sizes and
// visibility for a particular request come later, from InitDialog.
CCheckedMessageBox::CCheckedMessageBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("[Message Box Title]"));
    m_icon = new QLabel(this);
    platform::SetControlId(m_icon, kIcon);
    m_message = new QLabel(this);
    // Plain text keeps Qt from reading a message that contains markup as rich text, which would no
    // longer match the measured lines.
    m_message->setTextFormat(Qt::PlainText);
    platform::SetControlId(m_message, kText);
    m_checkBox = new QCheckBox(this);
    platform::SetControlId(m_checkBox, kCheckBox);
    const int ids[3] = {kButton1, kButton2, kButton3};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QPushButton(this);
        platform::SetControlId(m_buttons[i], ids[i]);
        // The index is captured by value and passed on as 1 to 3, the numbering that Button,
        // ButtonText and OnButton use.
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { OnButton(i + 1); });
    }
    m_buttons[0]->setText(QStringLiteral("OK"));
    m_buttons[1]->setText(QStringLiteral("Cancel"));
    m_buttons[0]->setDefault(true);
}

int CCheckedMessageBox::CountLines(std::string_view text)
{
    return 1 + static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }));
}

int CCheckedMessageBox::GrownButtonHeight(int height, const std::array<std::string, 3>& texts)
{
    long breaks = 0;
    for (const std::string& text : texts)
        breaks = std::max(breaks, static_cast<long>(std::count(text.begin(), text.end(), '\n')));
    // Adds three quarters of the base height for each line break of the text with the most breaks,
    // rounded to the nearest pixel. A height of 23 with one break gives (69 + 2) / 4 = 17, so 40
    // in all; without breaks the addition is 2 / 4 = 0.
    return height + static_cast<int>((height * breaks * 3 + 2) / 4);
}

platform::Icon CCheckedMessageBox::IconOf(unsigned type)
{
    // Only bits 4 to 7 count, so the button set in the low bits does not disturb the choice: 0x24
    // is masked to 0x20 and gives the question icon. A type without icon bits gets the warning
    // icon.
    switch (type & 0xF0) {
    case 0x10:
        return platform::Icon::Error;
    case 0x20:
        return platform::Icon::Question;
    case 0x40:
        return platform::Icon::Information;
    default:
        return platform::Icon::Warning;
    }
}

// Must come before DoModal. The check state is kept apart from the request because OnButton
// overwrites it with the user's choice.
void CCheckedMessageBox::Arm(const platform::CheckedRequest& request)
{
    m_request = request;
    m_checkState = request.checked ? 1 : 0;
    m_armed = true;
}

int CCheckedMessageBox::Show(const platform::CheckedRequest& request)
{
    Arm(request);
    return DoModal();
}

// The Show variants with a checkState take any non-zero value as checked, build a request and pass
// it to Show, whose result code they return.
int CCheckedMessageBox::ShowTexts(const std::string& caption, const std::string& text, const std::string& checkText,
                                  unsigned type, int checkState)
{
    return Show(CheckedRequestTexts(caption, text, checkText, type, checkState != 0));
}

int CCheckedMessageBox::ShowIds(unsigned captionId, unsigned textId, unsigned checkTextId, unsigned type,
                                int checkState)
{
    return Show(CheckedRequestIds(captionId, textId, checkTextId, type, checkState != 0));
}

int CCheckedMessageBox::ShowButtonTexts(unsigned captionId, unsigned textId, unsigned checkTextId,
                                        const std::string& button1, const std::string& button2,
                                        const std::string& button3, int checkState)
{
    return Show(CheckedRequestButtonTexts(captionId, textId, checkTextId, {button1, button2, button3},
                                          checkState != 0));
}

int CCheckedMessageBox::ShowButtonIds(unsigned captionId, unsigned textId, unsigned checkTextId, unsigned button1Id,
                                      unsigned button2Id, unsigned button3Id, unsigned extraType, int checkState,
                                      int defaultButton)
{
    return Show(CheckedRequestButtonIds(captionId, textId, checkTextId, {button1Id, button2Id, button3Id}, extraType,
                                        checkState != 0, defaultButton));
}

int CCheckedMessageBox::ShowWithIds(unsigned captionId, const std::string& text, unsigned button1Id,
                                    unsigned button2Id)
{
    return Show(CheckedRequestWithIds(captionId, text, button1Id, button2Id));
}

// Returns -1 without showing anything unless a request is armed. One Arm serves one run: Disarm
// follows exec, so a second call needs a new request. The check state is not cleared and still
// holds the user's choice afterwards.
int CCheckedMessageBox::DoModal()
{
    if (!m_armed)
        return -1;
    InitDialog();
    const int result = exec();
    Disarm();
    return result;
}

void CCheckedMessageBox::Disarm()
{
    // Custom texts are dropped so that they cannot reach a later box; the type and the other texts
    // stay until the next Arm replaces them.
    m_armed = false;
    m_request.customButtons = false;
    m_request.buttonTexts = {};
}

std::string CCheckedMessageBox::ButtonText(int button) const
{
    // A custom text is returned even when it is empty; there is no fallback to the standard text.
    if (m_request.customButtons)
        return m_request.buttonTexts[button - 1];
    // The button counts from 1 and the table from 0. The set must lie within 0 to 5, the rows of
    // the table.
    const unsigned id = kStandardTexts[platform::CheckedButtonSet(m_request.type)][button - 1];
    return id != 0 ? platform::LoadString(id) : std::string();
}

QPushButton* CCheckedMessageBox::Button(int button) const
{
    return m_buttons[button - 1];
}

// Sizes the whole box from the request: it measures the contents first, derives the box from them,
// then places the controls. It has to run before exec, and runs again for each request because the
// fixed size depends on the texts.
void CCheckedMessageBox::InitDialog()
{
    setWindowTitle(Q(m_request.caption));
    const int set = platform::CheckedButtonSet(m_request.type);
    const int buttonCount = VisibleButtonCount(set);

    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    const QIcon icon = style()->standardIcon(StandardIcon(IconOf(m_request.type)), nullptr, this);
    m_icon->setPixmap(icon.pixmap(iconSize, iconSize));

    // Measures: the text's lines, the check box with its mark and edges, the buttons grown for their texts.
    const QFontMetrics metrics(font());
    const QStringList lines = Lines(m_request.text);
    const int textWidth = WidestLine(metrics, lines);
    const int textHeight = metrics.height() * static_cast<int>(lines.size());
    // Without a check box both sizes stay 0 and have no effect on the width of the box.
    int checkWidth = 0;
    int checkHeight = 0;
    if (m_request.withCheckBox) {
        const int markWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_checkBox);
        const int markHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, m_checkBox);
        // Room for the text, two mark widths, both edges and 2 spare pixels: a text of 100 with a
        // mark of 13 needs 100 + 26 + 4 + 2 = 132.
        checkWidth = metrics.horizontalAdvance(Q(m_request.checkText)) + 2 * markWidth + 2 * kEdge + 2;
        checkHeight = std::max(metrics.height(), 2 * markHeight + 2 * kEdge + 2);
    }
    std::array<std::string, 3> texts;
    // Texts beyond the set's count are blanked, so a button that is not shown cannot raise the
    // common height.
    for (int b = 1; b <= 3; ++b)
        texts[b - 1] = b <= buttonCount ? ButtonText(b) : std::string();
    const QSize buttonBase = platform::DialogUnitsToPixels(font(), kButtonUnits);
    const int buttonHeight = GrownButtonHeight(buttonBase.height(), texts);
    std::array<int, 3> buttonWidths{};
    int rowWidth = kButtonGap * (buttonCount - 1);
    for (int b = 0; b < buttonCount; ++b) {
        // The base width is a minimum. With a base of 75, a text of 40 needs 56 and keeps 75,
        // while a text of 80 widens the button to 96.
        buttonWidths[b] = std::max(buttonBase.width(), WidestLine(metrics, Lines(texts[b])) + kButtonPadding);
        rowWidth += buttonWidths[b];
    }

    // The box: the widest of the button row, icon and text, and check box; the rows stacked below each other.
    const int groupWidth = iconSize + kGap + textWidth;
    const int groupHeight = std::max(iconSize, textHeight);
    int width = std::max({rowWidth, groupWidth, checkWidth}) + 2 * kMargin;
    // A long message is limited to the width of the screen, but the box never gets narrower than
    // its button row.
    if (const QScreen* screen = this->screen())
        width = std::min(width, std::max(rowWidth + 2 * kMargin, screen->availableGeometry().width()));
    const int checkTop = kMargin + groupHeight + kGap;
    // Without a check box the buttons move up into its place, and its gap goes too.
    const int buttonTop = checkTop + (m_request.withCheckBox ? checkHeight + kGap : 0);
    const int height = buttonTop + buttonHeight + kMargin;
    setFixedSize(width, height);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(width / 2, height / 2));

    // Icon and text as one group centred across the box, the lower of the two centred against the taller.
    const int groupLeft = std::max(kMargin, (width - groupWidth) / 2);
    m_icon->setGeometry(groupLeft, kMargin + (groupHeight - iconSize) / 2, iconSize, iconSize);
    // The label is cut to what is left inside the right margin, which matters when the screen has
    // limited the box's width.
    m_message->setGeometry(groupLeft + iconSize + kGap, kMargin + (groupHeight - textHeight) / 2,
                           std::min(textWidth, width - groupLeft - iconSize - kGap - kMargin), textHeight);
    // Joining the split lines turns "\r" into "\n" as well, so the label breaks exactly where the
    // height was measured.
    m_message->setText(lines.join(u'\n'));
    m_checkBox->setGeometry((width - checkWidth) / 2, checkTop, checkWidth, checkHeight);
    m_checkBox->setText(Q(m_request.checkText));
    m_checkBox->setVisible(m_request.withCheckBox);
    // Set even when the box is hidden, because OnButton reads it back regardless; a hidden check
    // box thus returns the state it was given.
    m_checkBox->setChecked(m_checkState != 0);

    // The buttons of the set, spread evenly across the box; the others hidden.
    int usedWidth = 0;
    for (int b = 0; b < buttonCount; ++b)
        usedWidth += buttonWidths[b];
    // One more space than buttons, so the outer spaces match the inner ones. In a box 264 wide,
    // two buttons of 75 leave 114 / 3 = 38, which puts them at 38 and 151. The division's
    // remainder ends up at the right.
    const int space = std::max(0, (width - usedWidth) / (buttonCount + 1));
    int x = space;
    // Runs over all three buttons, since an earlier request may have left a different number of
    // them visible.
    for (int b = 0; b < 3; ++b) {
        QPushButton* button = m_buttons[b];
        button->setVisible(b < buttonCount);
        if (b >= buttonCount)
            continue;
        button->setText(Q(texts[b]));
        button->setGeometry(x, buttonTop, buttonWidths[b], buttonHeight);
        x += buttonWidths[b] + space;
    }
}

void CCheckedMessageBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only 2 and 3 move the default; other values, such as the -1 from CheckedRequestWithIds,
    // leave it as it is.
    if (m_request.defaultButton != 2 && m_request.defaultButton != 3)
        return;
    QPushButton* chosen = Button(m_request.defaultButton);
    // A request for button 3 in a box of two is dropped here, because InitDialog has hidden that
    // button.
    if (!chosen->isEnabled() || chosen->isHidden())
        return;
    Button(1)->setDefault(false);
    chosen->setDefault(true);
    chosen->setFocus();
}

void CCheckedMessageBox::OnButton(int button)
{
    // The mark is read whichever button was pressed, and before done ends the modal loop.
    m_checkState = m_checkBox->isChecked() ? 1 : 0;
    // The same button means different answers in different sets, so the code is looked up from
    // both. It becomes the result of exec and so of DoModal.
    done(platform::CheckedButtonCode(platform::CheckedButtonSet(m_request.type), button));
}

void CCheckedMessageBox::reject()
{
    // Escape and the close box act as button 2; a box with only OK cannot be closed that way.
    if (platform::CheckedButtonSet(m_request.type) != 0)
        OnButton(2);
}

platform::CheckedRequest CheckedRequestTexts(const std::string& caption, const std::string& text,
                                             const std::string& checkText, unsigned type, bool checked)
{
    // The other request builders come through here in the end. Fields not set below keep the
    // defaults of the request type until a later builder changes them.
    platform::CheckedRequest request;
    request.caption = caption;
    request.text = text;
    request.checkText = checkText;
    request.type = type;
    request.checked = checked;
    return request;
}

platform::CheckedRequest CheckedRequestIds(unsigned captionId, unsigned textId, unsigned checkTextId, unsigned type,
                                           bool checked)
{
    return CheckedRequestTexts(platform::LoadString(captionId), platform::LoadString(textId),
                               platform::LoadString(checkTextId), type, checked);
}

platform::CheckedRequest CheckedRequestButtonTexts(unsigned captionId, unsigned textId, unsigned checkTextId,
                                                   const std::array<std::string, 3>& buttons, bool checked)
{
    // The number of texts decides the set, and the type carries no icon bits, so IconOf gives the
    // warning icon.
    platform::CheckedRequest request =
        CheckedRequestIds(captionId, textId, checkTextId, SetOfCustomButtons(buttons), checked);
    request.customButtons = true;
    request.buttonTexts = buttons;
    return request;
}

platform::CheckedRequest CheckedRequestButtonIds(unsigned captionId, unsigned textId, unsigned checkTextId,
                                                 const std::array<unsigned, 3>& buttonIds, unsigned extraType,
                                                 bool checked, int defaultButton)
{
    std::array<std::string, 3> texts;
    // An id of 0 means no button and is not looked up.
    for (int b = 0; b < 3; ++b)
        texts[b] = buttonIds[b] != 0 ? platform::LoadString(buttonIds[b]) : std::string();
    // A button is present when it has an id, even if the string table has no text for it.
    const unsigned set = buttonIds[1] == 0 ? 0 : buttonIds[2] == 0 ? 4 : 3;
    // extraType is meant for bits outside the button set, such as the icon: set 4 with 0x20 gives
    // 0x24. A low bit in it would change the set, as 4 | 1 is 5.
    platform::CheckedRequest request = CheckedRequestIds(captionId, textId, checkTextId, set | extraType, checked);
    request.customButtons = true;
    request.buttonTexts = texts;
    request.defaultButton = defaultButton;
    return request;
}

namespace {

// The common way out of the free functions: it replaces the request's check state with the
// caller's, asks, and writes the answer back.
int Ask(platform::CheckedRequest request, bool* state)
{
    // A null state starts the box checked, and the user's mark is then discarded. The false that
    // the callers give their builder never takes effect.
    request.checked = state == nullptr || *state;
    const platform::CheckedAnswer answer = platform::CurrentUi().AskChecked(request);
    if (state != nullptr)
        *state = answer.checked;
    return answer.button;
}

}  // namespace

// Here type holds both the button set and the icon bits, and the buttons have their standard
// texts.
int CheckedMessageBoxIds(unsigned captionId, unsigned textId, unsigned checkTextId, unsigned type, bool* state)
{
    return Ask(CheckedRequestIds(captionId, textId, checkTextId, type, false), state);
}

int CheckedMessageBoxTexts(unsigned captionId, unsigned textId, unsigned checkTextId, const std::string& button1,
                           const std::string& button2, const std::string& button3, bool* state)
{
    return Ask(CheckedRequestButtonTexts(captionId, textId, checkTextId, {button1, button2, button3}, false), state);
}

platform::CheckedRequest CheckedRequestWithIds(unsigned captionId, const std::string& text, unsigned button1Id,
                                               unsigned button2Id)
{
    // The zero ids only fill the parameters: the message is replaced by the given text below, and
    // the check text is not shown.
    platform::CheckedRequest request =
        CheckedRequestButtonIds(captionId, 0, 0, {button1Id, button2Id, 0}, 0, false, -1);
    request.text = text;
    // Replaces whatever set the ids gave: two buttons and, as there are no icon bits, the warning
    // icon.
    request.type = 4;
    request.withCheckBox = false;
    return request;
}

int CheckedMessageBoxWithIds(unsigned captionId, const std::string& text, unsigned button1Id, unsigned button2Id)
{
    // Null because this box has no check mark to report.
    return Ask(CheckedRequestWithIds(captionId, text, button1Id, button2Id), nullptr);
}

// The button ids choose the set, so type goes in as the extra bits and should not carry a set of
// its own.
int CheckedMessageBoxFull(unsigned captionId, unsigned textId, unsigned checkTextId, unsigned button1Id,
                          unsigned button2Id, unsigned button3Id, unsigned type, bool* state, int defaultButton)
{
    return Ask(CheckedRequestButtonIds(captionId, textId, checkTextId, {button1Id, button2Id, button3Id}, type, false,
                                       defaultButton),
               state);
}
