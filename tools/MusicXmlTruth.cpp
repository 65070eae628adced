/*
 * Turns partwise MusicXML into measures of staves, pulling elements one at a time from a stream
 * reader shared down the whole call chain. Each part gets its own CPartReader, whose state runs on
 * from measure to measure: the signs in force on each staff and the divisions, with a time cursor
 * that restarts in each measure. ReadScore then pads the parts to one length and lays their staves
 * side by side. Problems in the content are thrown as TReadError, which ReadMusicXml turns into a
 * false result with an error text.
 */
#include "tools/MusicXmlTruth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include <QFile>
#include <QXmlStreamReader>

#include "notation/ClefChunk.h"

namespace musicxmltruth {

namespace {

using measuremusic::TEvent;
using measuremusic::TMusic;
using measuremusic::TStaffMeasure;
using measuremusic::TWholeFraction;

// A failure of the reading, with the line it was met on.
struct TReadError {
    std::string message;
};

// What is in force on one staff of a part.
struct TStaffState {
    int clef = 0;
    int key = 0;
    int timeNumerator = 0;
    int timeDenominator = 0;
    int octaveShift = 0;  // semitones the printed heads stand from the pitch the file writes
};

// The score's clef type of a MusicXML clef; 0 for one the score has no type for.
int ClefType(const QString& sign, int line, int octaveChange)
{
    // Only the direction of the octave change counts, so 1 and 2 both give the octave-up type. A G
    // or F clef on another line falls through to 0.
    if (sign == "G" && line == 2)
        return octaveChange > 0 ? CClefChunk::kTrebleOctaveUp
                                : octaveChange < 0 ? CClefChunk::kTrebleOctaveDown : CClefChunk::kTreble;
    if (sign == "F" && line == 4)
        return octaveChange > 0 ? CClefChunk::kBassOctaveUp
                                : octaveChange < 0 ? CClefChunk::kBassOctaveDown : CClefChunk::kBass;
    if (sign == "C" && octaveChange == 0) {
        if (line == 2)
            return CClefChunk::kMezzoSoprano;
        if (line == 3)
            return CClefChunk::kAlto;
        if (line == 4)
            return CClefChunk::kTenor;
    }
    if (sign == "percussion")
        return CClefChunk::kPercussion;
    return 0;
}

// Reads one part in file order. Each handler must leave the reader at the end of the element it
// was called for, because the loops ask for the next child of whatever element is open; a child
// left half read would upset all that follows.
class CPartReader {
public:
    explicit CPartReader(QXmlStreamReader& xml) : m_xml(xml) {}

