/*
 * Offers the start-up tasks as a grid of picture buttons and reports the chosen one as a command
 * number. The constructor builds the buttons from kTasks, and their signals come back to
 * OnButtonHovered, which fills the description, and OnButtonClicked, which emits CommandChosen and
 * closes the window. SetCommandQuery greys tasks after construction. A file-wide pointer to the
 * open window lets CloseTaskDialog close it from elsewhere.
 */
#include "shell/TaskDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Strings.h"
#include "core/DesktopUtils.h"
#include "core/SettingsOwners.h"
#include "shell/ShellArtwork.h"
#include "shell/TaskButton.h"

namespace {

// The window that CloseTaskDialog acts on, or null. It is not owned: the constructor sets it, and
// the destructor or a chosen task clears it.
CTaskDlg* g_taskDlg = nullptr;

constexpr int kRecentScore = 265;
constexpr int kRecordTask = 6;
constexpr int kRecentTask = 0;

struct TTask {
    unsigned labelId;
    const char* label;
    unsigned descriptionId;
    unsigned command;  // 0: none
};
// The position in this table is the task number used everywhere: button ids are 100 plus it, and
// kRecentTask and kRecordTask index it. Moving a row means changing those constants too.
constexpr TTask kTasks[CTaskDlg::kTaskCount] = {
    {2110, "Recent score", 63534, 63529},     {2111, "Browse for Files", 63535, 32914},
    {2112, "Scan Music", 63531, 32867},       {2113, "Recognize Scans", 63532, 32863},
    {2114, "New ENF file", 63536, 57600},     {2115, "MIDI to ENF", 63537, 63530},
    {2116, "MIDI Record", 63538, 0},          {2117, "Image Editor", 63533, 63528},
};

}  // namespace

CTaskDlg::CTaskDlg(QWidget* parent) : QDialog(parent)
{
    g_taskDlg = this;
    setObjectName(QStringLiteral("TaskWindow"));
    setProperty("dialogId", 348);
    setWindowTitle(QStringLiteral("Parlivento Task Window"));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Choose an action"), this);
    heading->setProperty("ctrlId", 2118);
    QFont bold(QString::fromStdString(ResolveFontFamily("Arial")));
    bold.setPixelSize(20);
    bold.setBold(true);
    bold.setItalic(true);
    heading->setFont(bold);
    top->addWidget(heading, 1);
    auto* close = new QPushButton(QStringLiteral("X"), this);
    close->setFixedWidth(28);
    close->setProperty("ctrlId", 2);
    connect(close, &QPushButton::clicked, this, &CTaskDlg::reject);
    top->addWidget(close);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    for (int i = 0; i < kTaskCount; ++i) {
        const unsigned picture = PictureCommand(i);
        const std::array<QPixmap, 3> pictures{TaskButtonPicture(picture, 0), TaskButtonPicture(picture, 1),
                                              TaskButtonPicture(picture, 2)};
        auto* button = new CTaskButton(100 + static_cast<unsigned>(i), pictures, this);
        auto* label = new QLabel(QString::fromUtf8(kTasks[i].label), this);
        label->setProperty("ctrlId", kTasks[i].labelId);
        label->setAlignment(Qt::AlignHCenter);
        connect(button, &CTaskButton::Hovered, this, &CTaskDlg::OnButtonHovered);
        connect(button, &CTaskButton::Clicked, this, &CTaskDlg::OnButtonClicked);
        // Each row of four tasks takes two grid rows, pictures above labels: task 5 has its button
        // at row 2, column 1 and its label at row 3, column 1.
        grid->addWidget(button, (i / 4) * 2, i % 4, Qt::AlignHCenter);
        grid->addWidget(label, (i / 4) * 2 + 1, i % 4, Qt::AlignHCenter);
        m_buttons[static_cast<std::size_t>(i)] = button;
        m_labels[static_cast<std::size_t>(i)] = label;
    }
    layout->addLayout(grid);
    m_description = new QLabel(this);
    m_description->setProperty("ctrlId", 1191);
    m_description->setMinimumHeight(40);
    m_description->setWordWrap(true);
    layout->addWidget(m_description);
    layout->addWidget(new QLabel(QStringLiteral("Open this window any time with “Ctrl + W”"), this));

    m_buttons[0]->setFocus();
    m_buttons[kRecordTask]->hide();
    m_labels[kRecordTask]->hide();
    if (AppProperties().GetSettingString(kRecentScore).empty()) {
        m_buttons[kRecentTask]->hide();
        m_labels[kRecentTask]->hide();
    }
}

CTaskDlg::~CTaskDlg()
{
    // A newer window may have taken the pointer over by now, and that one must stay reachable.
    if (g_taskDlg == this)
        g_taskDlg = nullptr;
}

unsigned CTaskDlg::PictureCommand(int task)
{
    constexpr unsigned kRecord = 1174;
    // A number outside the table is treated like a task without a command and gets Record's
    // picture.
    const unsigned command = task >= 0 && task < kTaskCount ? kTasks[task].command : 0;
    return command != 0 ? command : kRecord;
}

QString CTaskDlg::GetDescription() const
{
    return m_description->text();
}

int CTaskDlg::CountVisibleButtons() const
{
    int count = 0;
    for (const CTaskButton* button : m_buttons)
        count += button->isHidden() ? 0 : 1;
    // isHidden tells of a button's own hiding, so the count does not depend on the dialog being on
    // screen.
    return count;
}

void CTaskDlg::OnButtonHovered(unsigned id, bool entered)
{
    const int task = static_cast<int>(id) - 100;
    if (task < 0 || task >= kTaskCount)
        return;
    // m_shownId names the button whose text is showing; 0 means none, which no button id can
    // equal. If button 101 is entered before 100 reports its leave, that late leave no longer
    // matches and the text of 101 stays.
    if (entered && id != m_shownId) {
        QString text = QString::fromStdString(platform::LoadString(kTasks[task].descriptionId));
        if (task == kRecentTask)
            text += u'\n' + QString::fromStdString(AppProperties().GetSettingString(kRecentScore));
        m_description->setText(text);
        m_shownId = id;
    } else if (!entered && id == m_shownId) {
        m_description->clear();
        m_shownId = 0;
    }
}

void CTaskDlg::SetCommandQuery(CommandQuery query)
{
    m_query = std::move(query);
    // The query is asked here once for the greying. When commands change state later, the look
    // follows only after another call, while IsTaskEnabled asks again at each click.
    for (int task = 0; task < kTaskCount; ++task) {
        const bool enabled = IsTaskEnabled(task);
        m_buttons[static_cast<std::size_t>(task)]->setEnabled(enabled);
        m_labels[static_cast<std::size_t>(task)]->setEnabled(enabled);
    }
}

bool CTaskDlg::IsTaskEnabled(int task) const
{
    // Command 0 marks a task that can never run, whatever the query would answer.
    if (task < 0 || task >= kTaskCount || kTasks[task].command == 0)
        return false;
    return !m_query || m_query(kTasks[task].command);
}

void CTaskDlg::OnButtonClicked(unsigned id)
{
    const int task = static_cast<int>(id) - 100;
    // A task that cannot run leaves the window open for another choice.
    if (!IsTaskEnabled(task))
        return;
    Q_EMIT CommandChosen(kTasks[task].command);
    // Cleared before closing, so that a later CloseTaskDialog finds no window and does not accept
    // this one again.
    g_taskDlg = nullptr;
    accept();
}

void CloseTaskDialog()
{
    // Closes the window without emitting CommandChosen; with no window open it does nothing.
    if (g_taskDlg)
        g_taskDlg->accept();
}
