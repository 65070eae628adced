#pragma once

#include <vector>

#include <QDialog>
#include <QString>

#include "score/ImageAssociation.h"

class CPreviewWnd;
class QCheckBox;
class QListWidget;
class QPushButton;
class QTreeWidget;

// "Associate Image Files": every score page with the image page it was recognised from. The user loads image files
// (TIFF, BMP, or PDF converted to TIFF), previews their pages and pairs them with score pages one by one; the
// caller writes the associations back into the parts after OK. The dialog changes only the records of its list.
class CAssociateDlg : public QDialog {
public:
    enum : int {
        kDialogId = 207,
        kPageList = 1121,
        kImageList = 1120,
        kPreview = 1119,
        kAssociate = 1025,
        kLoadImage = 1024,
        kPreviewCheck = 1040
    };
    // Application setting: the preview is on.
    static constexpr int kPreviewSetting = 96;

    explicit CAssociateDlg(QWidget* parent = nullptr);

    // One record per page of every part, in part and page order, and the number of parts of the score.
    void SetAssociations(CImageAssociationList associations, int partCount);
    const CImageAssociationList& GetAssociations() const { return m_associations; }

    void OnInitDialog();
    int DoModal();

    // What a record's image column shows: nothing without pages, the file's name alone for a one-page file, else
    // the name with the page.
    static QString ImageText(const TImageAssociation& record);
    // A score row's first column: "page n" with fewer than two parts, else "part m, page n".
    static QString PageText(const TImageAssociation& record, int partCount);

    // The buttons' work, also for callers that fill the image list themselves.
    void LoadImageFiles(const std::vector<std::string>& paths);
    void Associate();
    int GetImageEntryCount() const { return static_cast<int>(m_images.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnLoadImage();
    void AddImageFile(const std::string& path);
    void UpdatePreview();

    CImageAssociationList m_associations;
    int m_partCount = 1;
    std::vector<TImageAssociation> m_images;  // the records of the image list's entries, entry by entry
    QTreeWidget* m_pageList = nullptr;
    QListWidget* m_imageList = nullptr;
    CPreviewWnd* m_preview = nullptr;
    QPushButton* m_associateButton = nullptr;
    QCheckBox* m_previewCheck = nullptr;
};
