// Every call site at which the list builder can stop with a run-time error, and the code
// location that the run-time error line shows for it. Board operators see these locations and
// tests assert them, so a site keeps its location wherever its code moves, and a new site takes
// a location no other site has; the checks below refuse to compile a table that breaks this.
#ifndef WAD_LIST_CODE_LOCATIONS_H
#define WAD_LIST_CODE_LOCATIONS_H

#include <cstddef>
#include <cstdint>

#include "wad_list/runtime_error.h"

namespace quillor {

enum class Site : size_t {
  // The run as a whole.
  closeDestination,
  reportEntries,
  finishConsole,
  runtimeError,
  // LIST.DAT and the echo of the settings.
  foundMessage,
  openSettings,
  readDestination,
  skipDestination,
  echoDestination,
  readAutoDiz,
  skipAutoDiz,
  echoAutoDiz,
  readCount,
  skipCount,
  echoCount,
  readListingPath,
  skipListingPath,
  closeSettings,
  createDestination,
  echoListingPath,
  echoRule,
  notFoundMessage,
  flushEcho,
  // The listings.
  openListing,
  skipHeader,
  checkEnd,
  readFirstLine,
  skipFirstLine,
  readSecondLine,
  skipSecondLine,
  writeEntry,
  endEntry,
  closeListing,
  // The list's own file_id.diz.
  createDescription,
  writeDescriptionText,
  writeDescriptionCount,
  closeDescription,
  count  // not a site: the number of sites
};

// The unit numbers shown before the colon.
constexpr uint16_t kRunUnit = 0x0001;
constexpr uint16_t kSettingsUnit = 0x0002;
constexpr uint16_t kListingUnit = 0x0003;
constexpr uint16_t kDescriptionUnit = 0x0004;

struct SiteLocation {
  Site site;
  CodeLocation where;
};

// One row per site, in the order of Site.
constexpr SiteLocation kSiteLocations[] = {
    {Site::closeDestination, {kRunUnit, 0x0001}},
    {Site::reportEntries, {kRunUnit, 0x0002}},
    {Site::finishConsole, {kRunUnit, 0x0003}},
    {Site::runtimeError, {kRunUnit, 0x0004}},
    {Site::foundMessage, {kSettingsUnit, 0x0001}},
    {Site::openSettings, {kSettingsUnit, 0x0002}},
    {Site::readDestination, {kSettingsUnit, 0x0003}},
    {Site::skipDestination, {kSettingsUnit, 0x0004}},
    {Site::echoDestination, {kSettingsUnit, 0x0005}},
    {Site::readAutoDiz, {kSettingsUnit, 0x0006}},
    {Site::skipAutoDiz, {kSettingsUnit, 0x0007}},
    {Site::echoAutoDiz, {kSettingsUnit, 0x0008}},
    {Site::readCount, {kSettingsUnit, 0x0009}},
    {Site::skipCount, {kSettingsUnit, 0x000A}},
    {Site::echoCount, {kSettingsUnit, 0x000B}},
    {Site::readListingPath, {kSettingsUnit, 0x000C}},
    {Site::skipListingPath, {kSettingsUnit, 0x000D}},
    {Site::closeSettings, {kSettingsUnit, 0x000E}},
    {Site::createDestination, {kSettingsUnit, 0x000F}},
    {Site::echoListingPath, {kSettingsUnit, 0x0010}},
    {Site::echoRule, {kSettingsUnit, 0x0011}},
    {Site::notFoundMessage, {kSettingsUnit, 0x0012}},
    {Site::flushEcho, {kSettingsUnit, 0x0013}},
    {Site::openListing, {kListingUnit, 0x0001}},
    {Site::skipHeader, {kListingUnit, 0x0002}},
    {Site::checkEnd, {kListingUnit, 0x0003}},
    {Site::readFirstLine, {kListingUnit, 0x0004}},
    {Site::skipFirstLine, {kListingUnit, 0x0005}},
    {Site::readSecondLine, {kListingUnit, 0x0006}},
    {Site::skipSecondLine, {kListingUnit, 0x0007}},
    {Site::writeEntry, {kListingUnit, 0x0008}},
    {Site::endEntry, {kListingUnit, 0x0009}},
    {Site::closeListing, {kListingUnit, 0x000A}},
    {Site::createDescription, {kDescriptionUnit, 0x0001}},
    {Site::writeDescriptionText, {kDescriptionUnit, 0x0002}},
    {Site::writeDescriptionCount, {kDescriptionUnit, 0x0003}},
    {Site::closeDescription, {kDescriptionUnit, 0x0004}},
};

constexpr size_t kSiteCount = static_cast<size_t>(Site::count);

constexpr bool rowsInSiteOrder() {
  for (size_t i = 0; i < kSiteCount; ++i) {
    if (static_cast<size_t>(kSiteLocations[i].site) != i) return false;
  }
  return true;
}

constexpr bool noLocationShared() {
  for (size_t i = 0; i < kSiteCount; ++i) {
    for (size_t j = i + 1; j < kSiteCount; ++j) {
      const CodeLocation& a = kSiteLocations[i].where;
      const CodeLocation& b = kSiteLocations[j].where;
      if (a.unit == b.unit && a.site == b.site) return false;
    }
  }
  return true;
}

static_assert(sizeof kSiteLocations / sizeof kSiteLocations[0] == kSiteCount,
              "every site has exactly one row");
static_assert(rowsInSiteOrder(), "the rows follow the order of Site");
static_assert(noLocationShared(), "no two sites share a code location");

// The code location of `site`.
constexpr CodeLocation locationOf(Site site) {
  return kSiteLocations[static_cast<size_t>(site)].where;
}

}  // namespace quillor

#endif
