// A stand-in for the Ghostscript interpreter library, loaded by parlivento-pdf-render in place of libgs in the
// tests of the PDF conversion. It does what the "PDF" it is given asks in lines "%fake KEY=VALUE":
//   pages=N box=W,H  the page survey's answer (default 1 page of 595 x 842 points)
//   init=C exit=C    the codes of the rendering run (default 0 and 0)
//   write=0          the rendering run writes no TIFF file
//   hang=survey|render|pageN   never returns from that run (or from page N of the rendering)
//   pageMs=N         each page of the rendering takes N milliseconds
//   record=PATH      appends what each run saw to PATH: its arguments, working folder, temporary folder and the
//                    files in it, its environment, the first bytes of its input and its process id
//   touchTemp=1      makes a file in its temporary folder
// Its "pages" are 64 x 32 bilevel pages, written through libtiff.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <tiffio.h>

extern char** environ;

namespace {

using Output = int (*)(void*, const char*, int);

struct Instance {
    Output out = nullptr;
    Output err = nullptr;
};

std::map<std::string, std::string> ReadScript(const std::string& path)
{
    std::map<std::string, std::string> script;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("%fake ", 0) != 0)
            continue;
        std::istringstream words(line.substr(6));
        std::string word;
        while (words >> word) {
            const std::size_t equals = word.find('=');
            if (equals != std::string::npos)
                script[word.substr(0, equals)] = word.substr(equals + 1);
        }
    }
    return script;
}

void Print(const Instance& instance, const std::string& text)
{
    if (instance.out)
        instance.out(nullptr, text.data(), static_cast<int>(text.size()));
}

[[noreturn]] void Hang()
{
    for (;;)
        ::pause();
}

void Record(const std::map<std::string, std::string>& script, const std::string& run,
            const std::vector<std::string>& arguments, const std::string& input)
{
    const auto path = script.find("record");
    if (path == script.end())
        return;
    std::ofstream out(path->second, std::ios::app);
    out << "run " << run << "\n";
    for (const std::string& argument : arguments)
        out << "arg " << argument << "\n";
    out << "cwd " << std::filesystem::current_path().string() << "\n";
    const char* temp = std::getenv("TMPDIR");
    out << "tmpdir " << (temp ? temp : "") << "\n";
    std::error_code error;
    if (temp)
        for (const auto& entry : std::filesystem::directory_iterator(temp, error))
            out << "tmpfile " << entry.path().filename().string() << "\n";
    for (char** variable = environ; *variable; ++variable)
        out << "env " << *variable << "\n";
    std::ifstream in(input, std::ios::binary);
    char start[8] = {};
    in.read(start, 5);
    out << "input " << input << "\n";
    out << "starts " << start << "\n";
    out << "pid " << ::getpid() << "\n";
}

std::string After(const std::vector<std::string>& arguments, const std::string& prefix)
{
    for (const std::string& argument : arguments)
        if (argument.rfind(prefix, 0) == 0)
            return argument.substr(prefix.size());
    return {};
}

int Survey(const Instance& instance, const std::vector<std::string>& arguments)
{
    const std::string pdf = After(arguments, "-sParliventoPdf=");
    const auto script = ReadScript(pdf);
    Record(script, "survey", arguments, pdf);
    if (script.count("hang") && script.at("hang") == "survey")
        Hang();
    const int pages = script.count("pages") ? std::atoi(script.at("pages").c_str()) : 1;
    std::string box = script.count("box") ? script.at("box") : "595,842";
    box[box.find(',')] = ' ';
    Print(instance, "PVPAGES " + std::to_string(pages) + "\n");
    for (int page = 1; page <= pages; ++page)
        Print(instance, "PVPAGE " + std::to_string(page) + " 0 0 " + box + " U 1\n");
    return 0;
}

void WritePages(const std::string& path, int pages)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return;
    for (int page = 0; page < pages; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 64);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 32);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 32);
        unsigned char row[8] = {0xFF, 0, 0, 0, 0, 0, 0, 0};
        for (int y = 0; y < 32; ++y)
            TIFFWriteScanline(tif, row, static_cast<std::uint32_t>(y), 0);
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

int Render(const Instance& instance, const std::vector<std::string>& arguments)
{
    const std::string pdf = arguments.back();
    const auto script = ReadScript(pdf);
    Record(script, "render", arguments, pdf);
    const std::string hang = script.count("hang") ? script.at("hang") : "";
    if (hang == "render")
        Hang();
    if (script.count("touchTemp"))
        std::ofstream(std::string(std::getenv("TMPDIR")) + "/left-by-the-interpreter.txt") << "temporary";
    const int pages = script.count("pages") ? std::atoi(script.at("pages").c_str()) : 1;
    const int pageMs = script.count("pageMs") ? std::atoi(script.at("pageMs").c_str()) : 0;
    Print(instance, "Processing pages 1 through " + std::to_string(pages) + ".\n");
    for (int page = 1; page <= pages; ++page) {
        Print(instance, "Page " + std::to_string(page) + "\n");
        if (hang == "page" + std::to_string(page))
            Hang();
        std::this_thread::sleep_for(std::chrono::milliseconds(pageMs));
    }
    std::string output = After(arguments, "-sOutputFile=");
    for (std::size_t at = output.find("%%"); at != std::string::npos; at = output.find("%%", at + 1))
        output.erase(at, 1);
    if (!script.count("write") || script.at("write") != "0")
        WritePages(output, pages);
    return script.count("init") ? std::atoi(script.at("init").c_str()) : 0;
}

int g_exitCode = 0;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int gsapi_new_instance(void** instance, void*)
{
    *instance = new Instance;
    return 0;
}

__attribute__((visibility("default"))) int gsapi_set_stdio(void* instance, int (*)(void*, char*, int), Output out,
                                                           Output err)
{
    static_cast<Instance*>(instance)->out = out;
    static_cast<Instance*>(instance)->err = err;
    return 0;
}

__attribute__((visibility("default"))) int gsapi_init_with_args(void* instance, int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    const Instance& self = *static_cast<Instance*>(instance);
    if (!After(arguments, "-sParliventoPdf=").empty())
        return Survey(self, arguments);
    const auto script = ReadScript(arguments.back());
    g_exitCode = script.count("exit") ? std::atoi(script.at("exit").c_str()) : 0;
    return Render(self, arguments);
}

__attribute__((visibility("default"))) int gsapi_exit(void*)
{
    return g_exitCode;
}

__attribute__((visibility("default"))) void gsapi_delete_instance(void* instance)
{
    delete static_cast<Instance*>(instance);
}
}
