/*
 * Stores, saves and creates the MIDI events that sit in a measure as chunks, one class per kind of
 * event. The kinds share one record, CMidiChunkEvent, and differ in which of its fields they use
 * and in the order and width they save them. The typed creation functions fill such a record and
 * pass it through Create to CreateMidiChunkWithUndo, which inserts an empty chunk through the
 * transaction, finds it by id and then records its values. Value setters go through the same kind
 * of transaction, except SetText, which writes to the record directly. Each ReadValues must mirror
 * its WriteValues field by field, or saved scores load wrongly.
 */
#include "notation/MidiChunkKinds.h"

#include <memory>

#include "midi/MidiByteBuffer.h"
#include "midi/MidiMetaEvent.h"
#include "score/Measure.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/ChunkOperations.h"
#include "undo/OperationTransaction.h"

// The header spells the tags as hex literals; this ties each to its four letters at compile time,
// so a mistyped digit stops the build. For "chpr" the first letter, 0x63, is the high byte.
static_assert(CChanPressureChunk::kTag == MakeTag("chpr") && CKeyPressureChunk::kTag == MakeTag("kepr") &&
              CControlEvChunk::kTag == MakeTag("ctrl") && CPitchBendChunk::kTag == MakeTag("bend") &&
              CProgramChangeChunk::kTag == MakeTag("pchg") && CMetaEvChunk::kTag == MakeTag("meta") &&
              CSysExEvChunk::kTag == MakeTag("sysx"));

namespace {
// Signed values travel as unsigned words with the same bits: -1 is written as 0xFFFFFFFF and comes
// back as -1.
std::int32_t ReadWord(CEnfReader& reader)
{
    return static_cast<std::int32_t>(reader.ReadU32());
}

void WriteWord(CEnfWriter& writer, std::int32_t value)
{
    writer.WriteU32(static_cast<std::uint32_t>(value));
}

// Narrows the general result to the kind asked for. A null from CreateMidiChunkWithUndo passes
// through the cast as null, so callers have one failure value to test.
template <class Kind>
Kind* Create(COperationTransaction& transaction, CMeasure* measure, std::uint32_t id, const CMidiChunkEvent& event)
{
    return dynamic_cast<Kind*>(CreateMidiChunkWithUndo(transaction, measure, id, event));
}

// Fills the fields common to the kinds. The parameter and the data bytes keep their defaults, and
// the meta and system-exclusive creators set them afterwards.
CMidiChunkEvent Record(std::uint32_t tag, std::int32_t time, int voice, std::int32_t data1, std::int32_t data2)
{
    CMidiChunkEvent event;
    event.tag = tag;
    event.time = time;
    event.voice = voice;
    event.data1 = data1;
    event.data2 = data2;
    return event;
}
}  // namespace

// ---- values of the kinds ----

void CChanPressureChunk::SetPressureWithUndo(COperationTransaction& transaction, std::int32_t pressure)
{
    // The pointer to member tells the shared routine which field to change, so a setter must name
    // the same field as its getter, here data2.
    ChangeWithUndo(transaction, &CMidiChunkEvent::data2, pressure);
}

void CChanPressureChunk::ReadValues(CEnfReader& reader)
{
    MutableEvent().data2 = ReadWord(reader);
}

void CChanPressureChunk::WriteValues(CEnfWriter& writer) const
{
    WriteWord(writer, Event().data2);
}

void CKeyPressureChunk::SetKeyWithUndo(COperationTransaction& transaction, std::int32_t key)
{
    ChangeWithUndo(transaction, &CMidiChunkEvent::data1, key);
}

void CKeyPressureChunk::ReadValues(CEnfReader& reader)
{
    // The base class reads the pressure first. Swapping these two steps would exchange key and
    // pressure: key 60 with pressure 90 is saved as 90, then 60.
    CChanPressureChunk::ReadValues(reader);
    MutableEvent().data1 = ReadWord(reader);
}

void CKeyPressureChunk::WriteValues(CEnfWriter& writer) const
{
    CChanPressureChunk::WriteValues(writer);
    WriteWord(writer, Event().data1);
}

CControlEvChunk::~CControlEvChunk()
{
    // Runs while this class's overrides are still in force; virtual calls made from a base
    // destructor would no longer reach them.
    RemoveAllMidiEvents();
}

void CControlEvChunk::SetValueWithUndo(COperationTransaction& transaction, int value)
{
    ChangeWithUndo(transaction, &CMidiChunkEvent::data2, value);
}

void CControlEvChunk::ReadValues(CEnfReader& reader)
{
    // Controller first, then value. They stay separate statements because each read advances the
    // stream.
    MutableEvent().data1 = ReadWord(reader);
    MutableEvent().data2 = ReadWord(reader);
}

