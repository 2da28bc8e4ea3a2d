// Runs kelvora-cli in the test's process, as a user would call it, and keeps what it printed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "app/cli/CliSupport.h"

namespace kelvora::cli {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// arguments without the program name; input is what standard input holds.
inline Outcome RunCli(std::vector<std::string> arguments, const std::string& input = "") {
    arguments.insert(arguments.begin(), "kelvora-cli");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    std::ostringstream out, err;
    std::istringstream in(input);
    CommandContext context{out, err};
    context.in = &in;
    const int status = RunCommandLine(static_cast<int>(argv.size()), argv.data(), context);
    return {status, out.str(), err.str()};
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace kelvora::cli
