/*
 * Keeps, for each document, the lists of drawn and hidden views that follow it. The first view
 * added installs two callbacks on the document, and removing the last takes them off. Hints pass
 * through Broadcast at once, while edits mark the drawn views stale and queue their refresh. The
 * callbacks hold a plain document pointer, so DetachDocument has to run before the document is
 * destroyed.
 */
#include "midiview/MidiViewRegistry.h"

#include <algorithm>
#include <map>

#include <QCoreApplication>
#include <QMetaObject>

#include "midiview/MidiViewBase.h"
#include "shell/Parlivento4Doc.h"

namespace {

// What follows one document: its drawn views and its hidden views.
struct TDocumentViews {
    std::vector<CMidiViewBase*> views;
    std::vector<CMidiView*> hidden;
    bool Empty() const { return views.empty() && hidden.empty(); }
};

std::map<const CParlivento4Doc*, TDocumentViews>& Views()
{
    static std::map<const CParlivento4Doc*, TDocumentViews> views;
    return views;
}

void OnEdit(CParlivento4Doc* document)
{
    // The edit may still be under way (the model follows the score after the push): the views rebuild once it
    // is done, unless the edit's own view brought them up to date meanwhile.
    for (CMidiViewBase* each : MidiViewRegistry::ViewsOf(document)) {
        each->MarkStale();
        // The view is the call's context object, so Qt discards the queued call if the view is
        // destroyed first.
        QMetaObject::invokeMethod(
            each,
            [each] {
                if (each->IsAwaitingRebuild())
                    each->Refresh(nullptr, 0, nullptr);
            },
            Qt::QueuedConnection);
    }
    if (!MidiViewRegistry::HiddenViewsOf(document).empty())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [document] {
                // Looked up again: a hidden view may have gone meanwhile.
                for (CMidiView* hidden : MidiViewRegistry::HiddenViewsOf(document))
                    hidden->Refresh(nullptr, 0, nullptr);
            },
            Qt::QueuedConnection);
}

// The document's listener and edit hook, installed with its first view.
TDocumentViews& Entry(CParlivento4Doc* document)
{
    // Creates an empty entry for a new document, and emptiness is what marks the first view.
    // Callers must therefore add their view right away.
    TDocumentViews& entry = Views()[document];
    if (entry.Empty()) {
        document->SetMidiViewsListener([document](void* sender, std::uint32_t code, CHint* hint) {
            MidiViewRegistry::Broadcast(document, sender, code, hint);
        });
        document->SetEditHook([document] { OnEdit(document); });
    }
    return entry;
}

// Drops the entry of a document without views, with its listener and edit hook.
void DropIfEmpty(std::map<const CParlivento4Doc*, TDocumentViews>::iterator it)
{
    if (!it->second.Empty())
        return;
    auto* document = const_cast<CParlivento4Doc*>(it->first);
    document->SetMidiViewsListener(nullptr);
    document->SetEditHook(nullptr);
    // Invalidates the iterator, which is why callers return straight after this.
    Views().erase(it);
}

}  // namespace

namespace MidiViewRegistry {

void Add(CMidiViewBase* view)
{
    CParlivento4Doc* document = view->GetDocument();
    if (document == nullptr)
        return;
    // Duplicates aren't checked, unlike in AddHidden: a view added twice would get each hint twice
    // and need two removals.
    Entry(document).views.push_back(view);
}

void Remove(CMidiViewBase* view)
{
    // Searches every document's list instead of asking the view, so it needs nothing from the view
    // but its address. An unknown view changes nothing.
    for (auto it = Views().begin(); it != Views().end(); ++it) {
        std::vector<CMidiViewBase*>& list = it->second.views;
        const auto found = std::find(list.begin(), list.end(), view);
        if (found == list.end())
            continue;
        list.erase(found);
        DropIfEmpty(it);
        return;
    }
}

void AddHidden(CParlivento4Doc* document, CMidiView* view)
{
    if (document == nullptr || view == nullptr)
        return;
    std::vector<CMidiView*>& hidden = Entry(document).hidden;
    if (std::find(hidden.begin(), hidden.end(), view) == hidden.end())
        hidden.push_back(view);
}

void RemoveHidden(CMidiView* view)
{
    for (auto it = Views().begin(); it != Views().end(); ++it) {
        std::vector<CMidiView*>& list = it->second.hidden;
        const auto found = std::find(list.begin(), list.end(), view);
        if (found == list.end())
            continue;
        list.erase(found);
        DropIfEmpty(it);
        return;
    }
}

void DetachDocument(CParlivento4Doc* document)
{
    const auto found = Views().find(document);
    if (found == Views().end())
        return;
    // Copied because erasing the entry destroys its list. The entry goes first, so a view that
    // removes itself while forgetting the document finds nothing left to change.
    const std::vector<CMidiViewBase*> views = found->second.views;
    Views().erase(found);
    document->SetMidiViewsListener(nullptr);
    document->SetEditHook(nullptr);
    for (CMidiViewBase* view : views)
        view->ForgetDocument();
}

std::vector<CMidiViewBase*> ViewsOf(const CParlivento4Doc* document)
{
    const auto found = Views().find(document);
    // Returns a copy, so callers can walk it while views are added or removed.
    return found == Views().end() ? std::vector<CMidiViewBase*>{} : found->second.views;
}

std::vector<CMidiView*> HiddenViewsOf(const CParlivento4Doc* document)
{
    const auto found = Views().find(document);
    return found == Views().end() ? std::vector<CMidiView*>{} : found->second.hidden;
}

void Broadcast(CParlivento4Doc* document, void* sender, std::uint32_t code, CHint* hint)
{
    for (CMidiViewBase* view : ViewsOf(document))
        if (view != sender)
            view->Refresh(sender, code, hint);
    for (CMidiView* view : HiddenViewsOf(document))
        if (view != sender)
            view->Refresh(sender, code, hint);
}

}  // namespace MidiViewRegistry
