#pragma once

#include <string>

// The score file type in the desktop: an XDG MIME type for the program's documents and a desktop entry that
// opens them with the program, with the program's and the documents' icons, written under the user's data folder.

// What RegisterDocumentFileType did.
struct TFileTypeRegistration {
    bool ok = false;           // both files are in place with the wanted contents
    bool changed = false;      // at least one of them was written now
    std::string mimeType;      // "application/x-enf"
    std::string mimeFile;      // "<data>/mime/packages/parlivento-enf.xml"
    std::string desktopFile;   // "<data>/applications/parlivento.desktop"
    std::string programIconFile;   // "<data>/icons/hicolor/scalable/apps/parlivento.svg"
    std::string documentIconFile;  // "<data>/icons/hicolor/scalable/mimetypes/application-x-enf.svg"
};

// Registers the file type of a document template from its document string (fields separated by "\n"; field 4 the
// extension ".enf", field 5 the type id "enffile", field 6 the type name "Enhanced Notation Format"): a MIME type
// "application/x-<extension>" with the glob "*<extension>" and the name as comment, and a desktop entry for the
// program at `programPath` that opens that type; the program's icon "parlivento" and the type's icon
// "application-x-<extension>" under the hicolor icon theme. Each file is written only when it is missing or
// different, so a start that finds them in place writes nothing. Nothing is written when the string has no type id.
TFileTypeRegistration RegisterDocumentFileType(unsigned documentStringId, const std::string& programPath);
TFileTypeRegistration RegisterDocumentFileTypeFromString(const std::string& documentString,
                                                         const std::string& programPath);

// Asks the desktop to re-read the user's MIME types (runs update-mime-database on the user's MIME folder when the
// tool is installed, without waiting for it); false when the tool is missing or could not start.
bool RefreshUserMimeDatabase();

// The icon name of a MIME type, as the freedesktop rules form it: "application/x-enf" -> "application-x-enf".
std::string IconNameOf(const std::string& mimeType);

// The Exec value of a desktop entry that runs `programPath` with a file argument, quoted as the freedesktop
// desktop-entry rules require.
std::string DesktopExecLine(const std::string& programPath);
