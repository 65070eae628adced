#pragma once

#include <QDialog>
#include <QString>

#include "core/textstyles/ExpressionTexts.h"

class QComboBox;
class QLabel;
class QRadioButton;

// "Expression" (dialog 349): the text of an expression mark, typed or picked from the known expressions of one
// language ("expressions.dat", read each time the dialog opens), with the explanation of the text shown under
// "Definition". The language chosen stays for the next opening while the program runs.
class CExpressionDlg : public QDialog {
public:
    enum : int {
        kDialogId = 349,
        kText = 2036,
        kItalian = 1179,
        kGerman = 1180,
        kFrench = 1181,
        kEnglish = 1182,
        kDescription = 2092
    };

    explicit CExpressionDlg(QWidget* parent = nullptr);

    void SetText(const QString& text) { m_text = text; }
    QString GetText() const { return m_text; }

    // Reads the list from the program folder's file and fills the controls; DoModal runs the dialog.
    void OnInitDialog();
    // The same with the entries of a list given (for tests and callers that hold one).
    void OnInitDialog(CExpressionList list);
    int DoModal();

    // The program-wide language of the radio group: 0 Italian, 1 German, 2 French, 3 English.
    static int GetLanguage();
    static void SetLanguage(int language);
    QString GetDescription() const;

    void OnLanguage(int language);
    void accept() override;

private:
    void FillCombo();
    void LookUpDescription();

    CExpressionList m_list;
    QString m_text;
    QComboBox* m_combo = nullptr;
    QRadioButton* m_languages[CExpressionList::kLanguageCount] = {};
    QLabel* m_description = nullptr;
};
