#include "image/GhostscriptProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kProgramName = "parlivento-pdf-render";
// Output kept for a failure message.
constexpr std::size_t kMaxCapturedOutput = 4000;
// A line longer than this is cut (the interpreter's lines are short; the survey's are below 200 bytes).
constexpr std::size_t kMaxLine = 4096;
// How often the cancel question is asked and the limits are checked.
constexpr int kPollMilliseconds = 50;
// Descriptors of the child: its output on 1 and 2, its status on 3.
constexpr int kChildStatus = 3;
// The parent's pipe ends are moved at least this high, clear of the child's 0 to 3.
constexpr int kLowestPipeDescriptor = 10;
// Variables passed to the child unchanged: the library search and the sanitizers' settings. Everything else
// (GS_OPTIONS, GS_LIB and the rest) is left out, so nothing in the environment can change what the interpreter
// is allowed to do.
constexpr const char* kPassedVariables[] = {"LD_LIBRARY_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

std::string ExecutableFolder()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}

// Closes a descriptor once.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void Reset(int fd)
    {
        Close();
        m_fd = fd;
    }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// A pipe whose two ends sit at kLowestPipeDescriptor or above, closed on exec.
bool MakePipe(Descriptor* readEnd, Descriptor* writeEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    const int readFd = ::fcntl(ends[0], F_DUPFD_CLOEXEC, kLowestPipeDescriptor);
    const int writeFd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kLowestPipeDescriptor);
    ::close(ends[0]);
    ::close(ends[1]);
    readEnd->Reset(readFd);
    writeEnd->Reset(writeFd);
    return readFd >= 0 && writeFd >= 0;
}

std::vector<std::string> ChildEnvironment(const std::string& folder)
{
    std::vector<std::string> environment = {"TMPDIR=" + folder, "TMP=" + folder, "TEMP=" + folder,
                                            "HOME=" + folder,   "LC_ALL=C"};
    for (const char* name : kPassedVariables)
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    return environment;
}

std::vector<char*> CStrings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A "Page N" line of the interpreter: the start of page N.
bool IsPageLine(const std::string& line)
{
    if (line.rfind("Page ", 0) != 0 || line.size() == 5)
        return false;
    return std::all_of(line.begin() + 5, line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Starts the child; its pid, or -1 with the reason in `reason`.
pid_t Spawn(const GhostscriptRunRequest& request, int outputWrite, int statusWrite, std::string* reason)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputWrite, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputWrite, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, statusWrite, kChildStatus);
    posix_spawn_file_actions_addclosefrom_np(&actions, kChildStatus + 1);
    posix_spawn_file_actions_addchdir_np(&actions, request.folder.c_str());
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> arguments = {request.program};
    arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
    std::vector<std::string> environment = ChildEnvironment(request.folder);
    std::vector<char*> argv = CStrings(arguments);
    std::vector<char*> envp = CStrings(environment);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, request.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        *reason = request.program + ": " + std::strerror(error);
        return -1;
    }
    return pid;
}

// Collects the child's output: the start for messages, the lines for the caller, the pages started.
class OutputReader {
public:
    OutputReader(GhostscriptRun& run, const GhostscriptRunRequest& request) : m_run(run), m_request(request) {}

    bool LineRefused() const { return m_lineRefused; }

    // Takes a block of output; true when a page started in it.
    bool Take(const char* data, std::size_t length)
    {
        if (m_run.output.size() < kMaxCapturedOutput)
            m_run.output.append(data, std::min(length, kMaxCapturedOutput - m_run.output.size()));
        bool pageStarted = false;
        for (std::size_t i = 0; i < length; ++i) {
            if (data[i] != '\n') {
                if (m_line.size() < kMaxLine)
                    m_line += data[i];
                continue;
            }
            pageStarted = EndLine() || pageStarted;
        }
        return pageStarted;
    }

    void Finish()
    {
        if (!m_line.empty())
            EndLine();
    }

private:
    bool EndLine()
    {
        const bool page = IsPageLine(m_line);
        if (page)
            ++m_run.pagesStarted;
        if (m_request.keepLines)
            m_run.lines.push_back(m_line);
        if (m_request.lineAccepted && !m_lineRefused && !m_request.lineAccepted(m_line))
            m_lineRefused = true;
        m_line.clear();
        return page;
    }

