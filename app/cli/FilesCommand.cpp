// kelvora-cli files: the files named by path lists, directories walked, one path per line.
#include <ostream>

#include "app/cli/CliSupport.h"
#include "app/cli/TextInput.h"
#include "util/PathHelpers.h"
#include "base/Utf.h"

namespace kelvora::cli {
namespace {

struct FilesOptions {
    std::vector<std::string> pathLists;
    bool recurse = false;
    std::string mask;
    bool relative = false;
    bool nullSeparated = false;
};

// Arguments are file-name bytes, not necessarily UTF-8; they cross into UTF-16 and back losslessly.
void RunFiles(const FilesOptions& options, CommandContext& context) {
    const std::u16string mask = PathBytesToUtf16(options.mask);
    if (options.relative) {
        const std::u16string pathList = options.pathLists.size() == 1 ? PathBytesToUtf16(options.pathLists[0]) : u"";
        const auto pieces = SplitPathList(pathList);
        if (pieces.size() != 1 || !DirectoryExists(pieces[0])) {
            throw CLI::ValidationError("--relative", "needs exactly one existing directory as PATHLIST");
        }
    }
    // A path that names nothing is the user's mistake, not a quiet empty answer.
    for (const auto& pathList : options.pathLists) {
        for (const auto& piece : SplitPathList(PathBytesToUtf16(pathList))) {
            if (!FileExists(piece) && !DirectoryExists(piece)) {
                ReportFailure(context, Utf16ToPathBytes(piece), "No such file or directory");
            }
        }
    }

    const CancelFlag neverCancelled{0};
    std::vector<std::u16string> files;
    if (options.relative) {
        CollectFiles(neverCancelled, PathBytesToUtf16(options.pathLists[0]), files, options.recurse, mask);
    } else {
        for (const auto& pathList : options.pathLists) {
            CollectFilePaths(neverCancelled, PathBytesToUtf16(pathList), files, options.recurse, mask);
        }
    }
    const char separator = options.nullSeparated ? '\0' : '\n';
    // The names' own bytes, so that every path printed names the file it was found as.
    for (const auto& file : files) context.out << Utf16ToPathBytes(file) << separator;
    FinishOutput(context);
}

}  // namespace

void RegisterFilesCommand(CLI::App& app, CommandContext& context) {
    auto options = std::make_shared<FilesOptions>();
    auto* command = app.add_subcommand(
        "files", "List the files that path lists name, walking directories");
    command->add_option("pathlist", options->pathLists, "Path list; several may be given")->required();
    command->add_flag("--recurse,-r", options->recurse, "Walk subdirectories too (those whose names match the mask)");
    command->add_option("--mask,-m", options->mask,
                        "File mask such as *.txt: picks the entries of directories; listed files must have its "
                        "extension");
    command->add_flag("--relative", options->relative,
                      "For one directory: paths relative to it (each starting with /), sorted");
    command->add_flag("--null,-0", options->nullSeparated, "End each path with NUL instead of a line feed");
    command->footer("A PATHLIST is one path, or several paths each in double quotes separated by single spaces.\n"
                    "Example: kelvora-cli files ~/notes --recurse --mask '*.txt'\n");
    command->callback([options, &context] { RunFiles(*options, context); });
}

}  // namespace kelvora::cli
