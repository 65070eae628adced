#pragma once

class CParlivento4Doc;

// Edit > Instrument Templates of a score document: the dialog on a copy of the score's templates; OK replaces
// them in one undoable step "Change score voices". False when the document has no score or the user cancels.
bool EditInstrumentTemplates(CParlivento4Doc& document);
