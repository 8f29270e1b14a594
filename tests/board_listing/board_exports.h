// Builds the exports of the board packages for the converter's tests, laid out as each package
// writes them, and applies what each package's storage does to a FILE_ID.DIZ.
#ifndef TESTS_BOARD_LISTING_BOARD_EXPORTS_H
#define TESTS_BOARD_LISTING_BOARD_EXPORTS_H

#include <cstdio>
#include <string>
#include <vector>

namespace board_exports {

// A file of a board's file area: what the board stored of it.
struct BoardFile {
  std::string name;
  std::string size;                      // in bytes, decimal
  std::string date;                      // MM/DD/YY
  std::vector<std::string> description;  // the stored lines, code page 437
};

inline std::string spaces(size_t count) { return std::string(count, ' '); }

inline std::string leftAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + spaces(width - text.size());
}

inline std::string rightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : spaces(width - text.size()) + text;
}

inline std::string joined(const std::vector<std::string>& lines, const std::string& separator) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : separator) + lines[i];
  return text;
}

inline std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// --- What each board stores of a FILE_ID.DIZ -------------------------------------------------

// Mystic: each line cut to 50 bytes, then the bytes 0 to 31 deleted; empty lines at the start
// and the end dropped.
inline std::vector<std::string> mysticStored(const std::vector<std::string>& diz) {
  std::vector<std::string> stored;
  for (const std::string& line : diz) {
    std::string kept;
    for (char c : line.substr(0, 50)) {
      if (static_cast<unsigned char>(c) >= 0x20) kept += c;
    }
    stored.push_back(kept);
  }
  while (!stored.empty() && stored.front().empty()) stored.erase(stored.begin());
  while (!stored.empty() && stored.back().empty()) stored.pop_back();
  return stored;
}

// WWIV: the first non-empty line with the bytes 0xB0 to 0xDF (and NUL) turned into spaces,
// trimmed and cut to 55; the further lines with form feed and Ctrl-Z turned into spaces. The
// list shows the further lines trimmed at both ends: that is returned here.
inline std::vector<std::string> wwivListed(const std::vector<std::string>& diz) {
  std::vector<std::string> listed;
  size_t first = 0;
  while (first < diz.size() && trimmed(diz[first]).empty()) ++first;
  if (first == diz.size()) return listed;
  std::string line = diz[first];
  for (char& c : line) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == 0 || (byte >= 0xB0 && byte <= 0xDF)) c = ' ';
  }
  listed.push_back(trimmed(line).substr(0, 55));
  for (size_t i = first + 1; i < diz.size(); ++i) {
    std::string further = diz[i];
    for (char& c : further) {
      if (c == '\f' || c == '\x1A') c = ' ';
    }
    listed.push_back(trimmed(further));
  }
  return listed;
}

// --- The exports, line by line ----------------------------------------------------------------

// Synchronet's text list: "%-12s %10u %-8s %s", each further line LF and 33 spaces, LF line
// ends, and the footer line.
inline std::string synchronetList(const std::vector<BoardFile>& files, const std::string& size) {
  std::string text;
  for (const BoardFile& file : files) {
    text += leftAligned(file.name.substr(0, 12), 12) + " " + rightAligned(file.size, 10) + " " +
            leftAligned(file.date, 8) + " " +
            (file.description.empty() ? "" : file.description[0]) + "\n";
    for (size_t i = 1; i < file.description.size(); ++i) {
      text += spaces(33) + file.description[i] + "\n";
    }
  }
  return text + size + " bytes in " + std::to_string(files.size()) + " files\n";
}

// A JSON string as JSON.stringify writes it: quotes and backslashes escaped, control characters
// in their short forms or as \u00XX, every other byte as it is.
inline std::string jsonString(const std::string& bytes) {
  std::string text = "\"";
  for (char c : bytes) {
    switch (c) {
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\b':
        text += "\\b";
        break;
      case '\f':
        text += "\\f";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
          text += escape;
        } else {
          text += c;
        }
    }
  }
  return text + "\"";
}

// Synchronet's "desc": the DIZ's lines joined, runs of spaces squeezed, cut at 58 characters.
inline std::string synchronetSummary(const std::vector<std::string>& lines) {
  std::string summary;
  for (char c : joined(lines, " ")) {
    if (c == ' ' && !summary.empty() && summary.back() == ' ') continue;
    summary += c;
  }
  return summary.substr(0, 58);
}

