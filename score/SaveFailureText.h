#pragma once

#include <string>

class CEnfWriter;
class CScore;

// Why the save of `score` through `writer` failed, in words for the message "The file ... could not be saved: ...":
// a record too long for the format's 16-bit record length is named as the user knows it (a staff by its number,
// name and part, with what fills its record), else the writer's own words. `fileExisted` adds what became of the
// file already on disk, which a failed save leaves as it was.
std::string SaveFailureText(const CScore& score, const CEnfWriter& writer, bool fileExisted);
