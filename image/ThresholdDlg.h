#pragma once

// The threshold that turns a grey page into black and white (template 300 "Thresholding"), on a slider from
// "Lightest" (0) to "Darkest" (255), with a Preview button. Preview ends the dialog with 2012 after remembering
// where it stood, so that a caller that shows the result and runs the same dialog object again reopens it in
// place.

#include <QDialog>
#include <QRect>

class QLabel;
class QSlider;

class CThresholdDlg : public QDialog {
public:
    enum : int { kTemplateId = 300, kSliderId = 1156, kTextId = 2033, kPreviewId = 2012 };

    explicit CThresholdDlg(QWidget* parent = nullptr);

    int GetThreshold() const { return m_threshold; }
    void SetThreshold(int threshold) { m_threshold = threshold; }
    // Hides the explanation that the page was saved as grey.
    void HideText() { m_showText = false; }
    // The place remembered by Preview (empty before).
    QRect GetRememberedRect() const { return m_rect; }

    void OnInitDialog();
    // 1 (OK), 2 (Cancel) or 2012 (Preview).
    int DoModal();
    // OK: what the dialog shows is kept (also when a driver or a test accepts it).
    void accept() override;

    // The user's threshold for a grey page the image loader reads, starting from `initial`: the slider's value
    // after OK, else `initial` (Preview ends the question as Cancel does). Safe to call from any thread: the
    // dialog runs on the user-interface thread.
    static int AskThreshold(int initial);
    // Makes the image loader ask with this dialog.
    static void Install();

private:
    void OnPreview();

    int m_threshold = 0;
    QSlider* m_slider = nullptr;  // owned by the dialog
    QLabel* m_text = nullptr;     // owned by the dialog
    bool m_showText = true;
    QRect m_rect;
};
