/*
 * Keeps settings in a map ordered by id, gives typed access to them and passes bulk steps on to
 * each item. Getters and setters compare the type code before they cast, so a wrong id ends in a
 * fixed answer and not in a bad cast. An edit cycle runs from ExchangeAll(false), through changes
 * to the edit copies, to ExchangeAll(true) and SaveAllToProfile. Id 0 is barred from the map
 * because it ends the set in a stream.
 */
#include "core/PropertySet.h"

#include "core/EnfStream.h"

void CPropertySet::AddCategory(std::int32_t index, std::unique_ptr<CPropertyCategory> category)
{
    // An index already in use has its old category destroyed with its groups, so pointers to them
    // must not be kept.
    m_categories[index] = std::move(category);
}

CPropertyItem* CPropertySet::AddItem(std::unique_ptr<CPropertyItem> item)
{
    if (!item || item->GetId() == 0 || m_items.contains(item->GetId()))
        return nullptr;
    CPropertyItem* added = item.get();
    // std::move is only a cast, so the id can still be read in this statement. The key is fixed
    // here; a later SetId would not move the entry.
    m_items[item->GetId()] = std::move(item);
    return added;
}

CPropertyItem* CPropertySet::FindItem(std::int32_t id) const
{
    const auto found = m_items.find(id);
    return found == m_items.end() ? nullptr : found->second.get();
}

bool CPropertySet::GetBool(std::int32_t id) const
{
    const auto* item = FindItemOfKind<CPropertyItem_bool>(id, CPropertyItem::kTypeBool);
    return item ? item->GetValue() : false;
}

// A dword item is refused although its class derives from the int kind, because the type codes
// differ. A stored -1 looks the same as a missing id.
std::int32_t CPropertySet::GetInt(std::int32_t id) const
{
    const auto* item = FindItemOfKind<CPropertyItem_int>(id, CPropertyItem::kTypeInt);
    return item ? item->GetValue() : -1;
}

double CPropertySet::GetDouble(std::int32_t id) const
{
    const auto* item = FindItemOfKind<CPropertyItem_double>(id, CPropertyItem::kTypeDouble);
    return item ? item->GetValue() : -1.0;
}

std::uint32_t CPropertySet::GetColor(std::int32_t id) const
{
    const auto* item = FindItemOfKind<CPropertyItem_dword>(id, CPropertyItem::kTypeDword);
    return item ? item->GetWord() : 0;
}

TLogFont CPropertySet::GetFont(std::int32_t id) const
{
    const auto* item = FindItemOfKind<CPropertyItem_font>(id, CPropertyItem::kTypeFont);
    return item ? item->GetValue() : TLogFont{};
}

std::string CPropertySet::GetString(std::int32_t id) const
{
    const auto* item = FindItemOfKind<CPropertyItem_string>(id, CPropertyItem::kTypeString);
    return item ? item->GetValue() : std::string("error");
}

namespace {

// The value is set first because SaveToProfile writes the working value. Accepts is not consulted,
// so an int outside its limits is stored but refused when next loaded.
template <class Item, class Value>
bool SetAndSave(Item* item, const Value& value)
{
    if (!item)
        return false;
    item->SetValue(value);
    item->SaveToProfile();
    return true;
}

}  // namespace

bool CPropertySet::SetBool(std::int32_t id, bool value)
{
    return SetAndSave(FindItemOfKind<CPropertyItem_bool>(id, CPropertyItem::kTypeBool), value);
}

bool CPropertySet::SetInt(std::int32_t id, std::int32_t value)
{
    return SetAndSave(FindItemOfKind<CPropertyItem_int>(id, CPropertyItem::kTypeInt), value);
}

bool CPropertySet::SetDouble(std::int32_t id, double value)
{
    return SetAndSave(FindItemOfKind<CPropertyItem_double>(id, CPropertyItem::kTypeDouble), value);
}

bool CPropertySet::SetColor(std::int32_t id, std::uint32_t value)
{
    return SetAndSave(FindItemOfKind<CPropertyItem_dword>(id, CPropertyItem::kTypeDword),
                      static_cast<std::int32_t>(value));
}

bool CPropertySet::SetFont(std::int32_t id, const TLogFont& value)
{
    return SetAndSave(FindItemOfKind<CPropertyItem_font>(id, CPropertyItem::kTypeFont), value);
}

bool CPropertySet::SetString(std::int32_t id, const std::string& value)
{
    return SetAndSave(FindItemOfKind<CPropertyItem_string>(id, CPropertyItem::kTypeString), value);
}

void CPropertySet::ExchangeAll(bool toValue)
{
    for (auto& [id, item] : m_items)
        item->Exchange(toValue);
}

void CPropertySet::RevertAllEdits()
{
    for (auto& [id, item] : m_items)
        item->RevertEdit();
}

// Edit copies are not saved; ExchangeAll(true) has to run first for pending edits to reach the
// profile.
void CPropertySet::SaveAllToProfile()
{
    for (auto& [id, item] : m_items)
        item->SaveToProfile();
}

void CPropertySet::ResetToDefaults()
{
    // The order matters: with default 5, value 7 and edit 9, reverting first makes both 5, while
    // exchanging first would commit the 9. Pending edits are lost.
    RevertAllEdits();
    ExchangeAll(true);
}

void CPropertySet::Write(CEnfWriter& writer) const
{
    for (const auto& [id, item] : m_items) {
        // A command adds nothing after its id, so the next id follows directly.
        writer.WriteU32(static_cast<std::uint32_t>(id));
        item->WriteToStream(writer);
    }
    writer.WriteU32(0);
}

namespace {

// The next byte without consuming it; 0 when the stream has ended.
std::uint8_t PeekByte(CEnfReader& reader)
{
    // Testing first keeps a peek at the end from marking the reader as failed.
    if (reader.AtEnd())
        return 0;
    const std::size_t position = reader.GetCursor();
    const std::uint8_t byte = reader.ReadU8();
    reader.SetCursor(position);
    return byte;
}

}  // namespace

// Items are updated as their entries are read, so after a false result the earlier ones keep their
// new values.
bool CPropertySet::Read(CEnfReader& reader)
{
    // Every round reads a 4-byte id, so the loop ends at the set's end mark or when the stream runs out.
    while (!reader.HasFailed()) {
        const auto id = static_cast<std::int32_t>(reader.ReadU32());
        if (reader.HasFailed())
            break;
        if (id == 0)
            return true;
        // The byte stays in the stream because ReadFromStream consumes it itself. At the end of
        // the stream the 0 matches no kind, and the next id read then fails and ends the loop.
        const std::uint8_t typeByte = PeekByte(reader);
        if (!CPropertyItem::IsStoredTypeByte(typeByte))
            continue;  // a command entry, or nothing that names a kind: no bytes belong to it
        CPropertyItem* item = FindItem(id);
        if (item && (item->GetTypeCode() & 0xFF) == typeByte) {
            item->ReadFromStream(reader);
        } else {
            // Not defined here, or stored as another kind: read by the stored kind and dropped, so that the
            // stream stays aligned and the defined item keeps its value.
            CPropertyItem::Create(typeByte)->ReadFromStream(reader);
        }
    }
    return false;
}
