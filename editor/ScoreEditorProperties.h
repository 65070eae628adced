#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "editor/ScoreEditorHooks.h"

class CExpressionChunk;
class CPageStaff;
class CTempoMarkChunk;

// The dialogs of the property clicks that the editor fills and applies itself: the metronome mark's and the
// expression's. The program installs them (ScoreProperties::SetDialogs); a dialog it does not have answers
// nothing, as without dialogs at all, and then nothing opens. An answer of nothing is Cancel.
class IPropertyDialogs {
public:
    virtual ~IPropertyDialogs() = default;
    virtual std::optional<TTempoMarkValues> EditTempoMark(const TTempoMarkValues& shown)
    {
        (void)shown;
        return std::nullopt;
    }
    virtual std::optional<std::string> EditExpressionText(const std::string& text)
    {
        (void)text;
        return std::nullopt;
    }
};

// The bodies that fill and apply the property dialogs of the other notation objects, chosen by the four-character
// tag of the object under the pointer. The program installs them (ScoreProperties::SetBodies); a body that is not
// there opens nothing and answers false, so the press goes on as without a dialog.
class IPropertyBodies {
public:
    virtual ~IPropertyBodies() = default;
    // The body of `tag` for the hot element; true when it took the press.
    virtual bool EditObject(CScoreEditor& editor, std::uint32_t tag, CLayoutRect& hot) = 0;
    // The staff properties of the staff row whose bracket or name area was clicked.
    virtual bool EditStaff(CScoreEditor& editor, CPageStaff& staff) = 0;
};

// Properties by a click: the Properties mode's press (and a double click) opens the dialog of the object under the
// pointer.
namespace ScoreProperties {

void SetDialogs(IPropertyDialogs* dialogs);
IPropertyDialogs* GetDialogs();
void SetBodies(IPropertyBodies* bodies);
IPropertyBodies* GetBodies();

// Whether objects of the tag have a property body of IPropertyBodies ("acc~", "arpg", "brln", "cre~", "dyns",
// "dyn~", "kysg", "note", "rest", "slu~", "temp", "tmsg", "tri~", "tup~").
bool HasPropertyBody(std::uint32_t tag);
// The dispatch: true when the press was taken (always in the full-page preview, where nothing opens). Without a
// dialog opened the line's page breaks are counted again and the answer is false.
bool OpenPropertiesAt(CScoreEditor& editor, const CHitPoint& point);
// A metronome mark written as text shows its beat, dots and tempo; OK sets them in one step. A mark drawn by the
// tempo controller opens nothing.
void EditTempoMarkProperties(CScoreEditor& editor, CTempoMarkChunk* mark);
// The expression's text, or a new expression's at page x of the current staff row: OK with a text records
// "Change expression" or "Insert expression"; Cancel or an empty text records nothing.
void EditExpression(CScoreEditor& editor, std::int32_t x, CExpressionChunk* expression);

}  // namespace ScoreProperties
