/*
 * Fills a combo box with the output ports a bit mask allows and selects the first entry.
 */
#include "console/PortList.h"

#include <algorithm>
#include <bit>

#include <QComboBox>

#include "platform/Strings.h"

namespace {
constexpr unsigned kAllDevicesText = 24658;
constexpr int kMaxPorts = 32;
}  // namespace

void FillPortList(QComboBox& combo, const std::vector<CMidiPortRecord>& ports, std::uint32_t outputMask,
                  bool withAll)
{
    combo.clear();
    const int count = std::min(static_cast<int>(ports.size()), kMaxPorts);
    // Shifting a 32-bit value by 32 is undefined, so a full list uses the mask as it is. With 3
    // ports, (1 << 3) - 1 = 7 keeps bits 0 to 2 and drops bits without a port.
    const std::uint32_t shown = count >= kMaxPorts ? outputMask : outputMask & ((std::uint32_t{1} << count) - 1);
    if (withAll && std::popcount(shown) > 1)
        combo.addItem(QString::fromStdString(platform::LoadString(kAllDevicesText)), -1);
    for (int port = 0; port < count; ++port)
        if (shown & (std::uint32_t{1} << port))
            combo.addItem(QString(QChar('A' + port)), port);
    if (combo.count() > 0)
        combo.setCurrentIndex(0);
}
