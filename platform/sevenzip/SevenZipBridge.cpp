// The archiver library: a shared library exporting SevenZip, which runs the 7-Zip program (7zz
// from the package 7zip, or 7z from p7zip-full, found on PATH) for one command line as described
// in desktop/ArchiveCommandLine.h.
//
// The program is started with an argument vector, never through a shell. The password travels on
// the program's standard input, never in its arguments, where any user of the machine could read
// it (/proc/PID/cmdline): for a and u a bare -p makes the program ask for it; the other commands
// ask by themselves when the archive is encrypted. Standard input is closed once the password is
// written and -y answers every question, so the program never waits for an answer. Extraction
// overwrites files of the same name in the output folder (-aoa).
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "desktop/ArchiveCommandLine.h"

extern char** environ;

namespace {

using kelvora::ArchiverWord;

constexpr int NotRun = -1;

struct ProgramRun {
    int status = NotRun;  // the exit status; NotRun when it could not be started or was killed
    std::string output;   // standard output and standard error, interleaved
};

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int Get() const { return fd_; }
    void Reset(int fd) { Close(); fd_ = fd; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

std::string FindProgram() {
    const char* path = std::getenv("PATH");
    const std::string_view directories = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (const char* name : {"7zz", "7z"}) {
        std::size_t start = 0;
        while (start <= directories.size()) {
            const std::size_t end = std::min(directories.find(':', start), directories.size());
            std::string directory(directories.substr(start, end - start));
            if (directory.empty()) directory = ".";
            const std::string candidate = directory + "/" + name;
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
            start = end + 1;
        }
    }
    return {};
}

// The environment with a UTF-8 locale, so that the program reads and writes names as UTF-8.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "LC_ALL=", 7) != 0) variables.emplace_back(*entry);
    }
    variables.emplace_back("LC_ALL=C.UTF-8");
    return variables;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs program with arguments (argument 0 included) in workingDirectory (unless empty), hands it
// input on standard input, then closes it, and collects what it prints until it ends.
ProgramRun RunProgram(const std::string& program, std::vector<std::string> arguments,
                      const std::string& workingDirectory, std::string_view input) {
    ProgramRun run;
    // A socket for standard input: writing to it after the program has ended fails with EPIPE
    // under MSG_NOSIGNAL instead of raising SIGPIPE in the caller's process.
    int inputPair[2];
    int outputPipe[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputPair) != 0) {
        run.output = std::string("Cannot start the 7-Zip program: ") + std::strerror(errno);
        return run;
    }
    Descriptor inputParent(inputPair[0]), inputChild(inputPair[1]);
    if (::pipe2(outputPipe, O_CLOEXEC) != 0) {
        run.output = std::string("Cannot start the 7-Zip program: ") + std::strerror(errno);
        return run;
    }
    Descriptor outputParent(outputPipe[0]), outputChild(outputPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputChild.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputChild.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputChild.Get(), STDERR_FILENO);
    if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    auto environment = ChildEnvironment();
    auto argv = Pointers(arguments);
    auto envp = Pointers(environment);
    pid_t pid = -1;
    const int spawnError = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    std::fill(environment.begin(), environment.end(), std::string());
    if (spawnError != 0) {
        run.output = "Cannot start " + program + (workingDirectory.empty() ? "" : " in " + workingDirectory) + ": " +
                     std::strerror(spawnError);
        return run;
    }
    inputChild.Close();
    outputChild.Close();

    std::size_t written = 0;
    if (input.empty()) inputParent.Close();
    char buffer[8192];
    while (true) {
        pollfd fds[2] = {{outputParent.Get(), POLLIN, 0}, {inputParent.Get(), POLLOUT, 0}};
        const nfds_t count = inputParent.Get() >= 0 ? 2 : 1;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::send(inputParent.Get(), input.data() + written, input.size() - written,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) written += static_cast<std::size_t>(n);
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) inputParent.Close();
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(outputParent.Get(), buffer, sizeof buffer);
            if (n > 0) {
                run.output.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
    }
    inputParent.Close();
    outputParent.Close();
    int waitStatus = 0;
    while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(waitStatus)) {
        run.status = WEXITSTATUS(waitStatus);
    } else {
        run.output += "\nThe 7-Zip program was ended by signal " + std::to_string(WTERMSIG(waitStatus)) + ".";
    }
    return run;
}

