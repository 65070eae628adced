#pragma once

#include <string>

#include "platform/CommandTarget.h"

namespace platform {

// The framework's message for a file that cannot be opened for reading: it names the file and says why (a
// folder, permission denied, missing, unreadable).
std::string OpenFailureText(const std::string& path);

// What a document template needs of the documents it opens: the path, the title shown in the frames, the
// modified flag and the framework's new, open and close steps. Documents derive from it; the template that
// opened a document owns it.
class Document : public CommandTarget {
public:
    virtual ~Document() = default;

    const std::string& GetPathName() const { return m_pathName; }
    // Sets the path and, from its file name, the title.
    void SetPathName(const std::string& path);
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    // A new document without a path; false refuses it.
    virtual bool OnNewDocument() { return true; }
    // The framework's open step: true when the file can be opened for reading; otherwise shows the framework's
    // failure message naming the file and answers false. Documents that read the file extend it.
    virtual bool OnOpenDocument(const std::string& path);
    // The framework's save: writes the document to `path`; false when it was not written.
    virtual bool OnSaveDocument(const std::string& path)
    {
        (void)path;
        return false;
    }
    // Called before the last frame of the document closes: a modified document asks whether to save it. False
    // keeps the document open (the user cancelled, or the save failed).
    virtual bool SaveModified() { return true; }
    // Called once before the template deletes the document.
    virtual void OnCloseDocument() {}

private:
    std::string m_pathName;
    std::string m_title;
    bool m_modified = false;
};

}  // namespace platform
