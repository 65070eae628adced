/*
 * Edits the program's custom instrument and drum names on a private copy. OnInitDialog loads both
 * tabs into m_names, the commands change the array of the current tab, and accept() hands both
 * arrays back. m_tab picks the array and m_editing tells that a line is open in the edit; while it
 * is set, changing tab, clearing and taking names are refused. An edit belongs to the list's
 * current line, so it must be ended before that line changes. Fill rebuilds the list after changes
 * to many names, while single changes only touch their own line.
 */
#include "dialogs/instruments/InstrumentSettingsDialogCustom.h"

#include <algorithm>
#include <initializer_list>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/instruments/InstrumentNames.h"
#include "platform/DialogControls.h"
#include "platform/QtStrings.h"

namespace {

constexpr int kInstrumentsTab = 0;
constexpr int kSetsPerKind = 6;
constexpr unsigned kInstrumentsText = 57359;
constexpr unsigned kDrumsText = 57375;

}  // namespace

CInstrumentSettingsDialogCustom::CInstrumentSettingsDialogCustom(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Custom Instrument Names"));
    setProperty("dialogId", kDialogId);
    m_tabs = platform::WithControlId(new QTabBar, kTabs);
    m_tabs->addTab(platform::LoadQString(kInstrumentsText));
    m_tabs->addTab(platform::LoadQString(kDrumsText));
    m_list = platform::WithControlId(new QTreeWidget, kList);
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->installEventFilter(this);
    m_list->setMinimumSize(320, 300);
    // The edit lies over the name of the line being edited, shown only then.
    m_edit = platform::WithControlId(new QLineEdit(m_list->viewport()), kEdit);
    m_edit->hide();
    m_edit->installEventFilter(this);
    m_editButton = platform::WithControlId(new QPushButton(QStringLiteral("&Edit")), kEditButton);
    m_clear = platform::WithControlId(new QPushButton(QStringLiteral("&Clear")), kClear);
    m_clearAll = platform::WithControlId(new QPushButton(QStringLiteral("Clear &All")), kClearAll);
    m_takeNames = platform::WithControlId(new QPushButton(QStringLiteral("&Take names from:")), kTakeNames);
    m_takeFrom = platform::WithControlId(new QComboBox, kTakeFrom);
    // Keeps Return from pressing one of these buttons merely because it has the focus.
    for (QPushButton* button : {m_editButton, m_clear, m_clearAll, m_takeNames})
        button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_editButton);
    buttons->addWidget(m_clear);
    buttons->addWidget(m_clearAll);
    buttons->addStretch(1);
    buttons->addWidget(m_takeNames);
    buttons->addWidget(m_takeFrom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(platform::OkCancelButtons(*this));

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { SelectTab(tab); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { StartEdit(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { UpdateEnabling(); });
    connect(m_editButton, &QPushButton::clicked, this, [this] { StartEdit(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { ClearName(); });
    connect(m_clearAll, &QPushButton::clicked, this, [this] { ClearAll(); });
    connect(m_takeNames, &QPushButton::clicked, this, [this] { TakeNames(); });
}

void CInstrumentSettingsDialogCustom::OnInitDialog()
{
    // Both arrays are filled whatever tab is shown, because accept() writes both back.
    for (int n = 0; n < kNames; ++n) {
        m_names[0][n] = GetInstrumentName(n, kCustomInstrumentSet);
        m_names[1][n] = GetInstrumentOrDrumName(n, kCustomDrumSet);
    }
    m_tab = kInstrumentsTab;
    m_tabs->setCurrentIndex(m_tab);
    // Needed even after setCurrentIndex: the tab bar signals only a change, and at the first
    // opening it already stands on tab 0.
    Fill();
    UpdateEnabling();
}

int CInstrumentSettingsDialogCustom::DoModal()
{
    OnInitDialog();
    return exec();
}

void CInstrumentSettingsDialogCustom::Fill()
{
    // Line and scroll position must be read before clear() loses them. After a tab change the same
    // line number is selected again in the other list.
    const int selected = SelectedLine();
    const int top = m_list->verticalScrollBar()->value();
    m_list->clear();
    for (int n = 0; n < kNames; ++n)
        new QTreeWidgetItem(m_list, {QString::number(n + 1), QString::fromStdString(m_names[m_tab][n])});
    m_list->resizeColumnToContents(0);
    if (selected >= 0)
        m_list->setCurrentItem(m_list->topLevelItem(selected));
    // Comes after setCurrentItem, which may scroll the list to show the line.
    m_list->verticalScrollBar()->setValue(top);
    // The combo has no current entry (-1) before it is first filled, which becomes 0. Later the
    // position is kept across tabs: the third instrument set turns into the third drum set.
    const int chosen = std::max(m_takeFrom->currentIndex(), 0);
    m_takeFrom->clear();
    for (int s = 0; s < kSetsPerKind; ++s)
        m_takeFrom->addItem(QString::fromStdString(GetNameSetName(m_tab == kInstrumentsTab ? s : kFirstDrumNameSet + s)));
    m_takeFrom->setCurrentIndex(chosen);
}

void CInstrumentSettingsDialogCustom::UpdateEnabling()
{
    const bool line = SelectedLine() >= 0;
    m_editButton->setEnabled(line && !m_editing);
    m_clear->setEnabled(line && !m_editing);
    // The list type is spelled out because the pointers are of different classes and no common
    // type could be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{m_clearAll, m_tabs, m_takeNames, m_takeFrom})
        control->setEnabled(!m_editing);
}

int CInstrumentSettingsDialogCustom::SelectedLine() const
{
    // Gives -1 when no line is current; the callers test for it before indexing m_names.
    QTreeWidgetItem* item = m_list->currentItem();
    return item ? m_list->indexOfTopLevelItem(item) : -1;
}

void CInstrumentSettingsDialogCustom::SelectTab(int tab)
{
    if (m_editing || tab < 0 || tab > 1)
        return;
    m_tab = tab;
    Fill();
    UpdateEnabling();
}

void CInstrumentSettingsDialogCustom::StartEdit()
{
    const int line = SelectedLine();
    if (line < 0)
        return;
    QTreeWidgetItem* item = m_list->topLevelItem(line);
    // Scrolling comes first, since the rectangle read next depends on the scroll position.
    m_list->scrollToItem(item);
    const QRect rect = m_list->visualItemRect(item);
    const int left = m_list->header()->sectionPosition(1);
    // Centres the edit on the line and stretches it from the name column to the right border. With
    // the line's centre at 50 and an edit 22 high, the top is 39. The edit is a child of the
    // viewport, so the list's item coordinates fit without conversion.
    m_edit->setGeometry(left, rect.center().y() - m_edit->sizeHint().height() / 2,
                        m_list->viewport()->width() - left, m_edit->sizeHint().height());
    m_edit->setText(QString::fromStdString(m_names[m_tab][line]));
    m_edit->selectAll();
    m_edit->show();
    m_edit->setFocus();
    m_list->setEnabled(false);
    m_edit->setEnabled(true);
    m_editing = true;
    UpdateEnabling();
}

void CInstrumentSettingsDialogCustom::EndEdit(bool store)
{
    // Makes a second call harmless, so StoreEdit may be called with no edit open.
    if (!m_editing)
        return;
    const int line = SelectedLine();
    // Array and visible line are changed together, so no Fill is needed.
    if (store && line >= 0) {
        m_names[m_tab][line] = m_edit->text().toStdString();
        m_list->topLevelItem(line)->setText(1, m_edit->text());
    }
    m_edit->hide();
    m_editing = false;
    m_list->setEnabled(true);
    // Follows setEnabled(true) because a disabled widget cannot take the focus.
    m_list->setFocus();
    UpdateEnabling();
}

void CInstrumentSettingsDialogCustom::StoreEdit()
{
    EndEdit(true);
}

void CInstrumentSettingsDialogCustom::MoveEdit(int delta)
{
    const int next = SelectedLine() + delta;
    // At the first or last line the move is ignored and the edit stays open with its text not yet
    // stored.
    if (next < 0 || next >= kNames)
        return;
    // Stores before moving, since EndEdit writes to the current line. With index 5 open and a
    // delta of 1, the text goes to index 5, then index 6 becomes current and is opened. The other
    // order would put the text into index 6.
    StoreEdit();
    m_list->setCurrentItem(m_list->topLevelItem(next));
    StartEdit();
}

void CInstrumentSettingsDialogCustom::ClearName()
{
    const int line = SelectedLine();
    if (line < 0 || m_editing)
        return;
    m_names[m_tab][line].clear();
    m_list->topLevelItem(line)->setText(1, QString());
}

void CInstrumentSettingsDialogCustom::ClearAll()
{
    if (m_editing)
        return;
    // Empties only the current tab; the other tab's names stay.
    for (std::string& name : m_names[m_tab])
        name.clear();
    Fill();
}

void CInstrumentSettingsDialogCustom::TakeNames()
{
    if (m_editing)
        return;
    // The combo's position counts within the tab's kind. Position 2 is set 2 for instruments, but
    // kFirstDrumNameSet + 2 for drums. All 128 names of the tab are replaced, those typed by hand
    // included.
    const int set = std::max(m_takeFrom->currentIndex(), 0);
    for (int n = 0; n < kNames; ++n)
        m_names[m_tab][n] = m_tab == kInstrumentsTab ? GetInstrumentName(n, set)
                                                     : GetInstrumentOrDrumName(n, kFirstDrumNameSet + set);
    Fill();
}

void CInstrumentSettingsDialogCustom::accept()
{
    // With a name open, OK only stores it; a second OK is needed to hand the names over and close.
    if (m_editing) {
        StoreEdit();
        return;
    }
    for (int n = 0; n < kNames; ++n) {
        SetCustomInstrumentName(n, m_names[0][n]);
        SetCustomDrumName(n, m_names[1][n]);
    }
    QDialog::accept();
}

void CInstrumentSettingsDialogCustom::reject()
{
    // The same for Cancel: the first drops the open text, leaving the names changed earlier in the
    // copy, and the next closes the dialog.
    if (m_editing) {
        EndEdit(false);
        return;
    }
    QDialog::reject();
}

bool CInstrumentSettingsDialogCustom::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return on the list opens the current line. Returning true ends the key here; passed on, it
    // could reach the dialog and press its default button.
    if (watched == m_list && !m_editing && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        StartEdit();
        return true;
    }
    // These keys are taken before the edit or the dialog sees them: Escape drops only the open
    // text, where the dialog's own handling would call reject(). Other keys go on to the edit as
    // usual.
    if (watched == m_edit && m_editing) {
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            MoveEdit(key == Qt::Key_Up ? -1 : 1);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            StoreEdit();
            return true;
        }
        if (key == Qt::Key_Escape) {
            EndEdit(false);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
