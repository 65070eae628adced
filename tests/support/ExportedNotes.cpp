/*
 * Two readers turn exported files into note lists that can be compared exactly. The MIDI side
 * walks the chunks of the file with bounded byte cursors, adds up delta ticks in each track and
 * divides by the header's ticks per quarter. The MusicXML side streams through the elements and
 * keeps a time cursor per part, which notes, backups and forwards move. Both express onsets as
 * reduced fractions, so equal times compare equal without rounding, and both drop everything
 * gathered so far when they report an error.
 */
#include "tests/support/ExportedNotes.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numeric>

#include <QFile>
#include <QXmlStreamReader>

namespace testsupport {

// The sign moves to the numerator and the common divisor is taken out, so 720 ticks at 480 per
// quarter become 3/2 and a zero onset becomes 0/1. The defaulted equality relies on this single
// form for each value. Callers must pass a nonzero denominator.
TQuarters TQuarters::Of(std::int64_t num, std::int64_t den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const std::int64_t g = std::gcd(num, den);
    return g > 1 ? TQuarters { num / g, den / g } : TQuarters { num, den };
}

// Going through Of keeps the sum in lowest terms: 1/3 + 1/6 is first 9/18 and then 1/2. Without
// the reduction, the denominators would grow with each measure added.
TQuarters TQuarters::operator+(const TQuarters& other) const
{
    return Of(num * other.den + other.num * den, den * other.den);
}

// Cross multiplying keeps the order only because both denominators are positive. For 1/2 and 2/3
// it compares 3 with 4, so the first is less.
std::strong_ordering TQuarters::operator<=>(const TQuarters& other) const
{
    return num * other.den <=> other.num * den;
}

// ---- standard MIDI files ----

namespace {

// A forward reader over a slice of the file's bytes. It holds a reference, so the vector must
// outlive it, and `from` must not lie beyond the clamped end, because Skip subtracts the position
// from that end.
class ByteCursor {
public:
    ByteCursor(const std::vector<unsigned char>& bytes, std::size_t from, std::size_t to)
        : m_bytes(bytes)
        , m_at(from)
        , m_end(std::min(to, bytes.size()))
    {
    }
    bool AtEnd() const { return m_at >= m_end; }
    std::size_t Position() const { return m_at; }
    bool Byte(int& value)
    {
        if (AtEnd())
            return false;
        value = m_bytes[m_at++];
        return true;
    }
    // Reads `size` bytes with the most significant first, as MIDI files store them: 01 E0 gives
    // 480. On a short read the position stays where the bytes ran out.
    bool Number(int size, std::uint32_t& value)
    {
        value = 0;
        for (int k = 0; k < size; ++k) {
            int byte = 0;
            if (!Byte(byte))
                return false;
            value = value << 8 | static_cast<std::uint32_t>(byte);
        }
        return true;
    }
    // Each byte carries seven bits, and a set top bit announces another byte: 83 60 gives 3 * 128
    // + 96 = 480. A standard MIDI quantity has at most four bytes, so a fourth one that still
    // announces more is an error.
    bool VarLen(std::uint32_t& value)
    {
        value = 0;
        for (int k = 0; k < 4; ++k) {
            int byte = 0;
            if (!Byte(byte))
                return false;
            value = value << 7 | static_cast<std::uint32_t>(byte & 0x7F);
            if ((byte & 0x80) == 0)
                return true;
        }
        return false;
    }
    bool Skip(std::uint32_t count)
    {
        // Comparing with the remaining bytes, instead of adding to the position, means that a huge
        // length from the file cannot wrap around.
        if (count > m_end - m_at)
            return false;
        m_at += count;
        return true;
    }

private:
    const std::vector<unsigned char>& m_bytes;
    std::size_t m_at;
    std::size_t m_end;
};

// Returns false so that a caller can store the reason and leave in one statement; a null `error`
// drops the text.
bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// The note-ons of one track chunk, added to `notes`.
bool ReadTrack(ByteCursor cursor, int division, std::vector<TPlayedNote>& notes, std::string* error)
{
    std::int64_t tick = 0;
    int status = 0;
    while (!cursor.AtEnd()) {
        std::uint32_t delta = 0;
        int first = 0;
        if (!cursor.VarLen(delta) || !cursor.Byte(first))
            return Fail(error, "a track ends inside an event");
        // Time advances for every event, including those skipped below, since each delta counts
        // from the event before it.
        tick += delta;
        if (first == 0xFF) {
            int type = 0;
            std::uint32_t length = 0;
            if (!cursor.Byte(type) || !cursor.VarLen(length) || !cursor.Skip(length))
                return Fail(error, "a meta event runs past its track");
            // End of track finishes the chunk even when bytes remain. A chunk that simply runs out
            // between two events is accepted too.
            if (type == 0x2F)
                return true;
            continue;
        }
        if (first == 0xF0 || first == 0xF7) {
            std::uint32_t length = 0;
            if (!cursor.VarLen(length) || !cursor.Skip(length))
                return Fail(error, "a system exclusive event runs past its track");
            continue;
        }
        // A first byte below 0x80 is already data under the previous status. After 90 3C 40, the
        // event bytes 3C 00 are another note-on message for pitch 60, with velocity 0.
        int data1 = first;
        if (first & 0x80) {
            status = first;
            if (!cursor.Byte(data1))
                return Fail(error, "a track ends inside an event");
        } else if (status == 0) {
            return Fail(error, "running status without a status");
        }
        const int kind = status & 0xF0;
        int data2 = 0;
        // Program change and channel pressure have one data byte, the other channel messages two.
        // Reading the wrong number would shift every later event.
        if (kind != 0xC0 && kind != 0xD0 && !cursor.Byte(data2))
            return Fail(error, "a track ends inside an event");
        // A note-on with velocity 0 is by the MIDI standard a note-off, so it is not counted as an
        // onset.
        if (kind == 0x90 && data2 > 0)
            notes.push_back({ TQuarters::Of(tick, division), data1 });
    }
    return true;
}

}  // namespace

std::vector<TPlayedNote> ReadMidiFileNotes(const std::filesystem::path& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    std::vector<TPlayedNote> notes;
    ByteCursor header(bytes, 0, bytes.size());
    std::uint32_t magic = 0, length = 0, format = 0, tracks = 0, division = 0;
    // A file that could not be opened leaves `bytes` empty and fails here at the first number. A
    // header longer than the six bytes used is allowed, and the surplus is skipped to reach the
    // first chunk.
    if (!header.Number(4, magic) || magic != 0x4D546864 || !header.Number(4, length) || length < 6
        || !header.Number(2, format) || !header.Number(2, tracks) || !header.Number(2, division)
        || !header.Skip(length - 6)) {
        Fail(error, "no MIDI file header in " + path.string());
        return {};
    }
    // A set top bit means time code frames instead of ticks per quarter, and zero would become the
    // denominator of the onsets.
    if (division == 0 || (division & 0x8000) != 0) {
        Fail(error, "not ticks per quarter note");
        return {};
    }
    std::size_t at = header.Position();
    for (std::uint32_t t = 0; t < tracks; ++t) {
        ByteCursor chunk(bytes, at, bytes.size());
        std::uint32_t kind = 0, size = 0;
        if (!chunk.Number(4, kind) || !chunk.Number(4, size) || size > bytes.size() - chunk.Position()) {
            Fail(error, "track " + std::to_string(t) + " is cut off");
            return {};
        }
        const std::size_t body = chunk.Position();
        // Chunks of another kind are passed over, though they use up one turn of the track count.
        // The next chunk is found from the declared size, not from where ReadTrack stopped, so an
        // early end of track does no harm.
        if (kind == 0x4D54726B
            && !ReadTrack(ByteCursor(bytes, body, body + size), static_cast<int>(division), notes, error))
            return {};
        at = body + size;
    }
    // Each track starts again at tick 0, so the joined list is out of order until it is sorted.
    std::sort(notes.begin(), notes.end());
    return notes;
}

// ---- MusicXML ----

namespace {

// Gives the semitones above C for a capital step letter. Any other character gives -100, which
// puts a note of octave 4 at 60 - 100 = -40, outside the MIDI range.
int StepSemitone(char step)
{
    static constexpr char kSteps[] = "CDEFGAB";
    static constexpr int kSemitones[] = { 0, 2, 4, 5, 7, 9, 11 };
    for (int k = 0; k < 7; ++k)
        if (kSteps[k] == step)
            return kSemitones[k];
    return -100;
}

// The state of one part while it is read.
struct PartCursor {
    // Divisions per quarter note; the value carries over from measure to measure until the part
    // states another.
    std::int64_t divisions = 1;
    TQuarters measureStart;
    std::int64_t cursor = 0; // in divisions from the measure's start
    std::int64_t furthest = 0; // the furthest point the cursor reached in the measure
    // Chord notes take their onset from here, because the cursor has already moved past the note
    // they belong to.
    TQuarters lastOnset;
    int measure = 0;

