#pragma once

// The Begin Recognition dialog (template 11007): the user collects image files and their pages into a list (Add
// Files, dropped files, the application's image file), orders and removes them, previews a page, saves the listed
// pages into one TIFF file and sets the recognition options. "Begin Recognition" hands a header entry and the pages
// to the caller's recognition list.
//
// The dialog owns the entries of its list until it hands them over; the caller's list is not owned.

#include <memory>
#include <string>
#include <vector>

#include "shell/RecogOpt.h"

class CPreviewWnd;
class CRecogItem;
class CRecogList;
class QListWidget;
class QTabBar;

class CRecognitionDlg : public CRecogOpt {
public:
    enum : int {
        kTemplateId = 11007,
        kPreviewId = 1088,
        kListId = 1120,
        kTabsId = 1167,
        kAddId = 1024,
        kRemoveId = 1025,
        kUpId = 1026,
        kDownId = 1027,
        kSaveAsId = 1028,
        kGroupId = 1029,
        kRefreshId = 1040,
        kFilterSetting = 527,
        kFolderSetting = 269,
    };

    explicit CRecognitionDlg(QWidget* parent = nullptr);
    ~CRecognitionDlg() override;

    // The list that OK fills (not owned).
    void SetRecogList(CRecogList* list) { m_recogList = list; }

    void OnInitDialog() override;

    // Lists every page of an image file (a PDF file is converted into a TIFF file beside it first); the page
    // count, 0 after a failure (said in a message box captioned with the path).
    int AddFileToList(const std::string& path);
    void OnAddFiles();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    // Writes every listed page into one TIFF file and lists that file instead; false when nothing was saved.
    bool OnSaveAs();
    void OnListSelChange();
    void OnTabChange(int tab);

    int GetEntryCount() const { return static_cast<int>(m_items.size()); }
    std::string GetEntryText(int index) const;
    const CRecogItem* GetEntryItem(int index) const;
    // The selected rows, ascending.
    std::vector<int> GetSelection() const;
    void SetSelection(const std::vector<int>& rows);
    CPreviewWnd* GetPreview() const { return m_preview; }

    void accept() override;
    void reject() override;

protected:
    void dragEnterEvent(class QDragEnterEvent* event) override;
    void dropEvent(class QDropEvent* event) override;

private:
    void UpdateButtons();
    void AppendEntry(const QString& text, std::unique_ptr<CRecogItem> item);
    void RemoveEntry(int row);
    void SwapEntries(int a, int b);
    void ShowPageOf(int row);
    void FreeEntries();

    QListWidget* m_list = nullptr;      // owned by the dialog
    CPreviewWnd* m_preview = nullptr;   // owned by the dialog
    QTabBar* m_tabs = nullptr;          // owned by the dialog
    CRecogList* m_recogList = nullptr;  // not owned
    std::vector<std::unique_ptr<CRecogItem>> m_items;  // one per row of the list, owned until handed over
};

// The path with its extension (from the last "." of the file name, not of a folder) replaced by `extension`
// (with its dot); a name whose extension already is `extension` in any case is kept as it is.
std::string ReplaceExtension(const std::string& path, const std::string& extension);
