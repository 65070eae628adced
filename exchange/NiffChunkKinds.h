#pragma once

#include <string_view>

#include "exchange/NiffChunk.h"

// The named chunk and tag classes of a NIFF file. Each derives from one instance of finchunk or fintag and adds
// only its name (and "nnfo" its version setter); where the short and the long chunk forms differ, the long-form
// class carries the prefix l. Fields are set through the positional setters of CNiffFields, at the positions of
// the NIFF chunk and tag layouts; every fixed length is checked against the chunk-length table at compile time.

#define PARLIVENTO_NIFF_CHUNK(Name, Id, Length, LongForms)                                                             \
    class Name : public finchunk<niff::FourCC(Id), Length> { };                                                        \
    static_assert(niff::FixedLength(niff::FourCC(Id), LongForms) == Length, "fixed length of " Id)

// "nnfo", file information: 0 version (8 characters, zero-filled), 8 program type, 9 standard units,
// 10 absolute units per standard unit, 12 MIDI clocks per quarter.
class chk_FFINInfo : public finchunk<niff::FourCC("nnfo"), 14> {
public:
    // Copies at most 8 characters of `version` into bytes 0 to 7 and zeroes the rest of them.
    void SetVersion(std::string_view version)
    {
        for (std::size_t i = 0; i < 8; ++i)
            SetByte(i, i < version.size() ? static_cast<std::uint8_t>(version[i]) : 0);
    }
};
static_assert(niff::FixedLength(niff::FourCC("nnfo"), false) == 14);

PARLIVENTO_NIFF_CHUNK(chk_PartDescr, "part", 10, false);
PARLIVENTO_NIFF_CHUNK(chk_lPartDescr, "part", 14, true);
PARLIVENTO_NIFF_CHUNK(chk_FontDescr, "fntd", 9, false);
PARLIVENTO_NIFF_CHUNK(chk_lFontDescr, "fntd", 11, true);
PARLIVENTO_NIFF_CHUNK(chk_PageHdr, "pghd", 0, false);
PARLIVENTO_NIFF_CHUNK(chk_SystemHdr, "syhd", 0, false);
PARLIVENTO_NIFF_CHUNK(chk_StaffGrp, "stfg", 5, false);
PARLIVENTO_NIFF_CHUNK(chk_StaffHdr, "sthd", 0, false);
PARLIVENTO_NIFF_CHUNK(chk_TimeSlice, "tmsl", 5, false);
PARLIVENTO_NIFF_CHUNK(chk_Accidental, "acdl", 1, false);
PARLIVENTO_NIFF_CHUNK(chk_Articln, "artc", 2, false);
PARLIVENTO_NIFF_CHUNK(chk_AugmnDot, "augd", 0, false);
PARLIVENTO_NIFF_CHUNK(chk_Barline, "barl", 4, false);
PARLIVENTO_NIFF_CHUNK(chk_Beam, "beam", 2, false);
PARLIVENTO_NIFF_CHUNK(chk_Clef, "clef", 3, false);
PARLIVENTO_NIFF_CHUNK(chk_Dynamic, "dynm", 1, false);
PARLIVENTO_NIFF_CHUNK(chk_Fingering, "fing", 1, false);
PARLIVENTO_NIFF_CHUNK(chk_Hairpin, "hrpn", 1, false);
PARLIVENTO_NIFF_CHUNK(chk_KeySgn, "keys", 1, false);
PARLIVENTO_NIFF_CHUNK(chk_Lyric, "lyrc", 3, false);
PARLIVENTO_NIFF_CHUNK(chk_lLyric, "lyrc", 5, true);
PARLIVENTO_NIFF_CHUNK(chk_Notehead, "note", 6, false);
PARLIVENTO_NIFF_CHUNK(chk_OctaveSign, "octv", 5, false);
PARLIVENTO_NIFF_CHUNK(chk_lOctaveSign, "octv", 7, true);
PARLIVENTO_NIFF_CHUNK(chk_Ornament, "ornm", 2, false);
PARLIVENTO_NIFF_CHUNK(chk_Parenthesis, "pren", 1, false);
PARLIVENTO_NIFF_CHUNK(chk_PedalPiano, "pdlp", 1, false);
PARLIVENTO_NIFF_CHUNK(chk_RepeatSign, "rept", 3, false);
PARLIVENTO_NIFF_CHUNK(chk_Rest, "rest", 6, false);
PARLIVENTO_NIFF_CHUNK(chk_Slur, "slur", 0, false);
PARLIVENTO_NIFF_CHUNK(chk_Stem, "stem", 0, false);
PARLIVENTO_NIFF_CHUNK(chk_Tempo, "tmpo", 8, false);
PARLIVENTO_NIFF_CHUNK(chk_lTempo, "tmpo", 10, true);
PARLIVENTO_NIFF_CHUNK(chk_Text, "text", 2, false);
PARLIVENTO_NIFF_CHUNK(chk_lText, "text", 4, true);
PARLIVENTO_NIFF_CHUNK(chk_Tie, "tie ", 0, false);
PARLIVENTO_NIFF_CHUNK(chk_TimeSgn, "time", 2, false);
PARLIVENTO_NIFF_CHUNK(chk_Tremolo, "tmlo", 2, false);
PARLIVENTO_NIFF_CHUNK(chk_Tuplet, "tupl", 0, false);
PARLIVENTO_NIFF_CHUNK(chk_Arpeggio, "arpg", 1, false);
PARLIVENTO_NIFF_CHUNK(chk_Glissando, "glis", 0, false);