    // Reads the <part> element the reader stands on; answers its measures, [measure][staff of the part].
    std::vector<std::vector<TStaffMeasure>> Read()
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"measure")
                ReadMeasure();
            else
                m_xml.skipCurrentElement();
        }
        // The staff count can grow in a later measure, so earlier measures may hold fewer entries.
        // ReadScore takes the part's staff count from its first measure and needs them all equal;
        // the entries added here are empty defaults.
        for (auto& measure : m_measures)
            measure.resize(m_staves.size());
        return std::move(m_measures);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw TReadError{"line " + std::to_string(m_xml.lineNumber()) + ": " + what};
    }

    QString Text() { return m_xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed(); }

    int IntText()
    {
        const QString text = Text();
        bool ok = false;
        // Goes through double so that a decimal value is accepted; it is rounded to the nearest
        // integer, halves away from zero, so "2.5" gives 3. Empty text fails.
        const double value = text.toDouble(&ok);
        if (!ok)
            Fail("not a number: \"" + text.toStdString() + "\"");
        return static_cast<int>(std::lround(value));
    }

    // A staff number of the part (from 1) as an index, the staff count grown to hold it.
    std::size_t StaffIndex(int number)
    {
        if (number < 1 || number > 64)
            Fail("no such staff: " + std::to_string(number));
        SetStaffCount(std::max<std::size_t>(m_staves.size(), static_cast<std::size_t>(number)));
        return static_cast<std::size_t>(number - 1);
    }

    void SetStaffCount(std::size_t count)
    {
        if (count <= m_staves.size())
            return;
        // A new staff starts with what the first staff has in force.
        const TStaffState first = m_staves.empty() ? TStaffState{} : m_staves.front();
        m_staves.resize(count, first);
        // A staff that first appears in the middle of a measure needs its entry at once, as
        // UpdateStart and ReadNote index the current measure by staff.
        if (!m_measures.empty())
            StartSigns(m_measures.back());
    }

    // The measure's entries for every staff not yet set: the signs in force.
    void StartSigns(std::vector<TStaffMeasure>& measure)
    {
        for (std::size_t s = measure.size(); s < m_staves.size(); ++s) {
            TStaffMeasure start;
            start.clef = m_staves[s].clef;
            start.key = m_staves[s].key;
            start.timeNumerator = m_staves[s].timeNumerator;
            start.timeDenominator = m_staves[s].timeDenominator;
            measure.push_back(start);
        }
    }

    // Signs read at the measure's start are the measure's own; later ones count from the next measure on.
    void UpdateStart(std::size_t staff)
    {
        // The start is judged by the cursor alone, so a sign after leading grace notes, which take
        // no time, still belongs to this measure. Later signs stay in m_staves, from where
        // StartSigns copies them into the next measure.
        if (m_cursor.numerator != 0 || m_measures.empty())
            return;
        TStaffMeasure& start = m_measures.back()[staff];
        start.clef = m_staves[staff].clef;
        start.key = m_staves[staff].key;
        start.timeNumerator = m_staves[staff].timeNumerator;
        start.timeDenominator = m_staves[staff].timeDenominator;
    }

    TWholeFraction Duration()
    {
        // Despite its name this local holds the length read from the element, in units of which
        // m_divisions make a quarter note. The factor 4 below turns quarters into whole notes: 3
        // units at 2 divisions give 3/8, a dotted quarter.
        const int divisions = IntText();
        if (m_divisions <= 0)
            Fail("a duration before any <divisions>");
        return {divisions, 4 * m_divisions};
    }

    void ReadMeasure()
    {
        // The measure must be in the list before its content is read, since the handlers write to
        // m_measures.back(). Time restarts at zero, so a measure that is too short or too long
        // does not displace the next.
        m_measures.emplace_back();
        StartSigns(m_measures.back());
        m_cursor = {};
        m_chordOnset = {};
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == u"attributes") {
                ReadAttributes();
            } else if (name == u"note") {
                ReadNote();
            } else if (name == u"backup" || name == u"forward") {
                // Settled before the loop below moves the reader on, because name is a view into
                // the reader's current element.
                const bool back = name == u"backup";
                TWholeFraction length;
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == u"duration")
                        length = Duration();
                    else
                        m_xml.skipCurrentElement();
                }
                m_cursor = back ? m_cursor - length : m_cursor + length;
                // A backup longer than the time elapsed stops at the barline: from 1/4, going back
                // 1/2 gives -1/4, which becomes 0.
                if (m_cursor.numerator < 0)
                    m_cursor = {};
            } else if (name == u"direction") {
                ReadDirection();
            } else {
                m_xml.skipCurrentElement();
            }
        }
    }

    void ReadAttributes()
    {
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == u"divisions") {
                m_divisions = IntText();
                if (m_divisions <= 0)
                    Fail("<divisions> must be positive");
            } else if (name == u"staves") {
                SetStaffCount(static_cast<std::size_t>(std::clamp(IntText(), 1, 64)));
            } else if (name == u"key") {
                const QString number = m_xml.attributes().value("number").toString();
                int fifths = 0;
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == u"fifths")
                        fifths = IntText();
                    else
                        m_xml.skipCurrentElement();
                }
                ForStaves(number, [&](std::size_t s) { m_staves[s].key = fifths; });
            } else if (name == u"time") {
                const QString number = m_xml.attributes().value("number").toString();
                const QString symbol = m_xml.attributes().value("symbol").toString();
                int beats = 0, beatType = 0;
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == u"beats") {
                        // Sums across plus signs and across repeated beats elements, while the
                        // first beat-type is kept: 3 over 8 followed by 2 over 8 becomes 5/8. A
                        // part that is no number adds 0.
                        for (const QString& part : Text().split('+'))
                            beats += part.trimmed().toInt();
                    } else if (m_xml.name() == u"beat-type" && beatType == 0) {
                        beatType = IntText();
                    } else {
                        m_xml.skipCurrentElement();
                    }
                }
                if (symbol == "common" && beats == 0)
                    beats = beatType = 4;
                if (symbol == "cut" && beats == 0)
                    beats = beatType = 2;
                ForStaves(number, [&](std::size_t s) {
                    m_staves[s].timeNumerator = beats;
                    m_staves[s].timeDenominator = beatType;
                });
            } else if (name == u"clef") {
                const QString number = m_xml.attributes().value("number").toString();
                QString sign;
                int line = 0, octaveChange = 0;
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == u"sign")
                        sign = Text();
                    else if (m_xml.name() == u"line")
                        line = IntText();
                    else if (m_xml.name() == u"clef-octave-change")
                        octaveChange = IntText();
                    else
                        m_xml.skipCurrentElement();
                }
                // A missing line gets the usual one for the sign: 4 for F, 3 for C and 2
                // otherwise. Without this ClefType would answer 0 for a plain treble clef.
                if (line == 0)
                    line = sign == "F" ? 4 : sign == "C" ? 3 : 2;
                const int type = ClefType(sign, line, octaveChange);
                // A clef without a number belongs to the first staff only, unlike keys and times,
                // which then go to every staff.
                ForStaves(number.isEmpty() ? QStringLiteral("1") : number,
                          [&](std::size_t s) { m_staves[s].clef = type; });
            } else {
                m_xml.skipCurrentElement();
            }
        }
    }

    // Calls `apply` for the staff `number` names, or every staff without a number, then updates the measure's
    // start on that staff.
    template <typename F>
    void ForStaves(const QString& number, F apply)
    {
        SetStaffCount(std::max<std::size_t>(m_staves.size(), 1));
        if (!number.isEmpty()) {
            const std::size_t s = StaffIndex(number.toInt());
            apply(s);
            UpdateStart(s);
            return;
        }
        for (std::size_t s = 0; s < m_staves.size(); ++s) {
            apply(s);
            UpdateStart(s);
        }
    }

    void ReadDirection()
    {
        // Collected first and applied after the loop, because the staff element comes after the
        // direction-type it concerns. Without a staff element the first staff is meant.
        int shift = 0;
        bool found = false;
        int staff = 1;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"direction-type") {
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == u"octave-shift") {
                        const auto type = m_xml.attributes().value("type");
                        const int size = m_xml.attributes().hasAttribute("size")
                                             ? m_xml.attributes().value("size").toInt()
                                             : 8;
                        // Two octaves from size 15 up, otherwise one. A type other than up or
                        // down, such as stop, gives 0 and so ends the shift.
                        const int octaves = size >= 15 ? 2 : 1;
                        // "down": the heads are printed below the pitch the file writes (8va).
                        shift = type == u"down" ? -12 * octaves : type == u"up" ? 12 * octaves : 0;
                        found = true;
                    }
                    m_xml.skipCurrentElement();
                }
            } else if (m_xml.name() == u"staff") {
                staff = IntText();
            } else {
                m_xml.skipCurrentElement();
            }
        }
        if (found)
            m_staves[StaffIndex(staff)].octaveShift = shift;
    }

    void ReadNote()
    {
        const bool printed = m_xml.attributes().value("print-object") != u"no";
        TEvent event;
        bool chord = false, pitched = false;
        int step = 0, octave = 4, staff = 1;
        double alter = 0;
        TWholeFraction duration;
        static const std::map<QString, int> kSteps = {{"C", 0}, {"D", 2}, {"E", 4}, {"F", 5},
                                                       {"G", 7}, {"A", 9}, {"B", 11}};
        // Serves pitched and unpitched notes, which differ in their element names. Setting pitched
        // for an unpitched note too lets it be kept, at its display place or, without one, at the
        // default C of octave 4.
        const auto readStep = [&](const char* stepName, const char* octaveName) {
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() == QLatin1String(stepName)) {
                    const auto it = kSteps.find(Text());
                    if (it == kSteps.end())
                        Fail("not a step");
                    step = it->second;
                } else if (m_xml.name() == u"alter") {
                    alter = Text().toDouble();
                } else if (m_xml.name() == QLatin1String(octaveName)) {
                    octave = IntText();
                } else {
                    m_xml.skipCurrentElement();
                }
            }
            pitched = true;
        };
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == u"grace") {
                event.grace = true;
                m_xml.skipCurrentElement();
            } else if (name == u"chord") {
                chord = true;
                m_xml.skipCurrentElement();
            } else if (name == u"pitch") {
                readStep("step", "octave");
            } else if (name == u"unpitched") {
                readStep("display-step", "display-octave");
            } else if (name == u"rest") {
                event.rest = true;
                m_xml.skipCurrentElement();
            } else if (name == u"duration") {
                duration = Duration();
            } else if (name == u"tie") {
                // A note that ends one tie and starts another has two tie elements, so a start
                // once seen must not be undone by a stop.
                event.tieOut = event.tieOut || m_xml.attributes().value("type") == u"start";
                m_xml.skipCurrentElement();
            } else if (name == u"notations") {
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == u"tied" && m_xml.attributes().value("type") == u"start")
                        event.tieOut = true;
                    m_xml.skipCurrentElement();
                }
            } else if (name == u"voice") {
                event.voice = IntText();
            } else if (name == u"staff") {
                staff = IntText();
            } else {
                m_xml.skipCurrentElement();
            }
        }
        const std::size_t s = StaffIndex(staff);
        // A chord note reuses the onset of the note before it, as the cursor has already moved
        // past that note: for two quarters at 0 the cursor stands at 1/4, yet both get onset 0.
        event.onset = chord ? m_chordOnset : m_cursor;
        m_chordOnset = event.onset;
        if (event.grace)
            duration = {};
        event.duration = duration;
        if (!chord && !event.grace)
            m_cursor = m_cursor + duration;
        // Leaves only after the cursor has moved, so that what follows a hidden note or rest keeps
        // its right onset.
        if (!printed || (!event.rest && !pitched))
            return;
        // Octave 4 starts at 60, so F with alter 1 in it is 60 + 5 + 1 = 66. Under an 8va line the
        // shift of -12 makes that 54, the place of the printed head.
        if (!event.rest)
            event.pitch = 12 * (octave + 1) + step + static_cast<int>(std::lround(alter)) + m_staves[s].octaveShift;
        m_measures.back()[s].events.push_back(event);
    }

    QXmlStreamReader& m_xml;
    std::vector<TStaffState> m_staves;
    std::vector<std::vector<TStaffMeasure>> m_measures;
    // Units per quarter note, kept from measure to measure; 0 means none read yet, which Duration
    // refuses.
    std::int64_t m_divisions = 0;
    TWholeFraction m_cursor;
    TWholeFraction m_chordOnset;
};

