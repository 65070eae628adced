#pragma once

#include <cstdint>
#include <functional>

class CLayoutRect;
class CScoreEditor;
class QDialog;

// The editor's uses of the two-value property dialog: hairpins ("dyn~"), crescendo and decrescendo lines ("cre~"),
// slurs ("slu~"), accelerando, descelerando and ritenuto lines ("acc~"), dynamic marks ("dyns") and tempo words
// ("temp"). Each fills the dialog from the clicked object and the stored defaults; on OK it stores the factory
// values (after "Reset Defaults") and the dialog's values (with "future files"), then changes the object or every
// object of its kind.
// False when the tag is none of these or the object is missing (the press goes on); `run` runs the dialog.
bool EditWithTwoValueDialog(CScoreEditor& editor, std::uint32_t tag, CLayoutRect& hot,
                            const std::function<bool(QDialog&)>& run);
