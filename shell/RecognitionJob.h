#pragma once

// The score document's recognition job: the pages to recognise are gathered (the image file that the image window
// or the scanner handed over, with the Recognition Options, or the Begin Recognition dialog's list), their largest
// extents measured, and the recognition batch run with one worker per processor under the multi-thread progress
// dialog. A recognised score becomes the document's, named "<group>.enf" in the first image's folder.

#include <memory>
#include <string>

class CParlivento4App;
class CParlivento4Doc;
class CRecogList;

// The page list of a new job, or null when the user cancelled a dialog. The first entry is a group entry whose
// path is the name of the new document without extension.
std::unique_ptr<CRecogList> BuildRecognitionJob(CParlivento4App& app);
// The largest page width and height in inches over the pages whose resolution lies within 100 to 1200 dpi; pages
// that cannot be read do not count. The sizes are read from the pages' headers: no page is decoded.
void MeasurePageExtents(CRecogList& list);
// The new document's name: the group entry's name in the folder of the first page, with ".enf".
std::string RecognitionDocumentName(CRecogList& list);
// The recognize hook of new documents: the whole job; true when a score was recognised into the document.
bool RecognizeImages(CParlivento4Doc& document);
