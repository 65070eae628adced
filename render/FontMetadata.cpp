#include "render/FontMetadata.h"

#include <charconv>
#include <vector>

namespace {

// A reader of JSON text that builds nothing it is not asked for: the members of an object and the elements of an
// array go to callbacks, which read the values they want and pass over the others. It takes what Qt's JSON reader
// takes (control characters in strings, an unknown escape as the character escaped, a number beginning or ending
// with its point) and fails where that reader fails.
class CJsonScanner {
public:
    explicit CJsonScanner(std::string_view text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    bool AtEnd()
    {
        SkipSpace();
        return m_at == m_end;
    }
    bool Peek(char c)
    {
        SkipSpace();
        return m_at < m_end && *m_at == c;
    }

    // A string; its escapes decoded into `out` (when given) as UTF-8.
    bool String(std::string* out)
    {
        if (!Take('"'))
            return false;
        while (m_at < m_end && *m_at != '"') {
            const auto c = static_cast<unsigned char>(*m_at++);
            if (c != '\\') {
                if (out)
                    out->push_back(static_cast<char>(c));
                continue;
            }
            if (m_at == m_end)
                return false;
            const char escaped = *m_at++;
            char plain = 0;
            switch (escaped) {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case '/': plain = '/'; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u': {
                char32_t unit = 0;
                if (!Hex4(unit))
                    return false;
                // A high surrogate followed by an escaped low one is one code point.
                if (unit >= 0xD800 && unit < 0xDC00 && m_end - m_at >= 6 && m_at[0] == '\\' && m_at[1] == 'u') {
                    const char* back = m_at;
                    m_at += 2;
                    char32_t low = 0;
                    if (Hex4(low) && low >= 0xDC00 && low < 0xE000)
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    else
                        m_at = back;
                }
                if (unit >= 0xD800 && unit < 0xE000)
                    unit = 0xFFFD;  // a lone surrogate
                if (out)
                    AppendUtf8(*out, unit);
                continue;
            }
            default:
                plain = escaped;
                break;
            }
            if (out)
                out->push_back(plain);
        }
        if (m_at == m_end)
            return false;
        ++m_at;
        return true;
    }

    // A number as JSON writes it.
    bool Number(double& value)
    {
        SkipSpace();
        const char* start = m_at;
        if (m_at < m_end && *m_at == '-')
            ++m_at;
        bool digits = true;
        if (m_at < m_end && *m_at == '0')
            ++m_at;
        else
            digits = Digits();
        if (m_at < m_end && *m_at == '.') {
            ++m_at;
            digits = Digits() || digits;
        }
        if (!digits)
            return false;
        if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            if (m_at < m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            if (!Digits())
                return false;
        }
        const auto [end, error] = std::from_chars(start, m_at, value);
        return end == m_at && (error == std::errc() || error == std::errc::result_out_of_range);
    }

    // The members of an object: `member(key)` reads each value.
    template <class Member>
    bool Object(Member member)
    {
        if (!Take('{') || !Deeper())
            return false;
        if (!Take('}')) {
            do {
                std::string key;
                if (!String(&key) || !Take(':') || !member(key))
                    return false;
            } while (Take(','));
            if (!Take('}'))
                return false;
        }
        --m_depth;
        return true;
    }

    // The elements of an array: `element()` reads each.
    template <class Element>
    bool Array(Element element)
    {
        if (!Take('[') || !Deeper())
            return false;
        if (!Take(']')) {
            do {
                if (!element())
                    return false;
            } while (Take(','));
            if (!Take(']'))
                return false;
        }
        --m_depth;
        return true;
    }

    // Any value, read and dropped.
    bool Skip()
    {
        SkipSpace();
        if (m_at == m_end)
            return false;
        switch (*m_at) {
        case '"':
            return String(nullptr);
        case '{':
            return Object([this](const std::string&) { return Skip(); });
        case '[':
            return Array([this] { return Skip(); });
        case 't':
            return Word("true");
        case 'f':
            return Word("false");
        case 'n':
            return Word("null");
        default: {
            double ignored = 0;
            return Number(ignored);
        }
        }
    }