    TQuarters Now() const { return measureStart + TQuarters::Of(cursor, divisions); }
    void Move(std::int64_t by)
    {
        cursor += by;
        // A backup leaves this maximum alone. With 2 divisions, a voice of 8, a backup of 8 and a
        // voice of 4 leave the cursor at 4 but the furthest point at 8, so the next measure starts
        // 4 quarters later.
        furthest = std::max(furthest, cursor);
    }
};

// What a "note" element says about its time and pitch.
struct NoteFields {
    bool chord = false, rest = false, grace = false;
    std::int64_t duration = 0;
    char step = '?';
    int alter = 0, octave = 0, staff = 1, voice = 1;
};

// Reads the rest of the current "note" element, up to its end tag.
NoteFields ReadNote(QXmlStreamReader& xml)
{
    NoteFields fields;
    // Depth 1 stands for the "note" element itself. Counting tags lets the loop reach fields
    // nested in "pitch" and still stop at the note's own end tag.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QStringView name = xml.name();
        if (name == u"chord" || name == u"rest" || name == u"grace") {
            (name == u"chord" ? fields.chord : name == u"rest" ? fields.rest : fields.grace) = true;
        } else if (name == u"duration" || name == u"step" || name == u"alter" || name == u"octave" || name == u"staff"
            || name == u"voice") {
            const QString text = xml.readElementText().trimmed();
            --depth; // readElementText consumed the end tag
            if (name == u"duration")
                fields.duration = text.toLongLong();
            else if (name == u"step")
                fields.step = text.isEmpty() ? '?' : static_cast<char>(text.at(0).toLatin1());
            else if (name == u"alter")
                fields.alter = text.toInt();
            else if (name == u"octave")
                fields.octave = text.toInt();
            else if (name == u"staff")
                fields.staff = text.toInt();
            else
                fields.voice = text.toInt();
        }
    }
    return fields;
}

// Expects the reader on the start tag of a "backup" or "forward" and leaves it on the matching end
// tag. Other children are skipped whole, and a missing duration gives 0, which moves nothing.
std::int64_t ReadDuration(QXmlStreamReader& xml)
{
    std::int64_t duration = 0;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"duration")
            duration = xml.readElementText().trimmed().toLongLong();
        else
            xml.skipCurrentElement();
    }
    return duration;
}

}  // namespace

