/*
 * Passes scanner calls on to libsane and holds the process-wide choice of backend. An atomic
 * pointer names an installed backend; while it is null, CurrentScanBackend answers a shared object
 * whose methods forward to the sane_ functions. A newly installed backend takes effect the next
 * time a caller fetches the current one.
 */
#include "image/ScanBackend.h"

#include <atomic>

namespace {

class CSaneLibraryBackend : public IScanBackend {
public:
    SANE_Status Init() override
    {
        SANE_Int version = 0;
        return sane_init(&version, nullptr);
    }
    void Exit() override { sane_exit(); }
    SANE_Status GetDevices(std::vector<ScanDeviceInfo>* devices) override
    {
        devices->clear();
        const SANE_Device** list = nullptr;
        // SANE_TRUE limits the search to devices attached to this machine, so network scanners are
        // not listed.
        const SANE_Status status = sane_get_devices(&list, SANE_TRUE);
        if (status != SANE_STATUS_GOOD || list == nullptr)
            return status;
        // The array ends with a null pointer and belongs to the library. Its texts are copied
        // because the next sane_get_devices or sane_exit makes the array invalid; a null text
        // becomes an empty one.
        for (int i = 0; list[i] != nullptr; ++i) {
            auto text = [](const char* s) { return std::string(s ? s : ""); };
            devices->push_back(
                { text(list[i]->name), text(list[i]->vendor), text(list[i]->model), text(list[i]->type) });
        }
        return SANE_STATUS_GOOD;
    }
    SANE_Status Open(const std::string& name, SANE_Handle* handle) override { return sane_open(name.c_str(), handle); }
    void Close(SANE_Handle handle) override { sane_close(handle); }
    const SANE_Option_Descriptor* GetOptionDescriptor(SANE_Handle handle, SANE_Int option) override
    {
        return sane_get_option_descriptor(handle, option);
    }
    SANE_Status ControlOption(
        SANE_Handle handle, SANE_Int option, SANE_Action action, void* value, SANE_Int* info) override
    {
        return sane_control_option(handle, option, action, value, info);
    }
    SANE_Status Start(SANE_Handle handle) override { return sane_start(handle); }
    SANE_Status GetParameters(SANE_Handle handle, SANE_Parameters* parameters) override
    {
        return sane_get_parameters(handle, parameters);
    }
    SANE_Status Read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) override
    {
        return sane_read(handle, data, maxLength, length);
    }
    void Cancel(SANE_Handle handle) override { sane_cancel(handle); }
};

std::atomic<IScanBackend*> g_backend { nullptr };

} // namespace

IScanBackend& SaneLibraryBackend()
{
    static CSaneLibraryBackend backend;
    return backend;
}

IScanBackend& CurrentScanBackend()
{
    IScanBackend* backend = g_backend.load();
    return backend ? *backend : SaneLibraryBackend();
}

IScanBackend* SetScanBackend(IScanBackend* backend)
{
    // The answer is never null: the library's backend stands in for "none installed", so a caller
    // can pass the answer back later to restore what was in use. An installed object must live as
    // long as it stays installed.
    IScanBackend* previous = g_backend.exchange(backend);
    return previous ? previous : &SaneLibraryBackend();
}

std::string ScanStatusText(SANE_Status status)
{
    const char* text = sane_strstatus(status);
    return text ? text : "";
}
