#pragma once

#include <cstdint>

#include <QDialog>

#include "core/LogFont.h"

class QCheckBox;
class QLineEdit;

// What the Header dialog edits: the score's title and composer, the current part's name, whether the title and the
// composer are shown, and the fonts and colours (COLORREFs) of the title and composer text styles.
struct THeaderValues {
    QString title;
    QString composer;
    QString partName;
    bool showTitle = false;
    bool showComposer = false;
    bool showPartName = true;
    TLogFont titleFont;
    std::uint32_t titleColour = 0;
    TLogFont composerFont;
    std::uint32_t composerColour = 0;
};

// "Header": the first page's title block. Typing the first letter of a text ticks its box; clearing it does not
// untick. "Set Font..." chooses a style's font, then its colour.
class CFirstPageDlg : public QDialog {
public:
    enum : int {
        kDialogId = 170,
        kTitleEdit = 1152,
        kComposerEdit = 1153,
        kPartEdit = 1154,
        kShowTitle = 1040,
        kShowComposer = 1041,
        kShowPart = 1042,
        kTitleFont = 2012,
        kComposerFont = 2016
    };

    explicit CFirstPageDlg(QWidget* parent = nullptr);

    void SetValues(const THeaderValues& values) { m_values = values; }
    const THeaderValues& GetValues() const { return m_values; }

    void OnInitDialog();
    int DoModal();
    void accept() override;

private:
    void OnTyped(QLineEdit* edit, QCheckBox* box);

    THeaderValues m_values;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_composer = nullptr;
    QLineEdit* m_part = nullptr;
    QCheckBox* m_showTitle = nullptr;
    QCheckBox* m_showComposer = nullptr;
    QCheckBox* m_showPart = nullptr;
};
