#include "board_listing/command_line.h"

namespace {

const std::string kFormatOption = "--format";
const std::string kAnyFormat = "auto";

std::string formatList() {
  std::string names;
  for (size_t i = 0; i < kFormatCount; ++i) {
    names += (i == 0 ? "" : ", ") + std::string(kFormatNames[i].name);
  }
  return names;
}

}  // namespace

std::string parseCommandLine(int argc, const char* const* argv, Options& options) {
  bool formatGiven = false;
  bool pathGiven = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    std::string value;
    bool isFormat = false;
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && argument == "--help") {
      options.showHelp = true;
      continue;
    }
    if (!optionsEnded && argument == "--version") {
      options.showVersion = true;
      continue;
    }
    if (!optionsEnded && argument == kFormatOption) {
      if (i + 1 >= argc) return "--format needs the name of the export: " + formatList();
      value = argv[++i];
      isFormat = true;
    } else if (!optionsEnded &&
               argument.compare(0, kFormatOption.size() + 1, kFormatOption + "=") == 0) {
      value = argument.substr(kFormatOption.size() + 1);
      isFormat = true;
    }
    if (isFormat) {
      if (formatGiven) return "--format is given twice";
      options.anyFormat = value == kAnyFormat;
      if (!options.anyFormat && !formatByName(value, options.format)) {
        return "unknown export format '" + value + "'; the formats are " + formatList() + ", " +
               kAnyFormat;
      }
      formatGiven = true;
      continue;
    }
    if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return "unknown option '" + argument + "'";
    }
    if (pathGiven) return "only one export file can be given";
    options.path = argument == "-" ? std::string() : argument;
    pathGiven = true;
  }
  if (!formatGiven && !options.showHelp && !options.showVersion) {
    return "--format is needed: " + formatList();
  }
  return std::string();
}

std::string usageText() {
  return "Usage: board-listing --format NAME [FILE]\n"
         "Turns a board package's export of a file area into the listing layout that quillor\n"
         "reads: a header line, then each file with its name from column 1 and its\n"
         "description from column 34, further lines indented to column 34, code page 437,\n"
         "CR LF. Reads FILE, or standard input when FILE is missing or \"-\"; writes the\n"
         "listing to standard output, and only when the whole export reads well.\n"
         "\n"
         "  --format NAME   the export, one of:\n"
         "                    synchronet       jsexec filelist.js text list\n"
         "                    synchronet-json  jsexec filelist.js -json -ext\n"
         "                    mystic           mutil [GenerateAllFiles] list\n"
         "                    wwiv             wwivutil files list --ext\n"
         "                    enigma-descript  ENiGMA DESCRIPT.ION\n"
         "                    enigma-template  ENiGMA list export (UTF-8)\n"
         "                    auto             the one of them that the export fits\n"
         "  --help          show this text\n"
         "  --version       show the version\n"
         "\n"
         "Files left out (a name too long for columns 1 to 33, a character without a code\n"
         "page 437 byte) are named on standard error. Exit status: 0 the listing was written;\n"
         "1 the export is damaged, cut short or not of that format, or cannot be read, or the\n"
         "listing cannot be written (nothing is written then); 2 a wrong command line.\n";
}
