#pragma once

#include <optional>
#include <string>

namespace platform {

// The state that an update handler gives a command's menu item or button.
struct CmdUI {
    unsigned id = 0;
    bool enabled = false;
    bool checked = false;
    bool visible = true;
    std::optional<std::string> text;  // a new text for the menu item, when the handler gives one
};

// Something that answers commands by id: views, documents, frames and the application. The main frame routes
// each command along the chain active view, its document, its frame, the main frame, the application, and the
// first target that answers true has handled it. A command that no target takes is disabled.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    // True when this target carried out the command.
    virtual bool OnCommand(unsigned id)
    {
        (void)id;
        return false;
    }
    // True when this target handles the command; it then sets `ui` (enabled, checked).
    virtual bool OnUpdateCommand(unsigned id, CmdUI& ui)
    {
        (void)id;
        (void)ui;
        return false;
    }
};

}  // namespace platform
