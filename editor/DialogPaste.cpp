/*
 * Lets the user choose how a paste treats bars, working directly on the options held by the paste
 * context. The constructor builds the controls and sets them from those options, and only then
 * connects the click handlers. From there each click is written straight to the context, so
 * accepting or rejecting carries nothing but the go-ahead, which Asker::Ask returns as a bool.
 */
#include "editor/DialogPaste.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Creates the button under the given parent, which owns it, and stores the id as a dynamic
// property.
QRadioButton* Radio(QWidget* parent, const char* text, int id)
{
    auto* button = new QRadioButton(QString::fromUtf8(text), parent);
    button->setProperty("ctrlId", id);
    return button;
}
} // namespace

CDialogPaste::CDialogPaste(CPasteContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setProperty("dialogId", kDialogId);
    setWindowTitle(QStringLiteral("Paste options dialog"));
    auto* layout = new QVBoxLayout(this);
    auto* modes = new QGroupBox(this);
    auto* modeLayout = new QVBoxLayout(modes);
    m_merge = Radio(modes, "Merge with existing bars", kMerge);
    m_insert = Radio(modes, "Insert new bars", kInsert);
    m_replace = Radio(modes, "Replace existing bars", kReplace);
    auto* sides = new QWidget(modes);
    auto* sideLayout = new QVBoxLayout(sides);
    // The left margin of 20 indents the two side buttons beneath the insert mode they belong to.
    sideLayout->setContentsMargins(20, 0, 0, 0);
    m_before = Radio(sides, "Paste before the barline", kBefore);
    m_after = Radio(sides, "Paste after the barline", kAfter);
    sideLayout->addWidget(m_before);
    sideLayout->addWidget(m_after);
    modeLayout->addWidget(m_merge);
    modeLayout->addWidget(m_insert);
    modeLayout->addWidget(sides);
    modeLayout->addWidget(m_replace);
    layout->addWidget(modes);
    // The side buttons are a group of their own, apart from the three modes.
    auto* modeGroup = new QButtonGroup(this);
    for (QRadioButton* button : {m_merge, m_insert, m_replace})
        modeGroup->addButton(button);
    auto* sideGroup = new QButtonGroup(this);
    sideGroup->addButton(m_before);
    sideGroup->addButton(m_after);
    m_showAgain = new QCheckBox(QStringLiteral("Show this dialog before each paste"), this);
    m_showAgain->setProperty("ctrlId", static_cast<int>(kShowAgain));
    layout->addWidget(m_showAgain);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setProperty("ctrlId", 1);
    buttons->button(QDialogButtonBox::Cancel)->setProperty("ctrlId", 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const TPasteOptions& options = m_context.Options();
    // insertBars takes precedence: when it is 1, replaceBars is not looked at. Otherwise
    // replaceBars 0 marks merge and 1 marks replace.
    const bool insert = options.insertBars == 1;
    m_insert->setChecked(insert);
    if (!insert) {
        m_merge->setChecked(options.replaceBars == 0);
        m_replace->setChecked(options.replaceBars == 1);
    }
    m_before->setEnabled(insert);
    m_after->setEnabled(insert);
    // The side is shown even while its buttons are disabled. Any value other than 1 counts as
    // after, so exactly one of the two is marked.
    m_before->setChecked(options.beforeBarline == 1);
    m_after->setChecked(options.beforeBarline != 1);
    // Starts ticked without asking the context, and the context hears of it only if the user
    // clicks the box.
    m_showAgain->setChecked(true);

    // clicked, unlike toggled, is not emitted by setChecked, so presetting the controls cannot
    // write to the options.
    for (QRadioButton* button : {m_merge, m_insert, m_replace})
        connect(button, &QRadioButton::clicked, this, [this] { OnModeClicked(); });
    for (QRadioButton* button : {m_before, m_after})
        connect(button, &QRadioButton::clicked, this, [this] { OnSideClicked(); });
    connect(m_showAgain, &QCheckBox::clicked, this,
            [this](bool checked) { m_context.SetShowOptionsDialog(checked); });
}

// Runs after the button group has settled, so one mode is checked. It writes both fields each time
// to keep the pair consistent: insert gives insertBars 1 and replaceBars 0, merge 0 and 0, replace
// 0 and 1. beforeBarline is left alone, so the chosen side is still there on returning to insert.
void CDialogPaste::OnModeClicked()
{
    TPasteOptions& options = m_context.Options();
    const bool insert = m_insert->isChecked();
    m_before->setEnabled(insert);
    m_after->setEnabled(insert);
    if (insert) {
        options.insertBars = 1;
        options.replaceBars = 0;
    } else if (m_merge->isChecked()) {
        options.insertBars = 0;
        options.replaceBars = 0;
    } else if (m_replace->isChecked()) {
        options.insertBars = 0;
        options.replaceBars = 1;
    }
}

void CDialogPaste::OnSideClicked()
{
    if (m_before->isChecked())
        m_context.Options().beforeBarline = 1;
    else if (m_after->isChecked())
        m_context.Options().beforeBarline = 0;
}

// Blocks until the dialog closes and returns false on Cancel; choices clicked before that remain
// in the context. The dialog lives on the stack, so the context must outlast only this call.
// Without an active window it simply has no parent.
bool CDialogPaste::Asker::Ask(CPasteContext& context)
{
    CDialogPaste dialog(context, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}
