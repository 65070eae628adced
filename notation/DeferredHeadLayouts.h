#pragma once

class CStemChunk;

// While one lives on a thread, a chord asked to lay its heads out (which side of the stem each head takes) only
// notes that it must: the heads are placed when something reads a side, or when the outermost scope ends. Every
// note added to a chord and every place set asks for the layout, so a chord of a hundred notes built note by note
// would otherwise go over its notes a hundred times and more. The layout reads nothing but the chord's present
// notes and direction, and every change of those asks again, so placing the heads last gives what placing them
// each time gave.
class CDeferredHeadLayouts {
public:
    CDeferredHeadLayouts();
    ~CDeferredHeadLayouts();
    CDeferredHeadLayouts(const CDeferredHeadLayouts&) = delete;
    CDeferredHeadLayouts& operator=(const CDeferredHeadLayouts&) = delete;

    static bool Active();
    // Keeps the stem for the layout at the scope's end.
    static void Defer(CStemChunk* stem);
    // Takes a waiting stem off the list: it is going away.
    static void Forget(const CStemChunk* stem);
};
