#pragma once

#include <optional>
#include <vector>

#include <QDialog>
#include <QPixmap>
#include <QString>

#include "core/textstyles/TextStyles.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "New Text Style" (dialog 209): the name of a new style, empty at start.
class CTextStylesNewDlg : public QDialog {
public:
    enum : int { kDialogId = 209, kNameEdit = 1152 };

    explicit CTextStylesNewDlg(QWidget* parent = nullptr);
    QString GetName() const;

private:
    QLineEdit* m_name = nullptr;
};

// "Text Style Library" (dialog 341): the styles of the program-wide library in a sorted list of several
// selections. "Remove" takes the selected styles out of the library (Cancel puts them back at its end); OK hands
// back copies of the selected styles. Each item carries the index of its style in the library, so styles of equal
// or case-different names are told apart. The library is the caller's and outlives the dialog.
class CTextStylesLibDialog : public QDialog {
public:
    enum : int { kDialogId = 341, kList = 2034, kHint = 2035, kRemove = 2012 };

    explicit CTextStylesLibDialog(CETextStyleArray& library, QWidget* parent = nullptr);

    // The styles chosen with OK, in library order.
    const std::vector<tagETextStyle>& GetChosen() const { return m_chosen; }
    // Selects the items of these library indices (for scripted use).
    void SelectLibraryIndices(const std::vector<int>& indices);

    void OnRemove();
    void accept() override;
    void reject() override;

private:
    void Fill();
    // The library indices of the selected items, ascending.
    std::vector<int> SelectedIndices() const;

    CETextStyleArray& m_library;  // not owned
    std::vector<tagETextStyle> m_chosen;
    std::vector<tagETextStyle> m_removed;
    QListWidget* m_list = nullptr;
};

// "Text Styles" (dialog 208): edits a copy (the working set) of the style set handed in: fonts and colours of the
// styles, new styles, removal of the score's own styles (from index 5 on), export of a style to the library and
// import from it. OK writes the styles that came from the handed-in set back to their places and appends the new
// ones; removed styles keep their slots there, and their source indices are listed for the caller, which gives
// their texts the default style. The handed-in set is the caller's and outlives the dialog.
class CTextStylesDlg : public QDialog {
public:
    enum : int {
        kDialogId = 208,
        kList = 1120,
        kPreview = 1076,
        kNewStyle = 1024,
        kFont = 1025,
        kRemove = 1026,
        kAddToLibrary = 2012,
        kImport = 2016
    };
    static constexpr int kPreviewWidth = 320;
    static constexpr int kPreviewHeight = 72;

    CTextStylesDlg(CETextStyleMgr& source, QString sample, QWidget* parent = nullptr);

    void SetCurrentIndex(int index) { m_current = index; }
    void SetRestricted(bool restricted) { m_restricted = restricted; }

    // Fills the list and the preview (before the dialog shows); DoModal runs it and answers the exec code.
    void OnInitDialog();
    int DoModal();

    // The working set's style shown, by its index there; the working set's size and one of its styles.
    int GetCurrentIndex() const { return m_current; }
    int GetWorkingCount() const { return static_cast<int>(m_working.size()); }
    const tagETextStyle& GetWorkingStyle(int index) const { return m_working.at(static_cast<std::size_t>(index)).style; }
    // After OK: the index, in the handed-in set as the dialog left it, of the style current at the end; and the
    // source indices of the styles removed.
    int GetChosenIndex() const;
    const std::vector<int>& GetRemoved() const { return m_removed; }
    const QPixmap& GetPreview() const { return m_preview; }

    // The handlers of the list and the buttons.
    void OnSelect(int row);
    void OnFont();
    void OnNewStyle();
    void OnRemove();
    void OnAddToLibrary();
    void OnImport();
    void accept() override;

protected:
    // The font and colour chooser; true when the user chose both.
    virtual bool ChooseFont(TLogFont& font, std::uint32_t& colour);
    // The name of a new style; nothing when the name dialog was cancelled.
    virtual std::optional<QString> AskNewName();
    // Runs the library dialog; its exec code.
    virtual int RunLibraryDialog(CTextStylesLibDialog& dialog);

private:
    // A style of the working set and its index in the handed-in set (-1 for a style made or imported here).
    struct TWorkingStyle {
        tagETextStyle style;
        int source = -1;
    };

    // Appends a style made or imported here with a list item; answers its row.
    int AppendStyle(const tagETextStyle& style);
    // The list item's working index at a row; -1 when none.
    int IndexAtRow(int row) const;
    int RowOfIndex(int index) const;
    void SelectRow(int row);
    void UpdateButtons();
    void DrawPreview();

    CETextStyleMgr& m_source;  // not owned
    QString m_sample;
    std::vector<TWorkingStyle> m_working;
    std::vector<int> m_removed;
    int m_current = 0;
    int m_chosenAfterOk = -1;  // the chosen index once OK wrote the styles back
    bool m_restricted = false;
    QPixmap m_preview;

    QListWidget* m_list = nullptr;
    QLabel* m_previewLabel = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_export = nullptr;
};
