/*
 * Turns the program's arguments into an Options value and builds the help text. The parser goes
 * through the arguments once, from left to right, and stops at the first one it cannot use,
 * returning the reason; options may then be partly filled in, so the caller must look at the
 * returned text before using them. The format names in the error messages and in the help come
 * from the export format declarations, so neither text keeps a list of its own.
 */
#include "board_listing/command_line.h"

namespace board_listing {

namespace {

const std::string kFormatOption = "--format";
const std::string kOutputOption = "--output";
// Names are padded to this width and a longer one is cut to it, so a format name needs at most 16
// characters to keep a space before its help.
constexpr size_t kHelpNameWidth = 17;

std::string formatList() { return formatNames() + ", " + kAnyFormatName; }

// Takes the value of `option` from "OPTION VALUE" or "OPTION=VALUE"; false when `argument` is
// not that option. `problem` says when the value is missing.
bool takeValue(const std::string& option, int argc, const char* const* argv, int& i,
               std::string& value, bool& missing) {
  std::string argument = argv[i];
  missing = false;
  if (argument == option) {
    // Whatever follows is taken as the value, even if it looks like an option: "--output --format"
    // names a file "--format".
    if (i + 1 >= argc) {
      missing = true;
    } else {
      // `i` is the caller's loop index, so moving it here keeps the value from being read again as
      // the export's path.
      value = argv[++i];
    }
    return true;
  }
  // The "=" is part of the comparison, so "--formats=x" does not pass for "--format". An argument
  // shorter than that simply compares unequal.
  if (argument.compare(0, option.size() + 1, option + "=") == 0) {
    value = argument.substr(option.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

std::string parseCommandLine(int argc, const char* const* argv, Options& options) {
  bool formatGiven = false;
  bool outputGiven = false;
  bool pathGiven = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    std::string value;
    bool missing = false;
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && (argument == "--help" || argument == "-h")) {
      options.showHelp = true;
      continue;
    }
    if (!optionsEnded && (argument == "--version" || argument == "-V")) {
      options.showVersion = true;
      continue;
    }
    if (!optionsEnded && takeValue(kFormatOption, argc, argv, i, value, missing)) {
      if (missing) return "--format needs the name of the export: " + formatList();
      if (formatGiven) return "--format is given twice";
      options.anyFormat = value == kAnyFormatName;
      options.format = formatByName(value);
      if (!options.anyFormat && options.format == nullptr) {
        return "unknown export format '" + value + "'; the formats are " + formatList();
      }
      formatGiven = true;
      continue;
    }
    if (!optionsEnded && takeValue(kOutputOption, argc, argv, i, value, missing)) {
      // "--output=" is refused too, because an empty outputPath means standard output.
      if (missing || value.empty()) return "--output needs the name of the listing file";
      if (outputGiven) return "--output is given twice";
      options.outputPath = value;
      outputGiven = true;
      continue;
    }
    // A lone "-" passes this test and counts as the export, while "-x" is refused unless "--" came
    // before it.
    if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return "unknown option '" + argument + "'";
    }
    if (pathGiven) return "only one export file can be given";
    options.path = argument == "-" ? std::string() : argument;
    // The path alone cannot show that an export was given, since "-" leaves it empty; without this
    // flag "- FILE" would be accepted.
    pathGiven = true;
  }
  // Checked only after the loop, so "--help" works without a format wherever it stands, yet a
  // wrong argument beside it is still reported.
  if (!formatGiven && !options.showHelp && !options.showVersion) {
    return "--format is needed: " + formatList();
  }
  return std::string();
}

std::string usageText() {
  std::string formats;
  for (size_t i = 0; i < kExportFormatCount; ++i) {
    std::string name = kExportFormats[i].name;
    name.resize(kHelpNameWidth, ' ');
    formats += "                    " + name + kExportFormats[i].help + "\n";
  }
  std::string any = kAnyFormatName;
  any.resize(kHelpNameWidth, ' ');
  formats += "                    " + any + "the one of them that the export fits\n";
  return "Usage: board-listing --format NAME [--output FILE] [EXPORT]\n"
         "Turns a board package's export of a file area into the listing layout that quillor\n"
         "reads: a header line, then each file with its name from column 1 and its\n"
         "description from column 34, further lines indented to column 34, code page 437,\n"
         "CR LF. Reads EXPORT, or standard input when EXPORT is missing or \"-\", and writes\n"
         "the listing only when the whole export reads well.\n"
         "\n"
         "  --format NAME    the export, one of:\n" +
         formats +
         "  --output FILE    replace FILE with the listing in one step (standard output\n"
         "                   without it); on any failure FILE stays as it was\n"
         "  -h, --help       show this text\n"
         "  -V, --version    show the version\n"
         "\n"
         "A file that cannot be listed truly (a name too long for columns 1 to 33, a\n"
         "character without a code page 437 byte, a line the board does not write) is left\n"
         "out and named on standard error with its line. Exit status: 0 the listing was\n"
         "written; 1 the export is not of that format or cut short (its totals or footer say\n"
         "so), or cannot be read, or the listing cannot be written (nothing is written then);\n"
         "2 a wrong command line.\n";
}

}  // namespace board_listing
