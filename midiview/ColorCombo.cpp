/*
 * Fills and reads two controls whose entries carry a pointer to a ColorItem as user data, and
 * picks the colour of a channel or voice. Adding an entry stores the pointer, GetItem reads it
 * back, and the drawing code takes colour and label from it. The combo keeps its items in a
 * vector, while the list box reaches them only through its entries.
 */
#include "midiview/ColorCombo.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "core/SettingsOwners.h"
#include "playback/engine/PlaybackOptions.h"

std::uint32_t ChannelEntryColour(int number, bool voice)
{
    // Voice colours are consecutive options from this number: voice 2, counted from 0, reads
    // option 1556.
    constexpr std::int32_t kFirstVoiceColour = 1554;
    return voice ? AppProperties().GetOptionColor(kFirstVoiceColour + number) : GetMidiChannelColor(number);
}

CColorCombo::CColorCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setItemDelegate(new CColorItemDelegate(this));
}

int CColorCombo::AddColorItem(std::uint32_t colour, const std::string& text)
{
    // Each item is allocated on its own, so the pointers held by earlier entries stay valid when
    // the vector grows.
    m_items.push_back(std::make_unique<ColorItem>(ColorItem{colour, text}));
    addItem(QString(), QVariant::fromValue(static_cast<void*>(m_items.back().get())));
    return count() - 1;
}

const ColorItem* CColorCombo::GetItem(int index) const
{
    return index >= 0 && index < count() ? static_cast<const ColorItem*>(itemData(index).value<void*>()) : nullptr;
}

void CColorCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The closed combo shows its entry in the window's colours: highlighting is for the open list only.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // With nothing selected the index is -1 and the item null, so only the frame appears.
    DrawColorItem(painter, field, currentIndex(), GetItem(currentIndex()), false, palette());
}

CColorListBox::CColorListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new CColorItemDelegate(this));
}

CColorListBox::~CColorListBox()
{
    // The entries still exist here; the base destructor deletes them afterwards, but not the items
    // behind their void pointers.
    for (int i = 0; i < count(); ++i)
        delete static_cast<ColorItem*>(item(i)->data(Qt::UserRole).value<void*>());
}

int CColorListBox::AddColorItem(std::uint32_t colour, const std::string& text)
{
    // Passing the list as parent already appends the entry, so its index is the last one.
    auto* entry = new QListWidgetItem(this);
    entry->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(new ColorItem{colour, text})));
    return count() - 1;
}

const ColorItem* CColorListBox::GetItem(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry ? static_cast<const ColorItem*>(entry->data(Qt::UserRole).value<void*>()) : nullptr;
}
