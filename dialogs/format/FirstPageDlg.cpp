/*
 * Shows the title block of the first page in a modal dialog and collects what the user changes.
 * The caller hands the data over with SetValues, DoModal copies it into the controls and runs the
 * dialog, and GetValues gives the result. Texts and ticks reach m_values only in accept(), while
 * the font buttons work with the members of m_values as soon as they are pressed. The values
 * therefore count only when DoModal returns Accepted.
 */
#include "dialogs/format/FirstPageDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dialogs/FontColourChooser.h"
#include "platform/DialogControls.h"

CFirstPageDlg::CFirstPageDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Header"));
    setProperty("dialogId", kDialogId);
    m_title = platform::WithControlId(new QLineEdit, kTitleEdit);
    m_composer = platform::WithControlId(new QLineEdit, kComposerEdit);
    m_part = platform::WithControlId(new QLineEdit, kPartEdit);
    m_showTitle = platform::WithControlId(new QCheckBox(QStringLiteral("&Title")), kShowTitle);
    m_showComposer = platform::WithControlId(new QCheckBox(QStringLiteral("&Composer")), kShowComposer);
    m_showPart = platform::WithControlId(new QCheckBox(QStringLiteral("&Part name")), kShowPart);
    auto* titleFont = platform::WithControlId(new QPushButton(QStringLiteral("Set Font...")), kTitleFont);
    auto* composerFont = platform::WithControlId(new QPushButton(QStringLiteral("Set Font...")), kComposerFont);
    // An auto-default button takes over Return while it has the focus; with this off, Return stays
    // with the dialog's default button.
    for (QPushButton* button : {titleFont, composerFont})
        button->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(m_showTitle, 0, 0);
    grid->addWidget(m_title, 0, 1);
    grid->addWidget(titleFont, 0, 2);
    grid->addWidget(m_showComposer, 1, 0);
    grid->addWidget(m_composer, 1, 1);
    grid->addWidget(composerFont, 1, 2);
    grid->addWidget(m_showPart, 2, 0);
    grid->addWidget(m_part, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(platform::OkCancelButtons(*this));

    connect(m_title, &QLineEdit::textChanged, this, [this] { OnTyped(m_title, m_showTitle); });
    connect(m_composer, &QLineEdit::textChanged, this, [this] { OnTyped(m_composer, m_showComposer); });
    connect(m_part, &QLineEdit::textChanged, this, [this] { OnTyped(m_part, m_showPart); });
    // Each font button passes the font and colour members of its own style, which is why accept()
    // has no line for them.
    connect(titleFont, &QPushButton::clicked, this,
            [this] { ChooseFontAndColour(this, m_values.titleFont, m_values.titleColour); });
    connect(composerFont, &QPushButton::clicked, this,
            [this] { ChooseFontAndColour(this, m_values.composerFont, m_values.composerColour); });
}

void CFirstPageDlg::OnInitDialog()
{
    // Filling the edits is not typing: unblocked, a stored one-letter title would reach OnTyped.
    // The boxes take their state from m_values below.
    const QSignalBlocker a(m_title), b(m_composer), c(m_part);
    m_title->setText(m_values.title);
    m_composer->setText(m_values.composer);
    m_part->setText(m_values.partName);
    m_showTitle->setChecked(m_values.showTitle);
    m_showComposer->setChecked(m_values.showComposer);
    m_showPart->setChecked(m_values.showPartName);
}

int CFirstPageDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CFirstPageDlg::OnTyped(QLineEdit* edit, QCheckBox* box)
{
    // Tests the length after the change: going from empty to "S" ticks the box, and so does
    // deleting "So" back to "S", while pasting "Sonata" leaves the box as it is.
    if (edit->text().size() == 1)
        box->setChecked(true);
}

void CFirstPageDlg::accept()
{
    m_values.title = m_title->text();
    m_values.composer = m_composer->text();
    m_values.partName = m_part->text();
    m_values.showTitle = m_showTitle->isChecked();
    m_values.showComposer = m_showComposer->isChecked();
    m_values.showPartName = m_showPart->isChecked();
    QDialog::accept();
}
