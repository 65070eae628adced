#pragma once

#include <array>
#include <vector>

#include <QDialog>

#include "score/NewScoreRecord.h"

class CScore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "New Parlivento Document" dialog: title and composer with their show flags, the part name, the system type
// (a system template, or the custom set-up at position 4 whose six values are edited here and remembered in the
// settings), the automatic clefs and the page-template set. The score document runs it for a new score; the
// score view runs it to insert a part, where only the part types ("+" entries among the first five) are offered
// and title and composer are the score's, read-only. After OK the caller takes MakeRecord().
class CNewZivDlg : public QDialog {
public:
    static constexpr int kDialogId = 153;
    // The value edits, in the order of their settings and ranges.
    enum Value { kStaves, kSystems, kMeasures, kStaffSpacing, kSystemSpacing, kLineSpacing, kValueCount };

    explicit CNewZivDlg(QWidget* parent = nullptr);

    // New-score mode; the dialog's answer.
    int DoModal();
    // Insert-part mode with the score's title and composer (none without a score); the dialog's answer.
    int DoModalFromDocument(const CScore* score);
    // Sets up the dialog for a mode without running it (DoModal and DoModalFromDocument start so; tests too).
    void Prepare(bool insertPart, const CScore* score = nullptr);

    // The records the caller builds from after OK: templates, chosen type, set-up, header, page layout and page
    // templates.
    CNewScoreRecord MakeRecord() const;
    const CScoreHeader& GetHeader() const { return m_header; }
    const CSystemSetup& GetSystemSetup() const { return m_setup; }
    const CPageLayout& GetPageLayout() const { return m_pageLayout; }
    const CPageTemplates& GetPageTemplates() const { return m_pageTemplates; }
    // The system type number of a list index (insert-part mode counts only the entries offered for parts).
    int MapType(int index) const;
    bool IsInsertPart() const { return m_insertPart; }

    // The list handling, as a selection change runs it.
    void OnSystemTypeChanged(int index);
    // The page setup on a copy of the dialog's page templates, which take its result on OK or Apply.
    void RunPageSetup();
    // The Tempo button: the tempo dialog on the header's tempo, which takes the answer unless it is cancelled.
    void RunTempo();
    void accept() override;

private:
    struct Entry {
        QString text;
        bool forParts = false;
    };

    void BuildControls();
    void FillList();
    void LimitToPartTypes();
    // Takes template t into set-up and header (unless t is the custom set-up and copying is not forced) and
    // enables the custom values only for the custom set-up.
    void ApplySystemType(int t, bool force);
    void LoadCustomValues();
    void StoreCustomValues();
    void ShowData();
    // Reads the controls into the header; false, with a message and the focus on the edit, when a value is not a
    // number or outside its range.
    bool TakeData();
    int& ValueField(Value value);

    CSystemTemplateTable m_templates;
    CSystemSetup m_setup;
    CScoreHeader m_header;
    CPageLayout m_pageLayout;
    CPageTemplates m_pageTemplates;
    bool m_insertPart = false;
    std::vector<Entry> m_entries;
    std::vector<int> m_listTypes;  // the system type number of each list row
    bool m_filling = false;

    QCheckBox* m_showTitle = nullptr;
    QLineEdit* m_title = nullptr;
    QCheckBox* m_showComposer = nullptr;
    QLineEdit* m_composer = nullptr;
    QLineEdit* m_partName = nullptr;
    QLabel* m_typeLabel = nullptr;
    QComboBox* m_type = nullptr;
    std::array<QLineEdit*, kValueCount> m_values{};
    QCheckBox* m_insertClefs = nullptr;
    QPushButton* m_pageSetup = nullptr;
    QPushButton* m_tempo = nullptr;
};
