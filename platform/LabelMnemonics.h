#pragma once

class QCoreApplication;

namespace platform {

// Makes the "&" of a dialog label a keyboard mnemonic, as the dialog resources meant it: when a label of a dialog
// shows, its text is taken as plain text (never as HTML, where "&not" would read as a sign) and the control that
// follows it takes its mnemonic; a label with no control after it drops the "&" ("&&" stays one "&").
void InstallLabelMnemonics(QCoreApplication& application);

}  // namespace platform
