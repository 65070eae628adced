#pragma once

// A page builder for the tests of the symbol stage: it knows a number of staves (SeekStaff answers 1 for them)
// and records every creating call into a log shared with a recording stage table. Its chord events stand for a
// stem chunk by an address of its own (never a real chunk); a chord whose x lies outside [measuresLeft,
// measuresRight) is in no measure and none is made.

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "recognition/RecogPageBuilder.h"

namespace recogtest {

class CRecordingPageBuilder : public IRecogPageBuilder {
public:
    explicit CRecordingPageBuilder(std::vector<std::string>& log, int staves = 64) : m_log(log), m_staves(staves) {}

    void BeginPage(const std::string&, int, int, int, int) override {}
    void BuildAllSystems(const TStaveTable&) override {}
    void EndPage() override {}
    void ResetCursor(int) override {}
    void ResetStaffCursor(int) override {}
    void CopyCursor(int, int) override {}
    int NextSystem(int, int) override { return 0; }
    int NextStaff(int, int) override { return 0; }
    int SeekStaff(int k, int n) override
    {
        m_log.push_back("seek " + std::to_string(k) + " " + std::to_string(n));
        return n >= 0 && n < m_staves ? 1 : 0;
    }
    int GetSystemIndex(int) const override { return -1; }
    int GetStaffIndex(int) const override { return -1; }
    int GetCurrentStaffValue(int) const override { return -1; }
    int GetSystemStaffCount(int) const override { return 0; }
    int GetPageSystemCount() const override { return 0; }

    int CreateClef(int, const TShortRect& r, int code) override { return Log("clef", r, code); }
    CKeySignatureChunk* CreateKeySignature(int, const TShortRect& r, int kind, int count) override
    {
        Log("key", r, kind * 100 + count);
        return nullptr;
    }
    CTimeSignatureChunk* CreateTimeSignature(int, const TShortRect& r, int a, int b) override
    {
        Log("time", r, a * 100 + b);
        return nullptr;
    }
    CRestChunk* CreateRest(int, int x, int code, int dots, const TShortRect& r) override
    {
        Log("rest", r, code * 100 + dots);
        (void)x;
        return nullptr;
    }
    void SetRestFermata(int, CRestChunk*, int fermata) override { m_log.push_back("fermata " + std::to_string(fermata)); }
    CStemChunk* CreateGraceEvent(int, const TShortRect& r, int a) override
    {
        Log("grace", r, a);
        return nullptr;
    }
    CJumpChunk* CreateJump(int, const TShortRect& r, int kind) override
    {
        Log("jump", r, kind);
        return nullptr;
    }
    void SetMeasureAttribute(int, const TShortRect& r, int value) override { Log("attribute", r, value); }
    CStemChunk* CreateChordEvent(int, int x, int code, int dots, bool up, CBeamChunkData* beam) override
    {
        if (x < measuresLeft || x >= measuresRight)
            return nullptr;
        m_log.push_back("chord " + std::to_string(x) + " " + std::to_string(code) + " " + std::to_string(dots) +
                        (up ? " up" : " down") + (beam ? " beamed" : ""));
        return Chord();
    }
    CNoteChunk* CreateNote(int code, int accidental, int shift, const TShortRect& r) override
    {
        m_log.push_back("note " + std::to_string(code) + " " + std::to_string(accidental) + " " +
                        std::to_string(shift) + " " + Rect(r));
        return nullptr;
    }
    void SetStemLength(int, CStemChunk* stem, bool up, const TShortRect& r) override
    {
        if (stem == Chord())
            m_log.push_back(std::string("length ") + (up ? "up " : "down ") + Rect(r));
    }
    void SetStemMarks(int, CStemChunk* stem, const TRecogStemMarks& m) override
    {
        if (stem == Chord())
            m_log.push_back("marks " + std::to_string(m.staccato) + " " + std::to_string(m.accent) + " " +
                            std::to_string(m.strongAccent) + " " + std::to_string(m.tenuto) + " " +
                            std::to_string(m.bowing) + (m.tremolo != 0 ? " tremolo " + std::to_string(m.tremolo) : ""));
    }
    void SetStemFermata(int, CStemChunk* stem, int fermata) override
    {
        if (stem == Chord())
            m_log.push_back("stem fermata " + std::to_string(fermata));
    }
    void SetStemHookSide(int, CStemChunk* stem, int side) override
    {
        if (stem == Chord())
            m_log.push_back("hook " + std::to_string(side));
    }

    // A beam stands for itself by an address of its own; its rows are logged.
    CBeamChunkData* CreateBeam(int, int y1, int y2) override
    {
        m_log.push_back("beam " + std::to_string(y1) + " " + std::to_string(y2));
        return reinterpret_cast<CBeamChunkData*>(&m_beam);
    }

    int measuresLeft = INT_MIN;
    int measuresRight = INT_MAX;
    CSimpleMeasureChunk* CreateDynaSymbol(int, const TShortRect& r, int kind) override
    {
        Log("dynamic", r, kind);
        return nullptr;
    }
    CSimpleMeasureChunk* CreatePedal(int, const TShortRect& r, int kind) override
    {
        Log("pedal", r, kind);
        return nullptr;
    }

    void SetInsertMode(bool insert) override
    {
        if (logInsertMode)
            m_log.push_back(insert ? "insert on" : "insert off");
    }
    CHairpinChunkData* CreateHairpin(int, const TShortRect& r, bool crescendo) override
    {
        Log(crescendo ? "crescendo" : "decrescendo", r, 0);
        return nullptr;
    }
    // Logs "tie|slur|none LEFT SLURALLOWED"; `tieOrSlur` (default: none) gives the kind made (0 none).
    bool CreateTieOrSlur(int, TRecogPoint a, TRecogPoint b, const TShortRect&, bool, bool slurAllowed,
                         int& kind) override
    {
        const int made = tieOrSlur ? tieOrSlur(a, b, slurAllowed) : 0;
        m_log.push_back(std::string(made == 16414 ? "tie " : made == 16436 ? "slur " : "none ") +
                        std::to_string(a.x) + " " + std::to_string(slurAllowed ? 1 : 0));
        if (made == 0)
            return false;
        kind = made;
        return true;
    }
    // Logs "tuplet LEFT TOP RIGHT BOTTOM", and " of 2" after a duplet's.
    CTupletChunkData* CreateTuplet(int, const TShortRect& r, int number) override
    {
        m_log.push_back("tuplet " + Rect(r) + (number == 3 ? "" : " of " + std::to_string(number)));
        return nullptr;
    }
    void MarkBarlineSides(int, const TShortRect& r, bool left, bool right, int number) override
    {
        Log("ending", r, number * 100 + (left ? 10 : 0) + (right ? 1 : 0));
    }

    std::function<int(TRecogPoint, TRecogPoint, bool)> tieOrSlur;
    bool logInsertMode = false;  // "insert on" / "insert off" into the log

private:
    CStemChunk* Chord() { return reinterpret_cast<CStemChunk*>(&m_chord); }
    static std::string Rect(const TShortRect& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    int Log(const char* what, const TShortRect& r, int value)
    {
        m_log.push_back(std::string(what) + " " + std::to_string(r.left) + " " + std::to_string(value));
        return 0;
    }

    std::vector<std::string>& m_log;
    int m_staves;
    char m_chord = 0;  // the address that stands for every chord made
    char m_beam = 0;   // the address that stands for every beam made
};

}  // namespace recogtest
