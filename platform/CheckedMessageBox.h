#pragma once

#include <array>
#include <string>
#include <string_view>

#include <QDialog>

#include "platform/Ui.h"

class QCheckBox;
class QLabel;
class QPushButton;

// A message box with a check box that lets the user turn a message or question off for the future. It behaves
// like a standard message box (icon, button set, return codes; see platform::CheckedRequest) but lays itself out
// to its texts and can carry up to three buttons with texts of the caller's choosing. The box keeps nothing: the
// caller passes its setting in as the check state and writes the returned state back.
//
// Model code asks through platform::Ui (the program-wide functions at the end of this file), so tests answer from
// a script; the Qt user interface shows this box.
class CCheckedMessageBox : public QDialog {
    Q_OBJECT

public:
    // Control ids of the box.
    enum : int { kButton1 = 1, kButton2 = 2, kButton3 = 1024, kCheckBox = 1040, kIcon = 1088, kText = 1089 };

    explicit CCheckedMessageBox(QWidget* parent = nullptr);

    // The show functions set the members, arm the box and run it; each answers the button's code (see
    // platform::CheckedRequest) or -1 when the box did not run.
    int ShowTexts(const std::string& caption, const std::string& text, const std::string& checkText, unsigned type,
                  int checkState);
    int ShowIds(unsigned captionId, unsigned textId, unsigned checkTextId, unsigned type, int checkState);
    int ShowButtonTexts(unsigned captionId, unsigned textId, unsigned checkTextId, const std::string& button1,
                        const std::string& button2, const std::string& button3, int checkState);
    int ShowButtonIds(unsigned captionId, unsigned textId, unsigned checkTextId, unsigned button1Id,
                      unsigned button2Id, unsigned button3Id, unsigned extraType, int checkState, int defaultButton);
    int ShowWithIds(unsigned captionId, const std::string& text, unsigned button1Id, unsigned button2Id);
    // Takes every member from `request`, arms the box and runs it.
    int Show(const platform::CheckedRequest& request);

    // Sets the members and arms the box without running it.
    void Arm(const platform::CheckedRequest& request);
    bool IsArmed() const { return m_armed; }
    // Runs the box modally when it is armed (laying it out first), else answers -1 and shows nothing. The box is
    // disarmed when it closes.
    int DoModal();
    // Lays the box out for its members: title, icon, texts, sizes and places, check state, the buttons of the set.
    void InitDialog();

    int GetCheckState() const { return m_checkState; }

    // Lines of a message: a new line starts at each "\n" and at each "\r", so "a\r\nb" has three.
    static int CountLines(std::string_view text);
    // The height of buttons of height `height` whose texts hold up to k line breaks: each break adds three
    // quarters of the height.
    static int GrownButtonHeight(int height, const std::array<std::string, 3>& texts);
    // The icon that the type's bits 4 to 7 choose.
    static platform::Icon IconOf(unsigned type);

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    void OnButton(int button);
    QPushButton* Button(int button) const;
    std::string ButtonText(int button) const;
    void Disarm();

    // What the box asks: caption, text, check text, type, custom button texts, default button, with check box.
    platform::CheckedRequest m_request;
    int m_checkState = 0;  // in and out
    bool m_armed = false;

    QLabel* m_icon = nullptr;
    QLabel* m_message = nullptr;
    QCheckBox* m_checkBox = nullptr;
    std::array<QPushButton*, 3> m_buttons{};
};

// Requests of the show functions, shared by the box and the program-wide functions.
platform::CheckedRequest CheckedRequestTexts(const std::string& caption, const std::string& text,
                                             const std::string& checkText, unsigned type, bool checked);
platform::CheckedRequest CheckedRequestIds(unsigned captionId, unsigned textId, unsigned checkTextId, unsigned type,
                                           bool checked);
// Custom buttons: set 3 with three texts, set 4 without button 3, set 0 without button 2.
platform::CheckedRequest CheckedRequestButtonTexts(unsigned captionId, unsigned textId, unsigned checkTextId,
                                                   const std::array<std::string, 3>& buttons, bool checked);
// Custom buttons by string id (0 for none), with the extra type flags (the icon) OR-ed in.
platform::CheckedRequest CheckedRequestButtonIds(unsigned captionId, unsigned textId, unsigned checkTextId,
                                                 const std::array<unsigned, 3>& buttonIds, unsigned extraType,
                                                 bool checked, int defaultButton);

// Two buttons by string id (answering 6 and 7) under a caption id, a ready text, no check box.
platform::CheckedRequest CheckedRequestWithIds(unsigned captionId, const std::string& text, unsigned button1Id,
                                               unsigned button2Id);

// Program-wide questions through platform::Ui, over the main window. When `state` is null the check box starts
// ticked; otherwise it starts as *state, and *state receives the check box's state when the box closes. Each
// answers the button's code.
int CheckedMessageBoxIds(unsigned captionId, unsigned textId, unsigned checkTextId, unsigned type, bool* state);
int CheckedMessageBoxTexts(unsigned captionId, unsigned textId, unsigned checkTextId, const std::string& button1,
                           const std::string& button2, const std::string& button3, bool* state);
// As ShowWithIds: answers 6 for the first button, 7 for the second.
int CheckedMessageBoxWithIds(unsigned captionId, const std::string& text, unsigned button1Id, unsigned button2Id);
int CheckedMessageBoxFull(unsigned captionId, unsigned textId, unsigned checkTextId, unsigned button1Id,
                          unsigned button2Id, unsigned button3Id, unsigned type, bool* state, int defaultButton);
