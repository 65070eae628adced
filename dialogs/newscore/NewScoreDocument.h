#pragma once

class CParlivento4Doc;

// Makes the score of a new score document: runs the new-score dialog and builds the score it describes, from a
// template score of the program folder or from the custom set-up. False when the user cancels or the template
// score cannot be read (reported with its file name); the document is then given up.
bool MakeNewScoreForDocument(CParlivento4Doc& document);
