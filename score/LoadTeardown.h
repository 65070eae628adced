#pragma once

#include <memory>
#include <vector>

class CScoreObject;

// Frees a partly built model: the objects of a load that was refused, some still in the loaded list and some
// already under parts. Their links to each other were made in file order and may point at objects that are freed
// before them, so while a teardown is active each destructor frees only what it owns and neither tells the
// objects it is linked to nor lays anything out. An object that its linked objects keep together (a key
// signature held by its measures) is handed to the teardown instead, which frees it once at the end.
// One teardown per thread at a time; it is not reentrant with a load.
class CLoadTeardown {
public:
    CLoadTeardown();
    ~CLoadTeardown();
    CLoadTeardown(const CLoadTeardown&) = delete;
    CLoadTeardown& operator=(const CLoadTeardown&) = delete;

    // True while a partly built model is being freed on this thread.
    static bool Active();
    // Hands over an object that no single owner frees; the same object may be handed over more than once.
    static void Orphan(CScoreObject* object);

private:
    std::vector<CScoreObject*> m_orphans;  // owned: freed when the teardown ends
    CLoadTeardown* m_outer = nullptr;       // not owned
};
