// What the score document does for its views: its activation and the title suffix of a view's frame.

#include <QWidget>

#include "editor/PaletteSet.h"
#include "shell/ChildFrame.h"
#include "shell/Parlivento4Doc.h"

namespace {

// Document option "Symbol type:" of rehearsal marks: 0 numbers, 1 letters.
constexpr std::int32_t kRehearsalSymbolOption = 8224;

}  // namespace

void CParlivento4Doc::OnActivate()
{
    CPaletteSet& palettes = CPaletteSet::Global();
    palettes.SetAlternatePictures(GetOptionInt(kRehearsalSymbolOption) == 1);
    palettes.UpdateToolCursor(false, false, false);
}

void CParlivento4Doc::SetViewFrameTitle(QWidget* view, const std::string& text)
{
    for (QWidget* up = view ? view->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto* frame = dynamic_cast<CChildFrame*>(up)) {
            frame->SetTitleSuffix(text.empty() ? QString() : QStringLiteral(" : ") + QString::fromStdString(text));
            return;
        }
    }
}
