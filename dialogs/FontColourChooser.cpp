/*
 * Runs the font and colour dialogs one after the other, holding the chosen font back until the
 * colour is accepted too.
 */
#include "dialogs/FontColourChooser.h"

#include <QFontDialog>

#include "dialogs/LogFontConversion.h"
#include "dialogs/PVColorDlg.h"

bool ChooseFontAndColour(QWidget* parent, TLogFont& font, std::uint32_t& colour)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, ToQFont(font), parent, QStringLiteral("Font"));
    if (!ok)
        return false;
    CPVColorDlg colours(colour, parent);
    if (colours.DoModal() != QDialog::Accepted)
        return false;
    // The old record serves as base, supplying the fields Qt does not return.
    font = FromQFont(chosen, font);
    colour = colours.GetColor();
    return true;
}