std::vector<TMusicXmlNote> ReadMusicXmlNotes(const std::filesystem::path& path, std::string* error)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(error, "cannot open " + path.string());
        return {};
    }
    QXmlStreamReader xml(&file);
    std::vector<TMusicXmlNote> notes;
    int part = -1;
    PartCursor at;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        // Each part begins again at time zero with fresh divisions, since the parts of a partwise
        // file sound together.
        if (name == u"part" && xml.attributes().hasAttribute(QStringLiteral("id"))) {
            ++part;
            at = PartCursor {};
        } else if (name == u"measure") {
            // The measure just finished sets the start of this one; the first measure of a part
            // has none before it.
            if (at.measure > 0)
                at.measureStart = at.measureStart + TQuarters::Of(at.furthest, at.divisions);
            ++at.measure;
            at.cursor = at.furthest = 0;
        } else if (name == u"divisions") {
            // A change of divisions inside a measure would need the cursor rescaled; the exports write it once.
            at.divisions = std::max<std::int64_t>(xml.readElementText().trimmed().toLongLong(), 1);
        } else if (name == u"backup" || name == u"forward") {
            // The direction is settled before ReadDuration moves the reader on to other elements.
            const bool back = name == u"backup";
            const std::int64_t duration = ReadDuration(xml);
            at.Move(back ? -duration : duration);
        } else if (name == u"note") {
            const NoteFields fields = ReadNote(xml);
            // The onset is taken before the cursor moves. In a chord of three notes lasting 4, the
            // first moves the cursor from 0 to 4 and the other two still start at 0.
            const TQuarters onset = fields.chord ? at.lastOnset : at.Now();
            if (!fields.chord && !fields.grace)
                at.Move(fields.duration);
            at.lastOnset = onset;
            // Rests leave only here, after their duration has moved the cursor; otherwise the
            // notes behind them would start too early.
            if (fields.rest || fields.grace)
                continue;
            TMusicXmlNote note;
            note.part = part;
            note.measure = at.measure;
            note.staff = fields.staff;
            note.voice = fields.voice;
            note.chord = fields.chord;
            note.step = fields.step;
            note.alter = fields.alter;
            note.octave = fields.octave;
            // Octave 4 starts at MIDI pitch 60, so A sharp 4 gives 12 * 5 + 9 + 1 = 70.
            note.pitch = 12 * (fields.octave + 1) + StepSemitone(fields.step) + fields.alter;
            note.onset = onset;
            notes.push_back(note);
        }
    }
    // A parse error also ends the loop above, so it has to be told apart from the normal end of
    // the document.
    if (xml.hasError()) {
        Fail(error, xml.errorString().toStdString() + " at line " + std::to_string(xml.lineNumber()));
        return {};
    }
    return notes;
}

// Unisons of two voices stay two entries, so the length of the list equals the number of written
// notes.
std::vector<TPlayedNote> PlayedNotes(const std::vector<TMusicXmlNote>& notes)
{
    std::vector<TPlayedNote> played;
    for (const TMusicXmlNote& note : notes)
        played.push_back({ note.onset, note.pitch });
    std::sort(played.begin(), played.end());
    return played;
}

// Each item starts with a space and whole onsets omit the denominator: pitch 60 at one and a half
// quarters reads " 3/2:60".
std::string Describe(const std::vector<TPlayedNote>& notes)
{
    std::string text;
    for (const TPlayedNote& note : notes) {
        text += ' ' + std::to_string(note.onset.num);
        if (note.onset.den != 1)
            text += '/' + std::to_string(note.onset.den);
        text += ':' + std::to_string(note.pitch);
    }
    return text;
}

}  // namespace testsupport
