#pragma once

#include <optional>

class CParlivento4Doc;
class QWidget;
struct TTempoMarkValues;

// Runs the tempo dialog on a beat note, its dots and a tempo; the values chosen on OK, nothing on Cancel. With
// `askVisibility` the dialog also asks whether the mark shows, starting from the start values' choice.
std::optional<TTempoMarkValues> AskTempo(const TTempoMarkValues& start, QWidget* parent, bool askVisibility = false);

// Edit > Default Tempo of a score document: the tempo dialog on the score's default tempo; OK records the new one as
// an undoable step. False when the document has no score or the user cancels.
bool EditDefaultTempo(CParlivento4Doc& document);
