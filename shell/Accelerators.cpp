/*
 * Holds the fixed list of keys and command numbers and hands it out as a read-only view.
 */
#include "shell/Accelerators.h"

namespace {

// Rows may share a command, as Ctrl+C and Ctrl+Ins do, but a key must appear once. The numbers
// must agree with the command handlers: 57601 is kFileOpen in AppCommands.cpp.
constexpr TAccelerator kAccelerators[] = {
    {",", 32871},         {"<", 16504},          {">", 16505},          {"Ctrl+9", 32872},    {"Ctrl+A", 57642},
    {"Ctrl+B", 32945},    {"Ctrl+C", 57634},     {"Ctrl+Ins", 57634},   {"Ctrl+E", 57351},    {"Ctrl+F", 32816},
    {"Ctrl+G", 32876},    {"Ctrl+I", 22411},     {"Ctrl+J", 32856},     {"Ctrl+L", 32939},    {"Ctrl+M", 32819},
    {"Ctrl+N", 57600},    {"Ctrl+O", 57601},     {"Ctrl+P", 57607},     {"Ctrl+Q", 375},      {"Ctrl+R", 57639},
    {"Shift+R", 16426},   {"Ctrl+S", 57603},     {"Shift+S", 32820},    {"Ctrl+T", 32851},    {"Shift+T", 32989},
    {"Ctrl+U", 32892},    {"Ctrl+V", 57637},     {"Shift+Ins", 57637},  {"Shift+V", 32988},   {"Ctrl+W", 32899},
    {"Ctrl+X", 57635},    {"Shift+Del", 57635},  {"Ctrl+Y", 57644},     {"Ctrl+Z", 57643},    {"Alt+Backspace", 57643},
    {"Del", 57632},       {"Esc", 2},            {"F1", 32928},         {"Ctrl+Shift+F5", 370}, {"Shift+F6", 57681},
    {"Space", 32922},
};

}  // namespace

std::span<const TAccelerator> AcceleratorTable()
{
    // The array is static, so the span stays valid throughout the program.
    return kAccelerators;
}