    // A number as its value; any other value, passed over, as 0 (what a JSON value that is no number converts to).
    bool NumberOrZero(double& value)
    {
        value = 0;
        SkipSpace();
        if (m_at < m_end && (*m_at == '-' || *m_at == '.' || (*m_at >= '0' && *m_at <= '9')))
            return Number(value);
        return Skip();
    }

private:
    static constexpr int kDeepest = 1024;

    void SkipSpace()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }
    bool Take(char c)
    {
        if (!Peek(c))
            return false;
        ++m_at;
        return true;
    }
    bool Deeper() { return ++m_depth <= kDeepest; }
    bool Digits()
    {
        const char* start = m_at;
        while (m_at < m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        return m_at > start;
    }
    bool Word(std::string_view word)
    {
        if (static_cast<std::size_t>(m_end - m_at) < word.size() || std::string_view(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }
    bool Hex4(char32_t& unit)
    {
        if (m_end - m_at < 4)
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_at++;
            const int digit = c >= '0' && c <= '9' ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            unit = unit * 16 + static_cast<char32_t>(digit);
        }
        return true;
    }
    static void AppendUtf8(std::string& out, char32_t c)
    {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }

    const char* m_at;
    const char* m_end;
    int m_depth = 0;
};

// A corner of a box: an array whose elements are read as numbers (others count as 0).
bool ReadCorner(CJsonScanner& scanner, std::vector<double>& corner)
{
    corner.clear();
    if (!scanner.Peek('['))
        return scanner.Skip();
    return scanner.Array([&] {
        double value = 0;
        if (!scanner.NumberOrZero(value))
            return false;
        corner.push_back(value);
        return true;
    });
}

// One glyph's box: an object with the corners "bBoxSW" and "bBoxNE", each of two numbers; anything else is no
// box (the glyph's entry is dropped).
bool ReadBox(CJsonScanner& scanner, const std::string& name, std::unordered_map<std::string, QRectF>& boxes)
{
    boxes.erase(name);
    if (!scanner.Peek('{'))
        return scanner.Skip();
    std::vector<double> sw;
    std::vector<double> ne;
    const bool read = scanner.Object([&](const std::string& key) {
        if (key == "bBoxSW")
            return ReadCorner(scanner, sw);
        if (key == "bBoxNE")
            return ReadCorner(scanner, ne);
        return scanner.Skip();
    });
    if (read && sw.size() == 2 && ne.size() == 2)
        boxes[name] = QRectF(QPointF(sw[0], sw[1]), QPointF(ne[0], ne[1]));
    return read;
}

}  // namespace

QRectF TFontMetadata::BoxOf(const std::string& name) const
{
    const auto found = boxes.find(name);
    return found == boxes.end() ? QRectF() : found->second;
}

double TFontMetadata::AdvanceOf(const std::string& name) const
{
    const auto found = advances.find(name);
    return found == advances.end() ? 0 : found->second;
}

bool ReadFontMetadata(std::string_view json, TFontMetadata& metadata)
{
    metadata = {};
    CJsonScanner scanner(json);
    const bool read = scanner.Object([&](const std::string& key) {
        if (key == "glyphBBoxes") {
            metadata.boxes.clear();  // a repeated member stands for the one before
            if (!scanner.Peek('{'))
                return scanner.Skip();
            return scanner.Object(
                [&](const std::string& name) { return ReadBox(scanner, name, metadata.boxes); });
        }
        if (key == "glyphAdvanceWidths") {
            metadata.advances.clear();
            if (!scanner.Peek('{'))
                return scanner.Skip();
            return scanner.Object([&](const std::string& name) {
                double advance = 0;
                if (!scanner.NumberOrZero(advance))
                    return false;
                metadata.advances[name] = advance;
                return true;
            });
        }
        return scanner.Skip();
    });
    if (!read || !scanner.AtEnd()) {
        metadata = {};
        return false;
    }
    return true;
}