void CControlEvChunk::WriteValues(CEnfWriter& writer) const
{
    WriteWord(writer, Event().data1);
    WriteWord(writer, Event().data2);
}

void CPitchBendChunk::SetBendWithUndo(COperationTransaction& transaction, std::int32_t bend)
{
    ChangeWithUndo(transaction, &CMidiChunkEvent::data1, bend);
}

void CPitchBendChunk::ReadValues(CEnfReader& reader)
{
    MutableEvent().data1 = ReadWord(reader);
}

void CPitchBendChunk::WriteValues(CEnfWriter& writer) const
{
    WriteWord(writer, Event().data1);
}

void CProgramChangeChunk::SetProgramWithUndo(COperationTransaction& transaction, std::uint8_t program)
{
    // The uint8_t argument widens into the 32-bit field, so a program set here lies in 0 to 255
    // and fits the single byte of the record.
    ChangeWithUndo(transaction, &CMidiChunkEvent::data1, program);
}

void CProgramChangeChunk::ReadValues(CEnfReader& reader)
{
    // One byte, not a word: reading four here would swallow the fields that follow.
    MutableEvent().data1 = reader.ReadU8();
}

void CProgramChangeChunk::WriteValues(CEnfWriter& writer) const
{
    writer.WriteU8(static_cast<std::uint8_t>(Event().data1));
}

std::string CMetaEvChunk::GetText() const
{
    return DecodeMetaText(GetMetaType(), Event().bytes);
}

void CMetaEvChunk::SetText(const std::string& text)
{
    std::vector<std::uint8_t> bytes = EncodeMetaText(GetMetaType(), text);
    // A block of exactly kMaxDataBytes is still accepted. The test is on the encoded bytes, not on
    // the length of the string.
    if (bytes.size() <= kMaxDataBytes)
        MutableEvent().bytes = std::move(bytes);
}

bool CMetaEvChunk::SetTextWithUndo(COperationTransaction& transaction, const std::string& text)
{
    return SetDataWithUndo(transaction, EncodeMetaText(GetMetaType(), text));
}

void CMetaEvChunk::ReadValues(CEnfReader& reader)
{
    // The meta type is not among these values; the chunk already has it from its constructor.
    MutableEvent().bytes = reader.ReadByteVector();
}

void CMetaEvChunk::WriteValues(CEnfWriter& writer) const
{
    // The length goes out before the bytes, which lets ReadByteVector know where the block ends.
    // An empty block is just its length.
    writer.WriteBytesPrefixed(Event().bytes.data(), Event().bytes.size());
}

void CSysExEvChunk::ReadValues(CEnfReader& reader)
{
    MutableEvent().bytes = reader.ReadByteVector();
}

void CSysExEvChunk::WriteValues(CEnfWriter& writer) const
{
    writer.WriteBytesPrefixed(Event().bytes.data(), Event().bytes.size());
}

// ---- texts of meta events ----

std::vector<std::uint8_t> EncodeMetaText(std::int32_t type, const std::string& text)
{
    // A temporary event does the conversion. Its time is 0 because only the data bytes are taken
    // from it.
    CMidiMetaText event(0, type);
    event.SetText(text);
    return event.GetDataBytes();
}

std::string DecodeMetaText(std::int32_t type, const std::vector<std::uint8_t>& bytes)
{
    // Returns before a buffer is built, since data() of an empty vector may be null.
    if (bytes.empty())
        return {};
    CMidiByteBuffer buffer(static_cast<std::int32_t>(bytes.size()), bytes.data());
    CMidiMetaText event(0, type);
    event.ReadData(static_cast<std::int32_t>(bytes.size()), buffer);
    return event.GetText();
}

// ---- creation ----

CMidiChunk* MakeMidiChunk(std::uint32_t tag, std::uint32_t id, std::int32_t parameter)
{
    // The object comes from new as a raw pointer, so the caller has to take ownership. The
    // parameter matters only to the meta and system-exclusive kinds.
    switch (tag) {
    case CChanPressureChunk::kTag:
        return new CChanPressureChunk(id);
    case CKeyPressureChunk::kTag:
        return new CKeyPressureChunk(id);
    case CControlEvChunk::kTag:
        return new CControlEvChunk(id);
    case CPitchBendChunk::kTag:
        return new CPitchBendChunk(id);
    case CProgramChangeChunk::kTag:
        return new CProgramChangeChunk(id);
    case CMetaEvChunk::kTag:
        return new CMetaEvChunk(id, parameter);
    case CSysExEvChunk::kTag:
        return new CSysExEvChunk(id, parameter);
    default:
        return nullptr;
    }
}

