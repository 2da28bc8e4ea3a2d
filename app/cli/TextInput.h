// Input and output of the text-utility subcommands: a file argument, or "-" for standard input,
// read into UTF-16; results written to standard output as UTF-8. Failures are printed as
// "kelvora-cli: NAME: reason" and leave the command's exit status at 1.
#pragma once

#include <string>
#include <string_view>

#include "app/cli/CliSupport.h"
#include "textfile/Bytes.h"

namespace kelvora::cli {

inline constexpr std::string_view StandardInputName = "-";

// A file is read with ReadTextFile, so any supported encoding works; standard input must be
// UTF-8 (a byte order mark is skipped). Returns false after reporting.
bool ReadInputText(const std::string& name, CommandContext& context, std::u16string& text);

// The bytes of a file or of standard input, unchanged. Returns false after reporting.
bool ReadInputBytes(const std::string& name, CommandContext& context, ByteBlock& bytes);

void ReportFailure(CommandContext& context, std::string_view name, std::string_view reason);

void WriteUtf8(CommandContext& context, std::u16string_view text);

// Flushes standard output; a write error (a full disk, a closed file) is a failure, not success.
void FinishOutput(CommandContext& context);

}  // namespace kelvora::cli
