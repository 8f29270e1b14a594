/*
 * Holds the table of export readers, with lookups by name and by seed key that give pointers into
 * that static table, so they stay valid for the whole run. formatOfExport runs each reader on a
 * scratch Conversion of its own and passes a result on only when exactly one reader accepts the
 * bytes.
 */
#include "board_listing/export_format.h"

#include <utility>

#include "board_listing/enigma_list.h"
#include "board_listing/mystic_list.h"
#include "board_listing/synchronet_json.h"
#include "board_listing/synchronet_list.h"
#include "board_listing/wwiv_list.h"

namespace board_listing {

const ExportFormat kExportFormats[] = {
    {"synchronet", "Synchronet file list", "jsexec filelist.js text list", 's', readSynchronetList},
    {"synchronet-json", "Synchronet JSON file list", "jsexec filelist.js -json -ext", 'j',
     readSynchronetJson},
    {"mystic", "Mystic all-files list", "mutil [GenerateAllFiles] list", 'm', readMysticList},
    {"wwiv", "WWIV file list", "wwivutil files list --ext", 'w', readWwivList},
    {"enigma-descript", "ENiGMA DESCRIPT.ION", "ENiGMA DESCRIPT.ION", 'd', readEnigmaDescriptIon},
    {"enigma-template", "ENiGMA list export", "ENiGMA list export (UTF-8)", 't',
     readEnigmaTemplateList},
};
const size_t kExportFormatCount = sizeof kExportFormats / sizeof kExportFormats[0];

const char kAnyFormatName[] = "auto";
const char kEmptyExportBoard[] = "Empty export";

const ExportFormat* formatByName(const std::string& name) {
  for (const ExportFormat& format : kExportFormats) {
    if (name == format.name) return &format;
  }
  return nullptr;
}

// The first match wins, so a new row needs a seed key of its own: with two rows on 'm' the later
// one could not be reached from here.
const ExportFormat* formatBySeedKey(char key) {
  for (const ExportFormat& format : kExportFormats) {
    if (key == format.seedKey) return &format;
  }
  return nullptr;
}

std::string formatNames() {
  std::string names;
  for (const ExportFormat& format : kExportFormats) {
    names += (names.empty() ? "" : ", ") + std::string(format.name);
  }
  return names;
}

const ExportFormat* formatOfExport(const std::string& bytes, Conversion& conversion) {
  if (bytes.empty()) {
    notify(conversion, "the export is empty: an empty listing (--format auto)");
    return nullptr;
  }
  const ExportFormat* fitting = nullptr;
  Conversion fittingRead;
  std::string names;
  size_t fits = 0;
  for (const ExportFormat& format : kExportFormats) {
    Conversion trial;
    trial.keepFiles = false;
    format.read(bytes, trial);
    // Only a fault of the whole export rules a format out. Files skipped with a notice do not, so
    // a reading that leaves files out still fits.
    if (failed(trial)) continue;
    names += (fits == 0 ? "" : ", ") + std::string(format.name);
    if (++fits == 1) {
      fitting = &format;
      fittingRead = std::move(trial);
    }
  }
  if (fits == 0) {
    failAt(conversion, 0, "the export fits none of the formats; give --format NAME to see why");
    return nullptr;
  }
  if (fits > 1) {
    failAt(conversion, 0,
           "the export fits more than one format (" + names + "); give --format NAME");
    return nullptr;
  }
  notify(conversion, "the export is read as " + names + " (--format auto)");
  // The reading that found the format is the export's reading: its notices follow that one.
  for (const std::string& notice : fittingRead.notices) notify(conversion, notice);
  // Added, not assigned, because notify may have counted some above. With 1000 notices and 5 left
  // out in the trial, the naming notice takes one place, 999 are copied, one is counted by notify,
  // and the total here becomes 6.
  conversion.noticesLeftOut += fittingRead.noticesLeftOut;
  conversion.filesRead = fittingRead.filesRead;
  conversion.filesListed = fittingRead.filesListed;
  return fitting;
}

}  // namespace board_listing
