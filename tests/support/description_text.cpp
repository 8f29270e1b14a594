/*
 * Builds the text that tests compare with a program's output. The setters of Description store
 * values and return the same object, so calls can be chained in any order; nothing is formatted
 * until lines() runs. That method fixes the order of the lines and decides which of them appear,
 * taking each from descriptionLine(), which joins a label from the table to its value. text() then
 * turns the UTF-8 lines into the bytes of the finished file.
 */
#include "tests/support/description_text.h"

#include "tests/support/test_files.h"

namespace test_support {

namespace {

// Each line's label, in the order of DescriptionLine.
const char* const kLabels[] = {
    "■ WAD Filename    : ",
    "■ Version         : ",
    "■                   ",
    "■ Deathmatch Play : ",
    "■ Cooperative     : ",
    "■ New Music       : ",
    "■ New Sounds      : ",
    "■ Replaces        : ",
    "■ >> ",
    "■ Replaces        : > ",
    "■ > ",
    "■ Player:",
    "■ Described by BRISKA v1.1b",
};
// The enum's values index the table: trailer is 12, so 13 labels are needed. This catches a
// missing or surplus label but not two in the wrong order.
static_assert(sizeof kLabels / sizeof kLabels[0] ==
                  static_cast<size_t>(DescriptionLine::trailer) + 1,
              "a label for each line");

}  // namespace

std::string descriptionLine(DescriptionLine line, const std::string& value) {
  std::string text = kLabels[static_cast<size_t>(line)];
  if (line != DescriptionLine::players) return text + value;
  // All four players are shown in this order, whatever the order of the digits in `value`, and
  // other characters are ignored. "13" gives "■ Player: 1∙[√] 2∙[ ] 3∙[√] 4∙[ ]", and an empty
  // value leaves every box empty.
  for (char player : std::string("1234")) {
    const bool started = value.find(player) != std::string::npos;
    // Starting from a std::string makes each + join text; a bare " " plus a char would be pointer
    // arithmetic.
    text += std::string(" ") + player + (started ? "∙[√]" : "∙[ ]");
  }
  return text;
}

namespace {

// Sets one value of `description` and gives it back, for the next value.
template <typename Value>
Description& with(Description& description, Value& field, const Value& value) {
  field = value;
  return description;
}

}  // namespace

Description& Description::version(const std::string& value, const std::string& below) {
  // Stored on every call, so a later version() without `below` clears an earlier second line.
  versionBelowValue = below;
  return with(*this, versionValue, value);
}

Description& Description::deathmatch(const std::string& value) {
  return with(*this, deathmatchValue, value);
}

Description& Description::cooperative(const std::string& value) {
  return with(*this, cooperativeValue, value);
}

Description& Description::music(const std::string& value) { return with(*this, musicValue, value); }

Description& Description::sounds(const std::string& value) {
  return with(*this, soundsValue, value);
}

Description& Description::episodes(const std::vector<std::string>& values) {
  // Replaces the whole list: a second call does not add to the first.
  return with(*this, episodeValues, values);
}

Description& Description::levels(const std::vector<std::string>& values) {
  return with(*this, levelValues, values);
}

Description& Description::players(const std::string& digits) {
  return with(*this, playerDigits, digits);
}

namespace {

// The Replaces line `first` with values[0], and a `more` line for each further value.
void addReplaces(std::vector<std::string>& lines, const std::vector<std::string>& values,
                 DescriptionLine first, DescriptionLine more) {
  // An empty list adds no line at all, so a WAD with only level maps gets no episodes line.
  for (size_t i = 0; i < values.size(); ++i) {
    lines.push_back(descriptionLine(i == 0 ? first : more, values[i]));
  }
}

}  // namespace

std::vector<std::string> Description::lines() const {
  // Either list is enough to bring in the map lines. Without both, values set by deathmatch(),
  // cooperative() or players() are kept but not shown.
  const bool maps = !episodeValues.empty() || !levelValues.empty();
  std::vector<std::string> lines = {descriptionLine(DescriptionLine::name, fileName),
                                    descriptionLine(DescriptionLine::version, versionValue)};
  if (!versionBelowValue.empty()) {
    lines.push_back(descriptionLine(DescriptionLine::versionBelow, versionBelowValue));
  }
  if (maps) {
    lines.push_back(descriptionLine(DescriptionLine::deathmatch, deathmatchValue));
    lines.push_back(descriptionLine(DescriptionLine::cooperative, cooperativeValue));
  }
  lines.push_back(descriptionLine(DescriptionLine::music, musicValue));
  lines.push_back(descriptionLine(DescriptionLine::sounds, soundsValue));
  if (maps) {
    addReplaces(lines, episodeValues, DescriptionLine::episodes, DescriptionLine::episodesMore);
    addReplaces(lines, levelValues, DescriptionLine::levels, DescriptionLine::levelsMore);
    // Stands in every description with maps, even when no player has a start.
    lines.push_back(descriptionLine(DescriptionLine::players, playerDigits));
  }
  lines.push_back(descriptionLine(DescriptionLine::trailer));
  return lines;
}

// The line ends are added while the text is still UTF-8, and the conversion to code page 437 comes
// last, over the whole text.
std::string Description::text() const { return cp437(dosLines(lines())); }

// The first levels line holds 2 maps and the six after it 5 each: 2 + 6 * 5 = 32. The version is
// not set, so it stays "DOOM ][".
std::string freedoomDoom2Description(const std::string& fileName) {
  return Description(fileName)
      .deathmatch("Yes, 8 starts")
      .cooperative("Yes")
      .music("Yes, 35 new")
      .sounds("Yes, 107 new")
      .levels({"MAP01 MAP02 ", "MAP03 MAP04 MAP05 MAP06 MAP07 ", "MAP08 MAP09 MAP10 MAP11 MAP12 ",
               "MAP13 MAP14 MAP15 MAP16 MAP17 ", "MAP18 MAP19 MAP20 MAP21 MAP22 ",
               "MAP23 MAP24 MAP25 MAP26 MAP27 ", "MAP28 MAP29 MAP30 MAP31 MAP32 "})
      .players("1234")
      .text();
}

// The CR LF is spelled out because this line does not pass through dosLines().
std::string separatorText() { return cp437("──Original DIZ:───────────────────\r\n"); }

}  // namespace test_support