CMidiChunk* CreateMidiChunkWithUndo(COperationTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                    const CMidiChunkEvent& event)
{
    // Both refusals come before anything is added to the transaction, so they leave no step to
    // undo. The size limit applies whatever the tag.
    if (!measure || event.bytes.size() > CMidiChunk::kMaxDataBytes)
        return nullptr;
    // The two kinds that carry a data block are also those that keep a parameter; for the others
    // it is forced to 0.
    const bool blocks = event.tag == CMetaEvChunk::kTag || event.tag == CSysExEvChunk::kTag;
    const std::int32_t parameter = blocks ? event.parameter : 0;
    // The operation makes the chunk and hands back no pointer, hence the lookup by id that
    // follows.
    transaction.Add(std::make_unique<COpMeasureChunkIns>(measure, event.tag, 0, id, parameter));
    auto* chunk = dynamic_cast<CMidiChunk*>(measure->FindChunkById(id));
    // The cast accepts any MIDI kind, so the tag is compared as well. A key pressure chunk would
    // otherwise pass for a channel pressure one, being derived from it.
    if (!chunk || chunk->GetTag() != event.tag)
        return nullptr;
    // Works on a copy so that the recorded parameter equals the one the chunk was inserted with,
    // even if the caller's event says otherwise.
    CMidiChunkEvent record = event;
    record.parameter = parameter;
    // Data blocks belong to no voice: a caller's voice 2 becomes -1.
    if (blocks)
        record.voice = -1;
    // Follows the insertion because it needs the chunk to exist; undone in reverse, the values go
    // back before the chunk is removed.
    chunk->RecordEventChange(transaction, record);
    return chunk;
}

CChanPressureChunk* CreateChanPressureEventWithUndo(COperationTransaction& transaction, CMeasure* measure,
                                                    std::uint32_t id, std::int32_t time, int voice,
                                                    std::int32_t pressure)
{
    return Create<CChanPressureChunk>(transaction, measure, id,
                                      Record(CChanPressureChunk::kTag, time, voice, 0, pressure));
}

CKeyPressureChunk* CreateKeyPressureEventWithUndo(COperationTransaction& transaction, CMeasure* measure,
                                                  std::uint32_t id, std::int32_t time, int voice,
                                                  std::int32_t pressure, std::int32_t key)
{
    // The arguments change places here: this function takes pressure before key, while the record
    // wants the key as data1 and the pressure as data2.
    return Create<CKeyPressureChunk>(transaction, measure, id,
                                     Record(CKeyPressureChunk::kTag, time, voice, key, pressure));
}

CControlEvChunk* CreateControlEventWithUndo(COperationTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                            std::int32_t time, int voice, std::int32_t controller,
                                            std::int32_t value)
{
    return Create<CControlEvChunk>(transaction, measure, id,
                                   Record(CControlEvChunk::kTag, time, voice, controller, value));
}

CPitchBendChunk* CreatePitchBendEventWithUndo(COperationTransaction& transaction, CMeasure* measure,
                                              std::uint32_t id, std::int32_t time, int voice, std::int32_t bend)
{
    return Create<CPitchBendChunk>(transaction, measure, id, Record(CPitchBendChunk::kTag, time, voice, bend, 0));
}

CProgramChangeChunk* CreateProgramChangeEventWithUndo(COperationTransaction& transaction, CMeasure* measure,
                                                      std::uint32_t id, std::int32_t time, int voice,
                                                      std::uint8_t program)
{
    return Create<CProgramChangeChunk>(transaction, measure, id,
                                       Record(CProgramChangeChunk::kTag, time, voice, program, 0));
}

CMetaEvChunk* CreateMetaEventWithUndo(COperationTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                      std::int32_t type, std::int32_t time, const std::vector<std::uint8_t>& bytes)
{
    CMidiChunkEvent event = Record(CMetaEvChunk::kTag, time, -1, 0, 0);
    event.parameter = type;
    event.bytes = bytes;
    return Create<CMetaEvChunk>(transaction, measure, id, event);
}

CMetaEvChunk* CreateMetaTextEventWithUndo(COperationTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                          std::int32_t type, std::int32_t time, const std::string& text)
{
    // The text is encoded first, so an overlong one is caught by the byte limit in
    // CreateMidiChunkWithUndo and gives null.
    return CreateMetaEventWithUndo(transaction, measure, id, type, time, EncodeMetaText(type, text));
}

CSysExEvChunk* CreateSysExEventWithUndo(COperationTransaction& transaction, CMeasure* measure, std::uint32_t id,
                                        std::int32_t parameter, std::int32_t time,
                                        const std::vector<std::uint8_t>& bytes)
{
    // The parameter must be set on the event before Create, as the insertion passes it to the new
    // chunk's constructor.
    CMidiChunkEvent event = Record(CSysExEvChunk::kTag, time, -1, 0, 0);
    event.parameter = parameter;
    event.bytes = bytes;
    return Create<CSysExEvChunk>(transaction, measure, id, event);
}
