#pragma once

#include <functional>
#include <string>

class CParlivento4Doc;

// The automatic saving of one score document into a recovery file of its own, "recover%04d.enf" in the private
// recovery folder, after every n edits or every n minutes as the program preferences say. The file is deleted
// when the document goes, so a file that is still there at the next start belongs to a run that ended
// abnormally (OfferAutosaveRecovery). A member of its document; it points back to it (not owned).
class CAutosave {
public:
    // Takes the next recovery number: the internal value 1537 plus one, modulo 10000, stored back at once.
    explicit CAutosave(CParlivento4Doc* document);
    ~CAutosave();
    CAutosave(const CAutosave&) = delete;
    CAutosave& operator=(const CAutosave&) = delete;

    // One recorded, undone or redone operation: saves every n-th one (preference 118) under rules 1 and 2.
    void OnEdit();
    // One tick of the one-minute timer: saves every n-th one (preference 116) under rules 0 and 2.
    void OnTimerTick();
    // While held (its document is busy, a job changing the score on another thread), edits and ticks are
    // counted but a save that falls due waits; releasing the hold makes that one save.
    void SetHeld(bool held);
    bool IsHeld() const { return m_held; }

    // Writes the document's score to the recovery path without touching its path, title or modified flag;
    // a failure is not reported (the file then stays as it was, or missing).
    bool SaveRecoveryFile();
    // Deletes the recovery file and its title file; a missing file is no error.
    void DeleteRecoveryFile();

    int GetRecoveryNumber() const { return m_number; }
    const std::string& GetFileName() const { return m_fileName; }
    // The recovery folder followed by the file name; empty when there is no recovery folder.
    std::string GetRecoveryPath() const;

    // The private folder of the recovery files, made when missing; empty when it cannot be had.
    static std::string GetRecoveryFolder();
    // Whether a file name is one of a recovery file: "recover", four digits, ".enf".
    static bool IsRecoveryFileName(const std::string& name);
    // The file beside a recovery file that names its document: the recovery path with ".title" for ".enf". It
    // holds the document's title on its first line and the document's path (empty when it had none) on its second.
    static std::string TitleFileOf(const std::string& recoveryPath);

private:
    // The n of a rule: preference `id`, where 0 or less counts as 1.
    static int RuleCount(int id);

    CParlivento4Doc* m_document;  // not owned: the owner
    // A save that falls due; made at once unless held.
    void SaveWhenFree();

    int m_editCount = 0;
    bool m_held = false;
    bool m_savePending = false;
    int m_tickCount = 0;
    int m_number = 0;
    std::string m_fileName;
};

// The start-up offer: the recovery files of the folder are offered together with one question 36 that lists the
// titles of their documents; on Yes `open` is called with the path of each one and answers whether it opened.
// When several files hold the same document (same title and path), only the newest is offered. A file is then
// deleted, except one that did not open, which is kept under the name "<name>.failed" so that the work is not
// lost. Files of other names and folders in the recovery folder are left alone.
void OfferAutosaveRecovery(const std::function<bool(const std::string& path)>& open);

// The path of the recovery file being opened, while OfferAutosaveRecovery opens it; empty otherwise.
const std::string& GetOfferedRecoveryPath();
// The title of the document of that file, as its title file names it; empty when unknown.
const std::string& GetOfferedRecoveryTitle();