void ReadScore(QXmlStreamReader& xml, TMusic& music)
{
    if (!xml.readNextStartElement())
        throw TReadError{"no XML element"};
    if (xml.name() != u"score-partwise")
        throw TReadError{"not a partwise MusicXML score (the root is <" + xml.name().toString().toStdString() + ">)"};
    std::vector<std::vector<std::vector<TStaffMeasure>>> parts;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"part")
            parts.push_back(CPartReader(xml).Read());
        else
            xml.skipCurrentElement();
    }
    if (parts.empty())
        throw TReadError{"the score has no part"};
    std::size_t measures = 0;
    for (const auto& part : parts)
        measures = std::max(measures, part.size());
    music.measures.assign(measures, {});
    for (auto& part : parts) {
        // Valid because CPartReader::Read gave every measure of the part the same staff count. A
        // part without measures takes one empty staff.
        const std::size_t staves = part.empty() ? 1 : part.front().size();
        // A part shorter than the others goes on with empty measures under its last signs.
        while (part.size() < measures) {
            // Copies the last measure for its signs and drops the events: with parts of 10 and 8
            // measures, the shorter gets two such copies.
            std::vector<TStaffMeasure> next = part.empty() ? std::vector<TStaffMeasure>(staves) : part.back();
            for (TStaffMeasure& staff : next)
                staff.events.clear();
            part.push_back(std::move(next));
        }
        // Parts are appended in file order, so a staff's index is the same in every measure: after
        // a first part with two staves, the next part starts at index 2.
        for (std::size_t m = 0; m < measures; ++m)
            for (TStaffMeasure& staff : part[m])
                music.measures[m].push_back(std::move(staff));
        music.staves += static_cast<int>(staves);
    }
}

}  // namespace

bool ReadMusicXml(std::string_view text, TMusic& music, std::string& error)
{
    music = {};
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        error = "the text is empty";
        return false;
    }
    QXmlStreamReader xml(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    try {
        ReadScore(xml, music);
        // Malformed XML makes readNextStartElement answer false just as the end of an element
        // does, so the loops can end without noticing it until this check.
        if (xml.hasError())
            throw TReadError{"line " + std::to_string(xml.lineNumber()) + ": " + xml.errorString().toStdString()};
    } catch (const TReadError& failure) {
        // An XML error takes precedence over the thrown message, since it may be the cause: text
        // cut off inside a number would otherwise be reported as not a number.
        error = xml.hasError() ? "line " + std::to_string(xml.lineNumber()) + ": " + xml.errorString().toStdString()
                               : failure.message;
        music = {};
        return false;
    }
    return true;
}

bool ReadMusicXmlFile(const std::string& path, TMusic& music, std::string& error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + ": cannot be read (" + file.errorString().toStdString() + ")";
        music = {};
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (!ReadMusicXml(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), music, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace musicxmltruth
