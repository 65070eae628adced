#pragma once

class CStyleSwing;

// A counted hold on a playback style, released when the holder goes (the document, a part, a track). The style
// deletes itself with its last count.
class CMidiStyleHolder {
public:
    CMidiStyleHolder() = default;
    ~CMidiStyleHolder() { Set(nullptr); }
    CMidiStyleHolder(const CMidiStyleHolder&) = delete;
    CMidiStyleHolder& operator=(const CMidiStyleHolder&) = delete;
    // Holds the new style, then releases the previous one.
    void Set(CStyleSwing* style);
    CStyleSwing* Get() const { return m_style; }

private:
    CStyleSwing* m_style = nullptr;  // counted
};
