#include "midiview/MidiViewRegistry.h"

#include <algorithm>
#include <map>

#include <QMetaObject>

#include "midiview/MidiViewBase.h"
#include "shell/Parlivento4Doc.h"

namespace {

std::map<const CParlivento4Doc*, std::vector<CMidiViewBase*>>& Views()
{
    static std::map<const CParlivento4Doc*, std::vector<CMidiViewBase*>> views;
    return views;
}

}  // namespace

namespace MidiViewRegistry {

void Add(CMidiViewBase* view)
{
    CParlivento4Doc* document = view->GetDocument();
    if (document == nullptr)
        return;
    std::vector<CMidiViewBase*>& list = Views()[document];
    if (list.empty()) {
        document->SetMidiViewsListener([document](void* sender, std::uint32_t code, CHint* hint) {
            Broadcast(document, sender, code, hint);
        });
        document->SetEditHook([document] {
            // The edit may still be under way (the model follows the score after the push): the views rebuild
            // once it is done.
            for (CMidiViewBase* each : ViewsOf(document)) {
                each->MarkStale();
                QMetaObject::invokeMethod(each, [each] { each->Refresh(nullptr, 0, nullptr); },
                                          Qt::QueuedConnection);
            }
        });
    }
    list.push_back(view);
}

void Remove(CMidiViewBase* view)
{
    for (auto it = Views().begin(); it != Views().end(); ++it) {
        std::vector<CMidiViewBase*>& list = it->second;
        const auto found = std::find(list.begin(), list.end(), view);
        if (found == list.end())
            continue;
        list.erase(found);
        if (list.empty()) {
            auto* document = const_cast<CParlivento4Doc*>(it->first);
            document->SetMidiViewsListener(nullptr);
            document->SetEditHook(nullptr);
            Views().erase(it);
        }
        return;
    }
}

void DetachDocument(CParlivento4Doc* document)
{
    const auto found = Views().find(document);
    if (found == Views().end())
        return;
    const std::vector<CMidiViewBase*> views = found->second;
    Views().erase(found);
    document->SetMidiViewsListener(nullptr);
    document->SetEditHook(nullptr);
    for (CMidiViewBase* view : views)
        view->ForgetDocument();
}

std::vector<CMidiViewBase*> ViewsOf(const CParlivento4Doc* document)
{
    const auto found = Views().find(document);
    return found == Views().end() ? std::vector<CMidiViewBase*>{} : found->second;
}

void Broadcast(CParlivento4Doc* document, void* sender, std::uint32_t code, CHint* hint)
{
    for (CMidiViewBase* view : ViewsOf(document))
        if (view != sender)
            view->Refresh(sender, code, hint);
}

}  // namespace MidiViewRegistry
