#pragma once

class COperationTransaction;
class CParlivento4Doc;
class CPart;
class CScore;
class CScoreEditor;
class IProgress;
class QWidget;
struct TFormatScoreValues;

// Edit > Format Score of a score view: the dialog preset from where the editor stands, then what it chose applied to
// the current part in one undo step "Format score" under a progress window. False when cancelled.
bool RunFormatScore(CScoreEditor& editor, CParlivento4Doc& document, QWidget* parent);

// What Format Score does with the dialog's values: the ticked passes over the part (indents, measures per line,
// spacing, the measures' contents spaced afresh), four progress steps, one undo step; the score's flag of a
// recognised layout is cleared.
void ApplyFormatScore(CScore& score, CPart& part, COperationTransaction& transaction, const TFormatScoreValues& values,
                      bool metric, IProgress* progress);

// Edit > Score Header: title, composer, part name, their show flags and the title and composer fonts, in one undo
// step "Change header". False when cancelled.
bool RunScoreHeader(CScoreEditor& editor, QWidget* parent);
