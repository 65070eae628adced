#pragma once

// The information dialog of a page image (template 136 "Image Info"): its name, folder, type, page, bit depth,
// size and resolution in a unit the user chooses (pixels, inches or millimetres), with a thumbnail. The unit is
// kept in setting 193 when the dialog closes with OK.
//
// The image is not owned; it must live until the dialog has run.

#include <string>

#include <QDialog>

struct ImgBitmap;
class CPreviewWnd;
class QButtonGroup;
class QLabel;

class CImageInfoDlg : public QDialog {
public:
    enum : int {
        kTemplateId = 136,
        kPreviewId = 1119,
        kTitleId = 1088,
        kPageId = 1089,
        kTypeId = 1090,
        kFolderId = 1091,
        kBitsId = 1093,
        kWidthId = 1094,
        kWidthUnitId = 1095,
        kHeightId = 1096,
        kHeightUnitId = 1097,
        kXResolutionId = 1098,
        kXResolutionUnitId = 1099,
        kYResolutionId = 1100,
        kYResolutionUnitId = 1101,
        kPixelId = 1056,  // the unit buttons: Pixel, Inch, Milimeter
        kUnitSetting = 193,
    };

    explicit CImageInfoDlg(QWidget* parent = nullptr);

    void SetImage(const ImgBitmap* image) { m_image = image; }
    // Folder, title and type from a path with "\" or "/" separators; the page as given (from 1).
    void SetFileAndPage(const std::string& path, int page);
    // The bit depth before any conversion; 0 takes the image's own.
    void SetSourceDepth(int depth) { m_sourceDepth = depth; }

    const std::string& GetTitle() const { return m_title; }
    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetType() const { return m_type; }
    int GetPage() const { return m_page; }

    // Fills the controls: the thumbnail, then (with an image) the unit from setting 193 and the values.
    void OnInitDialog();
    // Writes the values in the chosen unit (0 pixels, 1 inches, 2 millimetres).
    void UpdateValues();
    int DoModal();
    // OK: what the dialog shows is kept (also when a driver or a test accepts it).
    void accept() override;

private:
    QLabel* AddValue(class QFormLayout* form, const char* label, int id);

    CPreviewWnd* m_preview = nullptr;  // owned by the dialog
    std::string m_title;
    int m_page = 0;
    std::string m_type;
    std::string m_folder;
    const ImgBitmap* m_image = nullptr;  // not owned
    int m_sourceDepth = 0;
    QButtonGroup* m_units = nullptr;  // owned by the dialog
};

// Shows the information dialog for page `pageIndex` (from 0) of an image file; nothing happens for an empty path,
// a file that cannot be read or a page beyond the file.
void ShowPageImageInfo(const std::string& path, int pageIndex, QWidget* parent = nullptr);
