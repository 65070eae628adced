#pragma once

#include <array>

#include <QDialog>

#include "score/PageLayoutLibrary.h"
#include "score/PageTemplates.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

// The "Document Page Setup" dialog: a working copy of a part's page templates (how pages alternate, paper,
// orientation and the four fixed page layouts) chosen from the library of named page layouts, to which it adds,
// and whose entries of the user's it edits and removes. The library is read when the dialog opens and written when it ends with OK or Apply. It answers
// Accepted, Rejected or kApply; after Accepted or kApply the caller takes the templates and the two choices.
class CDialogDocumentPageSetup : public QDialog {
public:
    static constexpr int kDialogId = 336;
    static constexpr int kApply = 20900;

    explicit CDialogDocumentPageSetup(QWidget* parent = nullptr);

    // Before running: the templates to edit, the number of the score's parts (the all-parts box shows with more
    // than one) and whether reformatting is kept small.
    void SetTemplates(const CPageTemplates& templates) { m_templates = templates; }
    void SetPartCount(int count) { m_partCount = count; }
    void SetMinimizeReformatting(bool minimize) { m_minimize = minimize; }
    // Fills the controls from the templates and the library (the dialog's opening; tests call it without running).
    void Initialise();

    const CPageTemplates& GetTemplates() const { return m_templates; }
    bool IsAllParts() const;
    bool IsMinimizeReformatting() const;
    const CPageLayoutLibrary& GetLibrary() const { return m_library; }

    // The handlings of the controls, as their changes run them.
    void OnLayoutChanged();
    void OnPaperOrOrientationChanged();
    // Add and Edit run the page layout editor on a new layout or a copy of the selected one (never a built-in).
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void accept() override;
    void OnApply();

private:
    enum Page { kCentrePage, kFrontPage, kLeftPage, kRightPage, kPageCount };

    void BuildControls();
    void FillLayoutCombo();
    void FillPaperAndOrientation();
    void ApplyVisibility();
    void FillAvailable();
    void UpdateEditButtons();
    void SelectFixedLayouts();
    int SelectedLayoutType() const;
    // The library entry the list's selection names; -1 when none.
    int SelectedLibraryEntry() const;
    // After Add or Edit: the paper and orientation of the layout, the lists refilled.
    void ShowEdited(const CPageLayout& layout);
    int SelectedPaper() const;
    int SelectedOrientation() const;
    // Takes the controls into the templates and writes the library; a library that cannot be written is said in
    // a message (the choices still hold).
    void TakeChoices();

    CPageTemplates m_templates;
    CPageLayoutLibrary m_library;
    int m_partCount = 1;
    bool m_minimize = true;
    bool m_filling = false;

    QComboBox* m_layout = nullptr;
    QComboBox* m_paper = nullptr;
    QComboBox* m_orientation = nullptr;
    QListWidget* m_available = nullptr;
    QGroupBox* m_availableGroup = nullptr;
    QGroupBox* m_pagesGroup = nullptr;
    QGroupBox* m_paperGroup = nullptr;
    QGroupBox* m_orientationGroup = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_remove = nullptr;
    std::array<QComboBox*, kPageCount> m_pages{};
    std::array<QLabel*, kPageCount> m_pageLabels{};
    QCheckBox* m_allParts = nullptr;
    QCheckBox* m_minimizeBox = nullptr;
};
