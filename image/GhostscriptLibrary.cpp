#include "image/GhostscriptLibrary.h"

#include <dlfcn.h>

#include <filesystem>

namespace {

constexpr int kArgEncodingUtf8 = 1;

// The survey run by the PDF interpreter's own procedures: `runpdfbegin` opens the file as a PDF whatever it
// holds, `pdfgetpage` answers each page's dictionary with its inherited MediaBox and UserUnit; nothing is drawn.
// The path comes in the name ParliventoPdf (set with -s), so no path is ever written into PostScript text.
constexpr const char* kSurveyProgram =
    "ParliventoPdf (r) file runpdfbegin "
    "(PVPAGES ) print pdfpagecount = "
    "1 1 pdfpagecount { "
    "  dup pdfgetpage dup null eq { "
    "    pop (PVPAGE ) print =only ( none U 1) print () = "
    "  } { "
    "    exch (PVPAGE ) print =only "
    "    dup /MediaBox known { dup /MediaBox get { ( ) print =only } forall } { ( none) print } ifelse "
    "    ( U ) print dup /UserUnit known { /UserUnit get =only } { pop (1) print } ifelse () = "
    "  } ifelse "
    "} for "
    "runpdfend";

}  // namespace

bool LoadGhostscriptLibrary(const char* name, GhostscriptApi* api, std::string* reason)
{
    const auto failed = [reason](const std::string& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!api || !name)
        return failed("no library named");
    void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = ::dlerror();
        return failed(error ? error : name);
    }
    const auto take = [library](const char* symbol) { return ::dlsym(library, symbol); };
    GhostscriptApi made;
    made.newInstance = reinterpret_cast<decltype(made.newInstance)>(take("gsapi_new_instance"));
    made.setStdio = reinterpret_cast<decltype(made.setStdio)>(take("gsapi_set_stdio"));
    made.setArgEncoding = reinterpret_cast<decltype(made.setArgEncoding)>(take("gsapi_set_arg_encoding"));
    made.initWithArgs = reinterpret_cast<decltype(made.initWithArgs)>(take("gsapi_init_with_args"));
    made.exit = reinterpret_cast<decltype(made.exit)>(take("gsapi_exit"));
    made.deleteInstance = reinterpret_cast<decltype(made.deleteInstance)>(take("gsapi_delete_instance"));
    if (!made.newInstance || !made.initWithArgs || !made.exit || !made.deleteInstance) {
        ::dlclose(library);
        return failed(std::string(name) + ": gsapi entry points missing");
    }
    // The library stays loaded: the interpreter registers process-wide state that unloading would leave behind.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(made.newInstance), &info) && info.dli_fname)
        made.folder = std::filesystem::path(info.dli_fname).parent_path().string();
    *api = made;
    return true;
}

std::string AbsoluteNormalPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

std::vector<std::string> GhostscriptArguments(const std::string& libraryFolder, const std::string& pdfPath,
                                              const std::string& tiffPath)
{
    // An absolute path starts with "/": never an option ("-"), an argument file ("@") or a pipe ("%", "|").
    std::string output;
    for (const char c : AbsoluteNormalPath(tiffPath)) {
        output += c;
        if (c == '%')
            output += '%';  // the interpreter reads "%d" in an output name as the page number
    }
    return {"Parlivento",
            "-dNOPAUSE",
            "-dBATCH",
            "-dSAFER",
            "-sDEVICE=tiffg4",
            "-r" + std::to_string(kGhostscriptDpi),
            "-I" + libraryFolder,
            "-sOutputFile=" + output,
            AbsoluteNormalPath(pdfPath)};
}

std::vector<std::string> GhostscriptSurveyArguments(const std::string& pdfPath)
{
    const std::string path = AbsoluteNormalPath(pdfPath);
    return {"Parlivento",           "-dNODISPLAY",   "-dNOPAUSE", "-dBATCH", "-dSAFER", "-dQUIET",
            "--permit-file-read=" + path, "-sParliventoPdf=" + path, "-c",        kSurveyProgram};
}

int RunGhostscript(const GhostscriptApi& api, const std::vector<std::string>& arguments, void* caller,
                   GhostscriptApi::OutputFunction out, GhostscriptApi::OutputFunction err)
{
    void* instance = nullptr;
    int code = api.newInstance(&instance, caller);
    if (code < 0)
        return code;
    if (api.setStdio)
        api.setStdio(instance, [](void*, char*, int) { return 0; }, out, err);
    if (api.setArgEncoding)
        api.setArgEncoding(instance, kArgEncodingUtf8);
    std::vector<std::vector<char>> storage;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        storage.emplace_back(argument.begin(), argument.end());
        storage.back().push_back('\0');
    }
    for (auto& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    code = api.initWithArgs(instance, static_cast<int>(arguments.size()), argv.data());
    const int exitCode = api.exit(instance);
    if (code == 0 || code == kGhostscriptQuit)
        code = exitCode;
    api.deleteInstance(instance);
    return code;
}
