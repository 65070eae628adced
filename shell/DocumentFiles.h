#pragma once

#include <initializer_list>
#include <string>

// Small rules of the score document's file handling, shared by opening, Save and Save As.

// The extension of a path's file name, lower-cased, without the dot: the text after the last "." of the part
// after the last "\" or "/" (a dot in a folder name is no extension). Empty when the file name has no dot.
std::string FileExtension(const std::string& path);

// The path without the extension of its file name (from the last "." of the file name on).
std::string WithoutExtension(const std::string& path);

// `text` with each `marker` replaced, in order, by the next value.
std::string FillPlaces(std::string text, std::initializer_list<std::string> values, const std::string& marker = "%s");

// The export type that filter `index` (0-based) of the Save As list stands for: list 66 of a score document,
// list 69 of a MIDI-only document. -1 for an index outside the table (the score table holds two types past the
// end of its list).
int SaveAsType(bool scoreDocument, int index);
// The Save As filter list of a score document (66) or a MIDI-only document (69), in the file choosers' form.
std::string SaveAsFilter(bool scoreDocument);
// The extension (with its dot) that a chosen name without one gets for an export type.
std::string DefaultExtension(unsigned type);
