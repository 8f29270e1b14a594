#include "board_listing/export_format.h"

#include "board_listing/enigma_list.h"
#include "board_listing/mystic_list.h"
#include "board_listing/synchronet_json.h"
#include "board_listing/synchronet_list.h"
#include "board_listing/wwiv_list.h"

const FormatName kFormatNames[] = {
    {ExportFormat::synchronet, "synchronet", "Synchronet file list"},
    {ExportFormat::synchronetJson, "synchronet-json", "Synchronet JSON file list"},
    {ExportFormat::mystic, "mystic", "Mystic all-files list"},
    {ExportFormat::wwiv, "wwiv", "WWIV file list"},
    {ExportFormat::enigmaDescript, "enigma-descript", "ENiGMA DESCRIPT.ION"},
    {ExportFormat::enigmaTemplate, "enigma-template", "ENiGMA list export"},
};
const size_t kFormatCount = sizeof kFormatNames / sizeof kFormatNames[0];

bool formatByName(const std::string& name, ExportFormat& format) {
  for (const FormatName& entry : kFormatNames) {
    if (name == entry.name) {
      format = entry.format;
      return true;
    }
  }
  return false;
}

const FormatName& formatName(ExportFormat format) {
  for (const FormatName& entry : kFormatNames) {
    if (entry.format == format) return entry;
  }
  return kFormatNames[0];
}

Conversion readExportOfAnyFormat(const std::string& bytes, ExportFormat& format) {
  Conversion fitting;
  std::string names;
  size_t fits = 0;
  for (const FormatName& entry : kFormatNames) {
    Conversion conversion = readExport(entry.format, bytes);
    if (failed(conversion)) continue;
    names += (fits == 0 ? "" : ", ") + std::string(entry.name);
    if (++fits == 1) {
      fitting = conversion;
      format = entry.format;
    }
  }
  Conversion result;
  if (fits == 0) {
    failAt(result, 0, "the export fits none of the formats; give --format NAME to see why");
  } else if (fits > 1) {
    failAt(result, 0, "the export fits more than one format (" + names + "); give --format NAME");
  } else {
    result = fitting;
    result.notices.insert(result.notices.begin(),
                          "the export is read as " + names + " (--format auto)");
  }
  return result;
}

Conversion readExport(ExportFormat format, const std::string& bytes) {
  switch (format) {
    case ExportFormat::synchronet:
      return readSynchronetList(bytes);
    case ExportFormat::synchronetJson:
      return readSynchronetJson(bytes);
    case ExportFormat::mystic:
      return readMysticList(bytes);
    case ExportFormat::wwiv:
      return readWwivList(bytes);
    case ExportFormat::enigmaDescript:
      return readEnigmaDescriptIon(bytes);
    case ExportFormat::enigmaTemplate:
      return readEnigmaTemplateList(bytes);
  }
  return Conversion();
}
