#pragma once

#include <string>

class COperationTransaction;
class CParlivento4Doc;
class CScore;
class QWidget;

// The instrument templates dialog on a copy of the score's templates; OK replaces them in one undoable step
// "Change score voices". False when the user cancels.
bool EditScoreInstrumentTemplates(CScore& score, COperationTransaction& transaction, QWidget* parent);
// The same for picking a new part's template: the dialog begins by adding a template, and OK counts only with a
// template selected, whose name is handed back. False, with nothing changed, when the user cancels or picks none.
bool PickScoreInstrumentTemplate(CScore& score, COperationTransaction& transaction, QWidget* parent,
                                 std::string& pickedName);

// Edit > Instrument Templates of a score document: the same for the document's score. False when the document has
// no score or the user cancels.
bool EditInstrumentTemplates(CParlivento4Doc& document);