std::string Absolute(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

// True when two files listed by "l -slt" share a name in different folders, so that extracting
// without folders would write one over the other.
bool ListingHasSharedNames(std::string_view listing) {
    const std::size_t start = listing.find("\n----------\n");
    if (start == std::string_view::npos) return false;
    std::set<std::string> names;
    std::string path;
    bool isFolder = false;
    bool shared = false;
    auto finishEntry = [&] {
        if (!path.empty() && !isFolder) {
            const std::size_t slash = path.rfind('/');
            if (!names.insert(slash == std::string::npos ? path : path.substr(slash + 1)).second) shared = true;
        }
        path.clear();
        isFolder = false;
    };
    std::size_t lineStart = start + 12;
    while (lineStart < listing.size()) {
        const std::size_t lineEnd = std::min(listing.find('\n', lineStart), listing.size());
        std::string_view line = listing.substr(lineStart, lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) {
            finishEntry();
        } else if (line.starts_with("Path = ")) {
            finishEntry();
            path = line.substr(7);
        } else if (line == "Folder = +" || line.starts_with("Attributes = D")) {
            isFolder = true;
        }
        lineStart = lineEnd + 1;
    }
    finishEntry();
    return shared;
}

struct Request {
    std::string command;
    std::vector<std::string> switches;  // passed on to the program
    bool hasPassword = false;
    std::string password;
    std::string archive;
    std::string folder;  // ends in "/"; empty when none is named
    std::vector<std::string> names;
};

bool ParseRequest(const std::vector<ArchiverWord>& words, Request& request, std::string& problem) {
    if (words.empty() || words[0].isSwitch) {
        problem = "The command line names no command.";
        return false;
    }
    request.command = words[0].text;
    static const std::set<std::string> Commands = {"a", "u", "e", "x", "l", "t"};
    if (!Commands.contains(request.command)) {
        problem = "Unknown command \"" + request.command + "\" (a, u, e, x, l or t).";
        return false;
    }
    bool archiveSeen = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const ArchiverWord& word = words[i];
        if (word.isSwitch) {
            if (word.text.starts_with("-p")) {
                request.hasPassword = true;
                request.password = word.text.substr(2);
            } else if (word.text != "-hide") {
                request.switches.push_back(word.text);
            }
        } else if (!archiveSeen) {
            request.archive = word.text;
            archiveSeen = true;
        } else if (word.text.ends_with('/')) {
            if (!request.folder.empty()) {
                problem = "The command line names two folders.";
                return false;
            }
            request.folder = word.text;
        } else {
            request.names.push_back(word.text);
        }
    }
    if (request.archive.empty()) {
        problem = "The command line names no archive.";
        return false;
    }
    if (request.password.find_first_of("\r\n") != std::string::npos) {
        problem = "A password cannot hold a line break.";
        return false;
    }
    return true;
}

int Execute(std::string_view commandLine, std::string& message) {
    const auto words = kelvora::SplitArchiverCommandLine(commandLine);
    if (!words) {
        message = "The command line leaves a quotation mark open.";
        return NotRun;
    }
    Request request;
    if (!ParseRequest(*words, request, message)) return NotRun;
    const std::string program = FindProgram();
    if (program.empty()) {
        message = "The 7-Zip program (7zz or 7z) is not on PATH; install the package 7zip.";
        return NotRun;
    }
    const std::string archive = Absolute(request.archive);
    std::string input = request.hasPassword ? request.password + "\n" : std::string();
    // The password leaves no copy behind in freed memory.
    struct Wipe {
        std::string& text;
        ~Wipe() {
            std::fill(text.begin(), text.end(), '\0');
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
    } wipeInput{input}, wipePassword{request.password};
    const bool adds = request.command == "a" || request.command == "u";
    const bool extracts = request.command == "e" || request.command == "x";

    std::string command = request.command;
    if (request.command == "e") {
        std::vector<std::string> listing = {program, "l", "-slt", "-bd", "-y"};
        listing.insert(listing.end(), request.switches.begin(), request.switches.end());
        listing.push_back(archive);
        const ProgramRun listed = RunProgram(program, listing, {}, input);
        if (listed.status != 0) {
            message = listed.output;
            return listed.status == 0 ? NotRun : listed.status;
        }
        if (ListingHasSharedNames(listed.output)) command = "x";
    }

    std::vector<std::string> arguments = {program, command, "-bd", "-y"};
    arguments.insert(arguments.end(), request.switches.begin(), request.switches.end());
    std::string workingDirectory;
    if (adds) {
        if (request.hasPassword) arguments.push_back("-p");
        if (!request.folder.empty()) {
            workingDirectory = Absolute(request.folder);
            std::error_code error;
            if (!std::filesystem::is_directory(workingDirectory, error)) {
                message = "No such folder: " + request.folder;
                return NotRun;
            }
        }
    }
    if (extracts) {
        arguments.push_back("-aoa");
        if (!request.folder.empty()) arguments.push_back("-o" + Absolute(request.folder));
    }
    arguments.push_back(archive);
    for (const std::string& name : request.names) {
        // A name is never read as a switch.
        arguments.push_back(name.starts_with('-') ? "./" + name : name);
    }
    ProgramRun run = RunProgram(program, arguments, workingDirectory, input);
    if (command != request.command) {
        run.output += "\nTwo files share a name in different folders: extracted with their folders.\n";
    }
    message = std::move(run.output);
    return run.status;
}

void WriteOutput(std::string_view message, char* output, std::uint32_t outputSize) {
    if (!output || outputSize == 0) return;
    const std::size_t room = outputSize - 1;
    std::string text;
    if (message.size() <= room) {
        text = message;
    } else {
        constexpr std::string_view Mark = "...\n";
        if (room > Mark.size()) {
            std::size_t start = message.size() - (room - Mark.size());
            // Start on a whole UTF-8 character.
            while (start < message.size() && (static_cast<unsigned char>(message[start]) & 0xC0) == 0x80) ++start;
            text = std::string(Mark) + std::string(message.substr(start));
        }
    }
    std::memcpy(output, text.data(), text.size());
    output[text.size()] = '\0';
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int SevenZip(void* window, const char* commandLine, char* output,
                                                                std::uint32_t outputSize) {
    static_cast<void>(window);
    std::string message;
    int result = NotRun;
    try {
        result = Execute(commandLine ? commandLine : "", message);
    } catch (const std::exception& error) {
        message = std::string("The archiver failed: ") + error.what();
        result = NotRun;
    }
    WriteOutput(message, output, outputSize);
    return result;
}

static_assert(std::is_same_v<decltype(SevenZip), kelvora::SevenZipEntry>);
