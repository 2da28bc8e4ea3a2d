// kelvora-cli: one subcommand per capability.
#include <iostream>

#include "app/cli/CliSupport.h"
#include "base/LargeBuffers.h"

int main(int argc, char** argv) {
    kelvora::ReuseFreedMemory();
    // Must outlive RunCommandLine's work, because the command callbacks hold the context by
    // reference.
    kelvora::cli::CommandContext context{std::cout, std::cerr};
    return kelvora::cli::RunCommandLine(argc, argv, context);
}
