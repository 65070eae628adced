/*
 * Asks the X server whether the Caps Lock indicator is lit, through libX11 functions loaded at run
 * time. The library is looked up on the first query that has an X11 display, and the pointers are
 * kept for later ones. Whatever is unavailable on the way makes the answer false.
 */
#include "platform/KeyboardLocks.h"

#include <dlfcn.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace platform {

namespace {

// The two libX11 entry points used, declared here: the program does not link libX11 itself.
struct Display;
using Atom = unsigned long;
using XInternAtomFn = Atom (*)(Display*, const char*, int);
using XkbGetNamedIndicatorFn = int (*)(Display*, Atom, int*, int*, void*, int*);

struct X11Calls {
    XInternAtomFn internAtom = nullptr;
    XkbGetNamedIndicatorFn namedIndicator = nullptr;
};

const X11Calls& LoadX11()
{
    // The static is initialized once, so a failed load is not tried again. The library is not
    // closed, since the stored pointers lead into it.
    static const X11Calls calls = [] {
        X11Calls loaded;
        void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return loaded;
        loaded.internAtom = reinterpret_cast<XInternAtomFn>(::dlsym(library, "XInternAtom"));
        loaded.namedIndicator = reinterpret_cast<XkbGetNamedIndicatorFn>(::dlsym(library, "XkbGetNamedIndicator"));
        return loaded;
    }();
    return calls;
}

}  // namespace

bool IsCapsLockOn()
{
#if QT_CONFIG(xcb)
    auto* app = qGuiApp;
    if (app == nullptr)
        return false;
    // Null when Qt runs on another platform than X11, such as Wayland.
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr)
        return false;
    const X11Calls& calls = LoadX11();
    if (calls.internAtom == nullptr || calls.namedIndicator == nullptr)
        return false;
    auto* display = reinterpret_cast<Display*>(x11->display());
    // The last argument asks for an existing atom only: a server that does not know the name
    // answers 0 instead of creating it.
    const Atom capsLock = calls.internAtom(display, "Caps Lock", 1);
    if (capsLock == 0)
        return false;
    int index = 0;
    int on = 0;
    int real = 0;
    // The return value says whether the indicator was found, and only then does the state in "on"
    // count.
    return calls.namedIndicator(display, capsLock, &index, &on, nullptr, &real) != 0 && on != 0;
#else
    return false;
#endif
}

}  // namespace platform
