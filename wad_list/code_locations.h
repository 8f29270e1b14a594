// Every call site at which the list builder can stop with a run-time error, the code location
// that the run-time error line shows for it, and the file it works on. Board operators see these
// locations and tests assert them, so a site keeps its location wherever its code moves, and a new
// site takes a location no other site has; the checks below refuse to compile a table that breaks
// this.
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
  listingIsDevice,
  // The list's own file_id.diz.
  createDescription,
  writeDescriptionText,
  writeDescriptionCount,
  closeDescription,
  // The run as a whole again: a destination that is also a listing, LIST.DAT or file_id.diz,
  // and a file_id.diz that is also LIST.DAT.
  destinationIsListing,
  destinationIsSettings,
  destinationIsDescription,
  descriptionIsSettings,
  count  // not a site: the number of sites
};

// The file that a site works on, which the report on standard error names.
enum class Subject {
  standardOutput,
  settings,     // LIST.DAT
  destination,  // the master list (standard output for an empty path)
  listing,      // the listing being scanned (standard input for an empty path)
  description,  // file_id.diz
};

// The unit numbers shown before the colon.
constexpr uint16_t kRunUnit = 0x0001;
constexpr uint16_t kSettingsUnit = 0x0002;
constexpr uint16_t kListingUnit = 0x0003;
constexpr uint16_t kDescriptionUnit = 0x0004;

struct SiteLocation {
  Site site;
  CodeLocation where;
  Subject subject;
};

// One row per site, in the order of Site.
constexpr SiteLocation kSiteLocations[] = {
    {Site::closeDestination, {kRunUnit, 0x0001}, Subject::destination},
    {Site::reportEntries, {kRunUnit, 0x0002}, Subject::standardOutput},
    {Site::finishConsole, {kRunUnit, 0x0003}, Subject::standardOutput},
    {Site::runtimeError, {kRunUnit, 0x0004}, Subject::standardOutput},
    {Site::foundMessage, {kSettingsUnit, 0x0001}, Subject::standardOutput},
    {Site::openSettings, {kSettingsUnit, 0x0002}, Subject::settings},
    {Site::readDestination, {kSettingsUnit, 0x0003}, Subject::settings},
    {Site::skipDestination, {kSettingsUnit, 0x0004}, Subject::settings},
    {Site::echoDestination, {kSettingsUnit, 0x0005}, Subject::standardOutput},
    {Site::readAutoDiz, {kSettingsUnit, 0x0006}, Subject::settings},
    {Site::skipAutoDiz, {kSettingsUnit, 0x0007}, Subject::settings},
    {Site::echoAutoDiz, {kSettingsUnit, 0x0008}, Subject::standardOutput},
    {Site::readCount, {kSettingsUnit, 0x0009}, Subject::settings},
    {Site::skipCount, {kSettingsUnit, 0x000A}, Subject::settings},
    {Site::echoCount, {kSettingsUnit, 0x000B}, Subject::standardOutput},
    {Site::readListingPath, {kSettingsUnit, 0x000C}, Subject::settings},
    {Site::skipListingPath, {kSettingsUnit, 0x000D}, Subject::settings},
    {Site::closeSettings, {kSettingsUnit, 0x000E}, Subject::settings},
    {Site::createDestination, {kSettingsUnit, 0x000F}, Subject::destination},
    {Site::echoListingPath, {kSettingsUnit, 0x0010}, Subject::standardOutput},
    {Site::echoRule, {kSettingsUnit, 0x0011}, Subject::standardOutput},
    {Site::notFoundMessage, {kSettingsUnit, 0x0012}, Subject::standardOutput},
    {Site::flushEcho, {kSettingsUnit, 0x0013}, Subject::standardOutput},
    {Site::openListing, {kListingUnit, 0x0001}, Subject::listing},
    {Site::skipHeader, {kListingUnit, 0x0002}, Subject::listing},
    {Site::checkEnd, {kListingUnit, 0x0003}, Subject::listing},
    {Site::readFirstLine, {kListingUnit, 0x0004}, Subject::listing},
    {Site::skipFirstLine, {kListingUnit, 0x0005}, Subject::listing},
    {Site::readSecondLine, {kListingUnit, 0x0006}, Subject::listing},
    {Site::skipSecondLine, {kListingUnit, 0x0007}, Subject::listing},
    {Site::writeEntry, {kListingUnit, 0x0008}, Subject::destination},
    {Site::endEntry, {kListingUnit, 0x0009}, Subject::destination},
    {Site::closeListing, {kListingUnit, 0x000A}, Subject::listing},
    {Site::listingIsDevice, {kListingUnit, 0x000B}, Subject::listing},
    {Site::createDescription, {kDescriptionUnit, 0x0001}, Subject::description},
    {Site::writeDescriptionText, {kDescriptionUnit, 0x0002}, Subject::description},
    {Site::writeDescriptionCount, {kDescriptionUnit, 0x0003}, Subject::description},
    {Site::closeDescription, {kDescriptionUnit, 0x0004}, Subject::description},
    {Site::destinationIsListing, {kRunUnit, 0x0005}, Subject::destination},
    {Site::destinationIsSettings, {kRunUnit, 0x0006}, Subject::destination},
    {Site::destinationIsDescription, {kRunUnit, 0x0007}, Subject::destination},
    {Site::descriptionIsSettings, {kRunUnit, 0x0008}, Subject::description},
};

constexpr size_t kSiteCount = static_cast<size_t>(Site::count);

constexpr bool sameLocation(const CodeLocation& a, const CodeLocation& b) {
  return a.unit == b.unit && a.site == b.site;
}

constexpr bool rowsInSiteOrder() {
  for (size_t i = 0; i < kSiteCount; ++i) {
    if (static_cast<size_t>(kSiteLocations[i].site) != i) return false;
  }
  return true;
}

constexpr bool noLocationShared() {
  for (size_t i = 0; i < kSiteCount; ++i) {
    for (size_t j = i + 1; j < kSiteCount; ++j) {
      if (sameLocation(kSiteLocations[i].where, kSiteLocations[j].where)) return false;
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

// The file that the site at `where` works on; standard output for a location of no site.
constexpr Subject subjectAt(CodeLocation where) {
  for (const SiteLocation& row : kSiteLocations) {
    if (sameLocation(row.where, where)) return row.subject;
  }
  return Subject::standardOutput;
}

}  // namespace quillor

#endif