    GhostscriptRun& m_run;
    const GhostscriptRunRequest& m_request;
    std::string m_line;
    bool m_lineRefused = false;
};

int ReadStatus(int fd)
{
    std::string text;
    char buffer[64];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0 && text.size() < 64) {
            text.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    char* end = nullptr;
    const long code = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\n' ? static_cast<int>(code) : -1;
}

void WaitFor(pid_t pid, int* status)
{
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::string FindPdfRenderProgram()
{
    const std::filesystem::path folder = ExecutableFolder();
    for (const std::filesystem::path& candidate :
         {folder / kProgramName, folder / ".." / "libexec" / "parlivento" / kProgramName}) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.lexically_normal().string();
    }
    return {};
}

GhostscriptRun RunGhostscriptProcess(const GhostscriptRunRequest& request)
{
    GhostscriptRun run;
    Descriptor outputRead, outputWrite, statusRead, statusWrite;
    if (!MakePipe(&outputRead, &outputWrite) || !MakePipe(&statusRead, &statusWrite)) {
        run.output = std::string("pipe: ") + std::strerror(errno);
        return run;
    }
    const pid_t pid = Spawn(request, outputWrite.get(), statusWrite.get(), &run.output);
    outputWrite.Close();
    statusWrite.Close();
    if (pid < 0)
        return run;
    ::fcntl(outputRead.get(), F_SETFL, ::fcntl(outputRead.get(), F_GETFL) | O_NONBLOCK);

    OutputReader reader(run, request);
    Clock::time_point pageDeadline = Clock::now() + request.pageLimit;
    bool outputOpen = true;
    int status = 0;
    bool exited = false;
    while (!exited) {
        const Clock::time_point now = Clock::now();
        GhostscriptRunEnd stop = GhostscriptRunEnd::Finished;
        if (now >= request.deadline)
            stop = GhostscriptRunEnd::OverallTimeLimit;
        else if (now >= pageDeadline)
            stop = GhostscriptRunEnd::PageTimeLimit;
        else if (reader.LineRefused())
            stop = GhostscriptRunEnd::LineRefused;
        else if (request.cancelRequested && request.cancelRequested())
            stop = GhostscriptRunEnd::Cancelled;
        if (stop != GhostscriptRunEnd::Finished) {
            ::kill(-pid, SIGKILL);
            WaitFor(pid, &status);
            reader.Finish();
            run.end = stop;
            return run;
        }
        const auto untilLimit = std::min(request.deadline, pageDeadline) - now;
        const int wait = static_cast<int>(std::clamp<std::int64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(untilLimit).count() + 1, 0, kPollMilliseconds));
        if (outputOpen) {
            pollfd watch{outputRead.get(), POLLIN, 0};
            const int ready = ::poll(&watch, 1, wait);
            if (ready > 0) {
                char buffer[8192];
                const ssize_t got = ::read(outputRead.get(), buffer, sizeof buffer);
                if (got > 0) {
                    if (reader.Take(buffer, static_cast<std::size_t>(got)))
                        pageDeadline = Clock::now() + request.pageLimit;
                } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                    outputOpen = false;
                }
            }
        } else {
            ::poll(nullptr, 0, wait);
        }
        // Looked at without reaping, so that the group keeps its id until anything left in it is killed.
        siginfo_t info{};
        exited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    }
    ::kill(-pid, SIGKILL);
    WaitFor(pid, &status);
    // Output written just before the exit is still in the pipe (the descriptor does not block).
    for (;;) {
        char buffer[8192];
        const ssize_t got = ::read(outputRead.get(), buffer, sizeof buffer);
        if (got > 0) {
            reader.Take(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    reader.Finish();
    run.end = GhostscriptRunEnd::Finished;
    run.code = ReadStatus(statusRead.get());
    if (WIFSIGNALED(status)) {
        run.code = -1;
        run.output += "\n(the interpreter ended with signal " + std::to_string(WTERMSIG(status)) + ")";
    }
    return run;
}