// Synchronet's JSON list: JSON.stringify(list, null, 4) and a line end. A file with a stored
// DIZ has "extdesc": "\n" and the DIZ with CR LF kept; `withoutDiz` names files that have only
// their one-line description.
inline std::string synchronetJson(const std::vector<BoardFile>& files,
                                  const std::vector<std::string>& withoutDiz = {}) {
  const std::string indent = spaces(8);
  std::string text = "[";
  for (size_t i = 0; i < files.size(); ++i) {
    const BoardFile& file = files[i];
    bool hasDiz = true;
    for (const std::string& name : withoutDiz) hasDiz = hasDiz && name != file.name;
    std::vector<std::string> fields = {
        "\"name\": " + jsonString(file.name),
        "\"vpath\": " + jsonString("/DOOM/" + file.name),
        "\"from\": \"Sysop\"",
        "\"desc\": " +
            jsonString(hasDiz ? synchronetSummary(file.description) : joined(file.description, "")),
    };
    if (hasDiz) {
      fields.push_back("\"extdesc\": " + jsonString("\n" + joined(file.description, "\r\n")));
    }
    for (const std::string& field :
         {std::string("\"cost\": 0"), "\"size\": " + file.size, std::string("\"time\": 1766534400"),
          std::string("\"added\": 1766534400"), std::string("\"crc32\": 2882400018"),
          std::string("\"md5\": \"0cc175b9c0f1b6a831c399e269772661\""),
          std::string("\"sha1\": \"86f7e437faa5a7fce15d1ddcb9eaeaea377667b8\""),
          std::string("\"dir\": \"doom2\"")}) {
      fields.push_back(field);
    }
    text += (i == 0 ? "\n" : ",\n") + spaces(4) + "{\n" + indent + joined(fields, ",\n" + indent) +
            "\n" + spaces(4) + "}";
  }
  return text + (files.empty() ? "]\n" : "\n]\n");
}

// A size with thousands commas, as Mystic shows it.
inline std::string withCommas(const std::string& digits) {
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// Mystic's all-files list for one file base, whose files hold the lines Mystic stored. `lineEnd`
// is the native one (LF on Linux, CR LF on Windows).
inline std::string mysticList(const std::string& base, const std::vector<BoardFile>& files,
                              const std::string& lineEnd = "\n") {
  const std::string rule(79, '-');
  std::vector<std::string> lines = {
      "", base, std::string(base.size(), '='), "", "Filename   Size    Date    Description", rule};
  for (const BoardFile& file : files) {
    lines.push_back(file.name);
    lines.push_back(spaces(4) + rightAligned(withCommas(file.size), 11) + "  " + file.date + "  " +
                    (file.description.empty() ? "" : file.description[0]));
    for (size_t i = 1; i < file.description.size(); ++i) {
      lines.push_back(spaces(27) + file.description[i]);
    }
  }
  const std::string count = withCommas(std::to_string(files.size()));
  lines.insert(lines.end(), {rule, "Total files: " + count + " (1mb)", "", "* Total bases: 1",
                             "* Total files: " + count, "* Total  size: 1mb"});
  return joined(lines, lineEnd) + lineEnd;
}

inline std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// WWIV's file list of one area, whose files hold the lines the list shows (wwivListed).
inline std::string wwivList(const std::string& area, const std::vector<BoardFile>& files) {
  std::string text = "File Area: " + area + " (" + std::to_string(files.size()) + " files)\n\n" +
                     "#Num File Name   Description\n" + std::string(78, '=') + "\n";
  for (size_t i = 0; i < files.size(); ++i) {
    const BoardFile& file = files[i];
    text += "#" + leftAligned(std::to_string(i + 1), 3) + " " +
            leftAligned(lowerCase(file.name), 12) + " " +
            (file.description.empty() ? "" : file.description[0]) + "\n";
    for (size_t k = 1; k < file.description.size(); ++k) {
      text += spaces(18) + file.description[k] + "\n";
    }
  }
  return text;
}

// ENiGMA's DESCRIPT.ION: "NAME" , the description with each line break written as \n (it ends
// with one, and one more when it came from a FILE_ID.DIZ: every file but those `withoutDiz`
// names), 0x04, '?' and CR LF.
inline std::string enigmaDescriptIon(const std::vector<BoardFile>& files,
                                     const std::vector<std::string>& withoutDiz = {}) {
  std::string text;
  for (const BoardFile& file : files) {
    bool hasDiz = !file.description.empty();
    for (const std::string& name : withoutDiz) hasDiz = hasDiz && name != file.name;
    text += "\"" + file.name + "\" ";
    for (const std::string& line : file.description) text += line + "\\n";
    text += std::string(hasDiz ? "\\n" : "") + "\x04?\r\n";
  }
  return text;
}

// ENiGMA's list export with the entry template "{fileName:<14}{fileSize:>14}     {fileDesc}",
// in UTF-8: the default header, then per file the entry and CR LF. The description's lines
// (given in UTF-8) end with a line break, which leaves a line of 33 spaces.
inline std::string enigmaTemplateList(const std::vector<BoardFile>& utf8Files) {
  const std::string rule(79, '-');
  std::string text = rule +
                     "\r\nDoom Board File Base List Export - Generated 12/24/2026 04:30\r\n" +
                     "\r\nSearch Criteria:\r\n  Area : Doom WADs\r\n  Terms: (none)\r\n" +
                     "  Tags : (none)\r\n\r\nTotal Files: " + std::to_string(utf8Files.size()) +
                     " / 1.2 MB\r\n" + rule + "\r\n\r\n";
  for (const BoardFile& file : utf8Files) {
    text += leftAligned(file.name, 14) + rightAligned(file.size, 14) + spaces(5);
    for (const std::string& line : file.description) text += line + "\r\n" + spaces(33);
    text += "\r\n";
  }
  return text;
}

}  // namespace board_exports

#endif
