#include "score/ScoreHeader.h"

#include "platform/Codec1252.h"
#include "platform/Strings.h"

CScoreHeader::CScoreHeader()
{
    // The title is cut as a 16-byte buffer of 8-bit characters would cut it.
    std::string title = platform::ToWindows1252(platform::LoadString(24613));
    if (title.size() > kTitleLimit)
        title.resize(kTitleLimit);
    m_title = platform::FromWindows1252(title);
}

void ResetPairTable(CScoreHeader& header)
{
    header.m_firstTable.fill(1);
    header.m_secondTable.fill(0);
}
