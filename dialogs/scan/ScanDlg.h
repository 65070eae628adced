#pragma once

// The scan dialog (template 130, "Scan"): a prescan at 100 dpi shown in a thumbnail, on which the user frames the
// part to scan; resolution (advised from the prescan's staff interline), brightness, straightening, inversion;
// one or more pages from the flatbed (with "Place next page into scanner." between them) or every page of the
// document feeder. It ends with OK and up to 32 scanned pages in the working polarity, or with Cancel.
//
// Scans run through the scan front end: each one waits for the scanner's worker thread while the dialog's events
// go on, so that Cancel stops a scan under way.

#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "image/GearHandles.h"
#include "image/GearScanState.h"
#include "image/ImgBitmap.h"

class CPreviewWnd;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSpinBox;

class CScanDlg : public QDialog {
public:
    enum : int {
        kTemplateId = 130,
        kScan = 1024,
        kPrescan = 1025,
        kDefault = 1026,
        kPreviewArea = 1088,
        kStatus = 1094,
        kScanWindow = 1095,
        kResolutionBar = 1169,
        kResolutionText = 1089,
        kBrightnessBar = 1170,
        kBrightnessText = 1097,
        kAutoResolution = 1045,
        kAutoFrame = 1042,
        kPrescanOnOpen = 1041,
        kDeskew = 1040,
        kPages = 1152,
        kSource = 1137,
        kMultiple = 1046,
        kInvert = 1043,
    };
    // Bits of setting 208.
    enum : std::uint32_t {
        kFlagDeskew = 0x2,
        kFlagPrescan = 0x4,
        kFlagAutoFrame = 0x10,
        kFlagInvert = 0x20,
        kFlagAutoResolution = 0x80,
        kFlagMultiple = 0x100,
    };

    explicit CScanDlg(QWidget* parent = nullptr);
    ~CScanDlg() override;

    // Reads the settings and fills the controls (done by DoModal).
    void OnInitDialog();
    int DoModal();

    // The scanned pages, handed over (the dialog keeps none afterwards).
    std::vector<ImgBitmapPtr> TakePages();
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }

    // The commands.
    void OnPrescan();
    void OnScan();
    void OnDefault();
    void OnDeskew();
    void OnCropping();
    void OnAutoResolution();
    void OnMultiple();
    void reject() override;

    int GetResolution() const { return m_resolution; }
    int GetAdvisedResolution() const { return m_advised; }
    int GetBrightness() const { return m_brightness; }
    double GetPrescanSkew() const { return m_skew; }
    bool HasPrescan() const { return m_prescanPresent; }
    GearRect GetCropRect() const { return m_crop; }
    void SetCropRect(const GearRect& crop);
    CPreviewWnd* GetPreview() const { return m_preview; }
    // The scan frame in inches from the crop rectangle on the thumbnail; the whole area without one.
    GearScanFrame GetScanFrame() const;

    // Pure rules of the dialog, for its tests.
    // The pages a run aims at: scanned + wanted, at most 32.
    static int TargetCount(int scanned, int wanted);
    // Half the width of the zones around the crop frame's edges.
    static int EdgeZoneHalfWidth(const GearRect& crop);
    // Sum of the flags of the edge zones holding `point` (1 left, 2 top, 4 right, 8 bottom), clipped to `client`.
    static int EdgeFlags(const GearRect& crop, QPoint point, const QRect& client);
    static Qt::CursorShape CursorOfFlags(int flags);
    static GearRect NormalizeCrop(const GearRect& crop);
    // The frame for a crop on a thumbnail of `thumbnail` size reduced by `scale` from a 100-dpi prescan.
    static GearScanFrame FrameFromCrop(const GearRect& crop, QSize thumbnail, int scale);
    // The resolution after a scroll-bar action (QAbstractSlider::SliderAction) from `current`.
    static int ScrollResolution(int current, int action, int position);
    static int ScrollBrightness(int current, int action, int position);
    static std::string BrightnessText(int brightness);

protected:
    // "Place next page into scanner.": OK (Next Page), 1024 (Finish) or Cancel; tests answer it.
    virtual int RunNextPageDialog(int scanned);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ReadControls();
    void ShowResolution();
    void ShowBrightness();
    void SetStatus(const std::string& text);
    void EnableButtons(bool enable);
    void QueueSettings(int dpi);
    void AnalysePrescan(GearHandle scanned);
    void ShowPrescan();
    void FreePrescans();
    void FreePages();
    void EndRun();
    void Finish();
    void ScanFeeder();
    void SaveSettings();
    void PostScan();
    QRect ThumbnailRect() const;

    // Settings and dialog data.
    int m_resolution = 350;
    int m_savedResolution = 350;
    int m_advised = -1;
    int m_brightness = -15;
    int m_pagesToScan = 1;
    int m_source = 0;
    bool m_deskew = true;
    bool m_autoResolution = true;
    bool m_multiple = true;
    bool m_invertDisplay = false;

    // The run.
    std::vector<GearHandle> m_pages; // owned
    int m_target = 0;
    int m_left = 0;
    bool m_runInProgress = false;
    bool m_scanning = false;
    bool m_cancelled = false;
    int m_adviceCount = 0;

    // The prescan.
    GearHandle m_rawPrescan = nullptr; // owned
    GearHandle m_straightPrescan = nullptr; // owned; may be the raw one
    double m_skew = 0.0;
    bool m_prescanPresent = false;
    bool m_pendingPrescan = true;

    // The crop frame, in thumbnail pixels (right and bottom inclusive); empty when none.
    GearRect m_crop;
    bool m_dragging = false;
    int m_dragFlags = 0;

    CPreviewWnd* m_preview = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_scanWindow = nullptr;
    QScrollBar* m_resolutionBar = nullptr;
    QLabel* m_resolutionText = nullptr;
    QScrollBar* m_brightnessBar = nullptr;
    QLabel* m_brightnessText = nullptr;
    QCheckBox* m_autoResolutionBox = nullptr;
    QCheckBox* m_autoFrameBox = nullptr;
    QCheckBox* m_prescanBox = nullptr;
    QCheckBox* m_deskewBox = nullptr;
    QSpinBox* m_pagesEdit = nullptr;
    QComboBox* m_sourceCombo = nullptr;
    QCheckBox* m_multipleBox = nullptr;
    QCheckBox* m_invertBox = nullptr;
    std::vector<QPushButton*> m_buttons;
};

// "Place next page into scanner." (template 204): "Next Page" (OK), "Finish" (1024), "Cancel".
class CScanNextPage : public QDialog {
public:
    enum : int { kTemplateId = 204, kFinish = 1024, kCount = 1088 };
    explicit CScanNextPage(int scanned, QWidget* parent = nullptr);
};

// What becomes of scanned pages: template 182 ("Save As and Begin Recognition" OK, "Open Pages in Image Editor"
// 1024, "Cancel"), or with `nextPage` template 20780 with "Scan Next Page" (1025) first.
class CPostScanDlg : public QDialog {
public:
    enum : int { kTemplateId = 182, kTemplateWithNext = 20780, kOpenInEditor = 1024, kNextPage = 1025 };
    explicit CPostScanDlg(bool nextPage, QWidget* parent = nullptr);
};

// Select Scanner: the devices the scanner library lists, the chosen one kept in the profile.
class CSelectScannerDlg : public QDialog {
public:
    enum : int { kTemplateId = 64930, kList = 1000 };
    explicit CSelectScannerDlg(QWidget* parent = nullptr);
    void accept() override;
};
