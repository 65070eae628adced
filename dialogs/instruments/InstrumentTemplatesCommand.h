#pragma once

class COperationTransaction;
class CParlivento4Doc;
class CScore;
class QWidget;

// The instrument templates dialog on a copy of the score's templates; OK replaces them in one undoable step
// "Change score voices". False when the user cancels.
bool EditScoreInstrumentTemplates(CScore& score, COperationTransaction& transaction, QWidget* parent);

// Edit > Instrument Templates of a score document: the same for the document's score. False when the document has
// no score or the user cancels.
bool EditInstrumentTemplates(CParlivento4Doc& document);
