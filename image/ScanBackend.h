#pragma once

// The calls of the scanner library (SANE) that the scanner layer makes, behind one interface, so that tests put a
// device of their own behind the layer. The library's backend is used unless another one is installed.

#include <string>
#include <vector>

#include <sane/sane.h>
#include <sane/saneopts.h>

struct ScanDeviceInfo {
    std::string name; // what `Open` takes, e.g. "test:0"
    std::string vendor;
    std::string model;
    std::string type;
};

class IScanBackend {
public:
    virtual ~IScanBackend() = default;

    virtual SANE_Status Init() = 0;
    virtual void Exit() = 0;
    virtual SANE_Status GetDevices(std::vector<ScanDeviceInfo>* devices) = 0;
    virtual SANE_Status Open(const std::string& name, SANE_Handle* handle) = 0;
    virtual void Close(SANE_Handle handle) = 0;
    virtual const SANE_Option_Descriptor* GetOptionDescriptor(SANE_Handle handle, SANE_Int option) = 0;
    virtual SANE_Status ControlOption(
        SANE_Handle handle, SANE_Int option, SANE_Action action, void* value, SANE_Int* info)
        = 0;
    virtual SANE_Status Start(SANE_Handle handle) = 0;
    virtual SANE_Status GetParameters(SANE_Handle handle, SANE_Parameters* parameters) = 0;
    virtual SANE_Status Read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) = 0;
    // May be called from another thread while `Read` runs: the read then ends with SANE_STATUS_CANCELLED.
    virtual void Cancel(SANE_Handle handle) = 0;
};

// The backend of the scanner library (libsane).
IScanBackend& SaneLibraryBackend();
// The backend in use.
IScanBackend& CurrentScanBackend();
// Installs `backend` (not owned; null restores the library's) and answers the one it replaces.
IScanBackend* SetScanBackend(IScanBackend* backend);

// The library's text of a status ("Invalid argument", "Document feeder out of documents", ...).
std::string ScanStatusText(SANE_Status status);
