#pragma once

// A score column relinked into its neighbour (its measures moved into the neighbour's cells, the column deleted):
// the MIDI events of the column's twin that no score object renders (events made in the MIDI views, in the
// master track of the part) move into the neighbour's twin, with undo, instead of going with the column.

class COperationTransaction;
class CSystem;

void MidiSyncColumnRelinked(COperationTransaction& transaction, CSystem& column, CSystem& into);
