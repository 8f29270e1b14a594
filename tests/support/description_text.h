// The description that briska writes, as the tests expect it: each line's label is spelled here
// once, and a test gives only the values, as the lines show them. Lines are in UTF-8 with the
// glyph stand-ins of cp437() ("■", "∙", "√", "─") and without line ends, unless said otherwise.
#ifndef TESTS_SUPPORT_DESCRIPTION_TEXT_H
#define TESTS_SUPPORT_DESCRIPTION_TEXT_H

#include <string>
#include <vector>

namespace test_support {

// The lines of a description, each by its label.
enum class DescriptionLine {
  name,          // "■ WAD Filename    : "
  version,       // "■ Version         : "
  versionBelow,  // a second version, under the first value
  deathmatch,    // "■ Deathmatch Play : "
  cooperative,   // "■ Cooperative     : "
  music,         // "■ New Music       : "
  sounds,        // "■ New Sounds      : "
  episodes,      // the Replaces line of the episode maps
  episodesMore,  // each line after it ("■ >> ")
  levels,        // the Replaces line of the level maps (its value after the "> ")
  levelsMore,    // each line after it ("■ > ")
  players,       // "■ Player:", `value` the digits of the players who have a start ("1234", "")
  trailer,       // "■ Described by BRISKA v1.1b", no value
};

// One line: its label, then `value`.
std::string descriptionLine(DescriptionLine line, const std::string& value = "");

// A whole description, value by value. "No" is the answer of every question not given. The
// map lines (Deathmatch, Cooperative, Replaces, Player) stand only in the description of a WAD
// with maps: one given episodes or levels.
struct Description {
  explicit Description(const std::string& fileName) : fileName(fileName) {}

  // The version; `below`, when given, stands on the line under it ("DOOM I", "DOOM ][").
  Description& version(const std::string& value, const std::string& below = "");
  Description& deathmatch(const std::string& value);
  Description& cooperative(const std::string& value);
  Description& music(const std::string& value);
  Description& sounds(const std::string& value);
  // The Replaces line of the episode maps ("E1M1 E1M2 E1M3 ") and each line after it.
  Description& episodes(const std::vector<std::string>& values);
  // The Replaces line of the level maps after its "> " ("MAP01 MAP02 "), and each line after it.
  Description& levels(const std::vector<std::string>& values);
  // The digits of the players who have a start: "1234", "1", "" for none.
  Description& players(const std::string& digits);

  // Every line, the trailer last.
  std::vector<std::string> lines() const;
  // Its bytes as briska writes them: code page 437, CR LF after each line.
  std::string text() const;

  std::string fileName;
  std::string versionValue = "DOOM ][";
  std::string versionBelowValue;
  std::string deathmatchValue = "No";
  std::string cooperativeValue = "No";
  std::string musicValue = "No";
  std::string soundsValue = "No";
  std::vector<std::string> episodeValues;
  std::vector<std::string> levelValues;
  std::string playerDigits;
};

// The description of a Doom II WAD of all 32 level maps, 35 music lumps and 107 sounds, as
// Debian's freedoom2.wad and freedm.wad are, under the name `fileName`.
std::string freedoomDoom2Description(const std::string& fileName);

// The line above the text that a description carries over from the earlier FILE_ID.DIZ, in code
// page 437 with its CR LF.
std::string separatorText();

}  // namespace test_support

#endif
