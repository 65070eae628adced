/*
 * Shows the result of a recognition run and returns the way on that the user picked.
 * RunSystemReport copies the document's statistics into the dialog, DoModal turns them into text
 * through BuildReport and runs the dialog, and the clicked button's result code comes back as the
 * return value. The statistics must be set before DoModal, since the text is made once, just
 * before the dialog opens.
 */
#include "shell/SummaryAfterRecogDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Controls.h"
#include "platform/ModalResult.h"
#include "platform/Strings.h"
#include "shell/MainFrame.h"
#include "shell/Parlivento4Doc.h"

namespace {

// All but kAdvice are printf formats filled by Line, so their texts must take two ints in the
// order the callers pass them: systems and pages, size and page, or size and count. kAdvice is
// shown as it stands.
constexpr unsigned kSystemsFound = 63032;
constexpr unsigned kLargestOnPage = 63033;
constexpr unsigned kLargestCount = 63034;
constexpr unsigned kSmallestOnPage = 63035;
constexpr unsigned kSmallestCount = 63036;
constexpr unsigned kAdvice = 61489;

std::string Line(unsigned format, int a, int b)
{
    return QString::asprintf(platform::LoadString(format).c_str(), a, b).toStdString() + "\r\n";
}

// One line for a system size: the page when exactly one system has it, else how many systems do.
std::string SizeLine(unsigned onPage, unsigned counted, int size, int count, int page)
{
    // With size 12, count 1 and page 3 the first format gets 12 and 3; with count 4 the second
    // gets 12 and 4, and the page is dropped.
    return count == 1 ? Line(onPage, size, page) : Line(counted, size, count);
}

}  // namespace

CSummaryAfterRecogDlg::CSummaryAfterRecogDlg(QWidget* parent) : QDialog(parent)
{
    setProperty("dialogId", static_cast<int>(kTemplateId));
    setWindowTitle(QStringLiteral("System Report "));
    auto* layout = new QVBoxLayout(this);
    m_report = new QPlainTextEdit(this);
    m_report->setReadOnly(true);
    platform::SetControlId(m_report, kReportId);
    layout->addWidget(m_report);
    m_advice = new QPlainTextEdit(QString::fromStdString(platform::LoadString(kAdvice)), this);
    m_advice->setReadOnly(true);
    platform::SetControlId(m_advice, kAdviceId);
    layout->addWidget(m_advice);
    m_doNotShow = new QCheckBox(QStringLiteral("Do not show System Reports anymore"), this);
    platform::SetControlId(m_doNotShow, kDoNotShowId);
    layout->addWidget(m_doNotShow);
    auto* buttons = new QDialogButtonBox(this);
    // One number serves as both the button's control id and the dialog's result. Each click calls
    // done directly, so the button roles only affect how the box arranges the buttons.
    auto addButton = [&](const char* text, int result, QDialogButtonBox::ButtonRole role) {
        QPushButton* button = buttons->addButton(QString::fromUtf8(text), role);
        platform::SetControlId(button, result);
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    };
    addButton("Open ENF file", platform::kIdOk, QDialogButtonBox::AcceptRole);
    addButton("Open &Image Editor", kOpenImagesResult, QDialogButtonBox::ActionRole);
    addButton("Open Super &System", kOpenSuperSystemResult, QDialogButtonBox::ActionRole);
    addButton("Cancel", platform::kIdCancel, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
}

bool CSummaryAfterRecogDlg::IsDoNotShowChecked() const
{
    return m_doNotShow->isChecked();
}

std::string CSummaryAfterRecogDlg::BuildReport(const TRecogStatistics& s)
{
    // This line is there even for a run that found nothing; the lines below depend on what was
    // counted.
    std::string report = Line(kSystemsFound, s.totalSystems, s.totalPages);
    // Without a system there is no largest or smallest one to tell of (the smallest size would still be its
    // starting value, the largest int).
    if (s.totalSystems <= 0)
        return report;
    report += SizeLine(kLargestOnPage, kLargestCount, s.largestSize, s.largestCount, s.largestPage);
    report += SizeLine(kSmallestOnPage, kSmallestCount, s.smallestSize, s.smallestCount, s.smallestPage);
    // The measure check: what it could not make add up is what the user should look at first.
    if (s.measuresChecked > 0)
        report += QString::asprintf("Measures that do not fill their time signature: %d of %d (%d mended)\r\n",
                                    s.measuresNotFilled, s.measuresChecked, s.measuresMended)
                      .toStdString();
    return report;
}

void CSummaryAfterRecogDlg::OnInitDialog()
{
    // The report keeps "\r\n" for other callers of BuildReport; the text widget gets plain "\n"
    // line ends.
    m_report->setPlainText(QString::fromStdString(BuildReport(m_statistics)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

int CSummaryAfterRecogDlg::DoModal()
{
    OnInitDialog();
    return platform::RunModal(*this);
}

TRecognitionSummaryResult RunSystemReport(CParlivento4Doc& document)
{
    CSummaryAfterRecogDlg dialog(GetMainFrame());
    dialog.SetStatistics(document.GetRecognitionStatistics());
    const int result = dialog.DoModal();
    // Cancel is turned into OK here, so the caller never sees it. The tick is read after the
    // dialog has ended and counts whichever button closed it.
    return {result == platform::kIdCancel ? platform::kIdOk : result, dialog.IsDoNotShowChecked()};
}
