/*
 * Turns type tags into their sort index and back into readable text. The table of tags and indices
 * is loaded once into a hash map, which then serves each lookup; calling InitTypeTagMap only moves
 * that work to a chosen moment.
 */
#include "core/TypeTags.h"

#include <unordered_map>
#include <utility>

namespace {

// Five characters hold the four of the tag and the terminating zero, which is the array size
// MakeTag accepts.
struct TypeOrderEntry {
    char tag[5];
    int index;
};

// Indices 38 to 41 are unused; the gap is kept so that every index stays what it has always been.
constexpr TypeOrderEntry kTypeOrder[] = {
    {"scor", 0},  {"part", 1},  {"staf", 2},  {"syst", 3},  {"brln", 4},  {"meas", 5},  {"vert", 6},
    {"stem", 7},  {"rest", 8},  {"note", 9},  {"clef", 10}, {"bea~", 11}, {"bea-", 12}, {"temp", 13},
    {"dyns", 14}, {"pedl", 15}, {"brth", 16}, {"fing", 17}, {"slu~", 18}, {"slu-", 19}, {"slu[", 20},
    {"slu]", 21}, {"tie~", 22}, {"tie-", 23}, {"gli~", 24}, {"gli-", 25}, {"dyn~", 26}, {"dyn-", 27},
    {"dyn[", 28}, {"dyn]", 29}, {"cre~", 30}, {"cre-", 31}, {"cre[", 32}, {"cre]", 33}, {"acc~", 34},
    {"acc-", 35}, {"acc[", 36}, {"acc]", 37}, {"al8~", 42}, {"al8-", 43}, {"al8[", 44}, {"al8]", 45},
    {"tri~", 46}, {"tri-", 47}, {"tri[", 48}, {"tri]", 49}, {"tup~", 50}, {"tup-", 51}, {"tup[", 52},
    {"tup]", 53}, {"ped~", 54}, {"ped-", 55}, {"ped^", 56}, {"oss~", 57}, {"oss-", 58}, {"oss[", 59},
    {"oss]", 60}, {"guch", 61}, {"tmsg", 62}, {"kysg", 63}, {"repe", 64}, {"arpg", 65}, {"text", 66},
    {"chpr", 67}, {"kepr", 68}, {"ctrl", 69}, {"bend", 70}, {"meta", 71}, {"sysx", 72}, {"expr", 73},
    {"tre-", 74}, {"tre~", 75}, {"pchg", 76},
};

const std::unordered_map<std::uint32_t, int>& TypeOrder()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // the map is only read afterwards, so lookups need no lock.
    static const std::unordered_map<std::uint32_t, int> order = [] {
        std::unordered_map<std::uint32_t, int> map;
        for (const auto& entry : kTypeOrder)
            map.emplace(MakeTag(entry.tag), entry.index);
        return map;
    }();
    return order;
}

}  // namespace

std::string TagToString(std::uint32_t tag)
{
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
        if (c >= 0x20 && c < 0x7F)
            text[i] = c;
    }
    return text;
}

int GetTypeIndexForTag(std::uint32_t tag)
{
    const auto& order = TypeOrder();
    const auto found = order.find(tag);
    return found == order.end() ? GetTypeTagCount() : found->second;
}

int GetTypeTagCount()
{
    return static_cast<int>(std::size(kTypeOrder));
}

void InitTypeTagMap()
{
    TypeOrder();
}
