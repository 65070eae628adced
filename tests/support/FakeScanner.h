#pragma once

// Scanner stand-ins for tests. `ScopedSaneTestBackend` points the scanner library at a configuration folder of
// the test's own whose "dll.conf" lists only SANE's "test" backend (or nothing), so that the library lists the
// test devices and never a real scanner. `CFakeScanner` is a device of our own behind the scanner layer: an A4
// flatbed with a document feeder that serves pages of printed music from the page maker at the resolution and
// frame asked, and records what it was asked.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sane/sane.h>

#include "image/ImgBitmap.h"
#include "image/ScanBackend.h"

namespace testsupport {

class ScopedSaneTestBackend {
public:
    // `devices` test devices ("test:0", ...), each answering `picture` ("Grid", "Solid white", ...); 0 devices:
    // no backend is listed at all.
    explicit ScopedSaneTestBackend(int devices = 1, const std::string& picture = "Grid");
    ~ScopedSaneTestBackend();
    ScopedSaneTestBackend(const ScopedSaneTestBackend&) = delete;
    ScopedSaneTestBackend& operator=(const ScopedSaneTestBackend&) = delete;

    // The folder (the same for the whole test program: the library reads its variable once).
    static std::filesystem::path Folder();
};

class CFakeScanner : public IScanBackend {
public:
    // A page of `dpi` in the working polarity (set bits paper); `index` counts the pages started from 0.
    using PageSource = std::function<ImgBitmapPtr(int dpi, int index)>;

    // Pages of six staves tilted by `tilt` degrees.
    explicit CFakeScanner(double tilt = 0.0);
    ~CFakeScanner() override;

    void SetPageSource(PageSource source) { m_source = std::move(source); }
    void SetFeederPages(int pages) { m_feederPages = pages; }
    // The next `count` starts fail with `status`.
    void FailNextStarts(int count, SANE_Status status = SANE_STATUS_JAMMED)
    {
        m_failStarts = count;
        m_failStatus = status;
    }

    // What the device was asked: the resolution, depth and brightness of every start, in order.
    struct StartRecord {
        int dpi = 0;
        int depth = 0;
        int brightness = 0;
        bool feeder = false;
    };
    const std::vector<StartRecord>& GetStarts() const { return m_starts; }
    // Reading waits (on the layer's worker thread) until the scan is cancelled, for ten seconds at most.
    void HoldReads(bool hold) { m_holdReads = hold; }
    // Reads that began holding, and those of them that waited their whole ten seconds without a cancel.
    int GetHeldReads() const { return m_heldReads; }
    int GetHoldsRunOut() const { return m_holdsRunOut; }
    int GetOpenCount() const { return m_opens; }
    bool IsOpen() const { return m_open; }

    SANE_Status Init() override { return SANE_STATUS_GOOD; }
    void Exit() override { }
    SANE_Status GetDevices(std::vector<ScanDeviceInfo>* devices) override;
    SANE_Status Open(const std::string& name, SANE_Handle* handle) override;
    void Close(SANE_Handle handle) override;
    const SANE_Option_Descriptor* GetOptionDescriptor(SANE_Handle handle, SANE_Int option) override;
    SANE_Status ControlOption(
        SANE_Handle handle, SANE_Int option, SANE_Action action, void* value, SANE_Int* info) override;
    SANE_Status Start(SANE_Handle handle) override;
    SANE_Status GetParameters(SANE_Handle handle, SANE_Parameters* parameters) override;
    SANE_Status Read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) override;
    void Cancel(SANE_Handle handle) override;

    static constexpr const char* kName = "fake:music";

private:
    std::vector<SANE_Option_Descriptor> m_options;
    std::vector<std::string> m_strings; // values of the string options, by option
    std::vector<SANE_Word> m_words; // values of the word options, by option
    PageSource m_source;
    int m_feederPages = 3;
    int m_failStarts = 0;
    SANE_Status m_failStatus = SANE_STATUS_JAMMED;
    bool m_open = false;
    int m_opens = 0;
    int m_served = 0; // pages started since the device opened
    int m_feederServed = 0;
    std::atomic<bool> m_cancelled { false };
    std::atomic<bool> m_holdReads { false };
    std::atomic<int> m_heldReads { 0 };
    std::atomic<int> m_holdsRunOut { 0 };
    SANE_Parameters m_parameters {};
    std::vector<SANE_Byte> m_frame;
    std::size_t m_readAt = 0;
    std::vector<StartRecord> m_starts;
};

// Installs a backend for one scope and restores the previous one.
class ScopedScanBackend {
public:
    explicit ScopedScanBackend(IScanBackend& backend)
        : m_previous(SetScanBackend(&backend))
    {
    }
    ~ScopedScanBackend() { SetScanBackend(m_previous); }
    ScopedScanBackend(const ScopedScanBackend&) = delete;
    ScopedScanBackend& operator=(const ScopedScanBackend&) = delete;

private:
    IScanBackend* m_previous;
};

} // namespace testsupport
