#pragma once

class CParlivento4Doc;

// The score of a document made for a MIDI-to-notation conversion: a new score filled by the current conversion
// session (CMidiToScoreSession) on the worker thread of a progress dialog with the status "MIDI to Score
// converting.\nPlease wait...". False, with the document left without a score, when there is no current session.
bool ConvertMidiToScoreForDocument(CParlivento4Doc& document);