#undef PARLIVENTO_NIFF_CHUNK

// Tags, by id and data size. A size of 0 means that the tag's presence is its meaning.
class tag_AbsPlace : public fintag<1, 4> { }; // SHORT x, SHORT y in 1/300 inch
class tag_AlterEnd : public fintag<2, 1> { }; // BYTE alternate ending number
class tag_AnchorOvr : public fintag<3, 4> { }; // FOURCC of the kind of chunk this one belongs to
class tag_BezierIn : public fintag<5, 4> { }; // SHORT x, SHORT y
class tag_BezierOut : public fintag<6, 4> { }; // SHORT x, SHORT y
class tag_FontID : public fintag<13, 2> { }; // SHORT index of a "fntd" chunk
class tag_GraceNote : public fintag<14, 4> { }; // RATIONAL offset in the grace run
class tag_Height : public fintag<17, 2> { }; // SHORT
class tag_ID : public fintag<18, 2> { }; // SHORT id of a multi-node object, or a staff index
class tag_Invisible : public fintag<19, 0> { };
class tag_LogPlace : public fintag<22, 3> { }; // BYTE horizontal, vertical, proximity
class tag_LyricVOff : public fintag<23, 3> { }; // BYTE verse, SHORT offset
class tag_MEndSys : public fintag<25, 0> { };
class tag_MStartSys : public fintag<26, 0> { };
class tag_NumFlags : public fintag<27, 1> { }; // BYTE
class tag_NumNodes : public fintag<28, 2> { }; // SHORT
class tag_PartID : public fintag<32, 2> { }; // SHORT
class tag_RefPointOvr : public fintag<33, 4> { }; // 4 BYTEs
class tag_Slashed : public fintag<37, 0> { };
class tag_SmallSize : public fintag<38, 0> { };
class tag_StaffName : public fintag<41, 0> { };
class tag_TieDir : public fintag<44, 1> { }; // BYTE 1 above, 2 below
class tag_TupletDes : public fintag<45, 10> { }; // RATIONAL, RATIONAL, BYTE, BYTE
class tag_VoiceID : public fintag<47, 2> { }; // SHORT
class tag_Width : public fintag<48, 2> { }; // SHORT
class tag_MultiSPart : public fintag<160, 2> { }; // SHORT number of score parts (FFIN, on "nnfo")
class tag_SPartID : public fintag<161, 4> { }; // SHORT score-part index, SHORT STROFFSET of its name
class tag_lSPartID : public fintag<161, 6> { }; // SHORT score-part index, LONG STROFFSET of its name
