#pragma once
// Older modules carry no property list but an information block ('PiMI',
// 16-bit little-endian fields) with the id of their code resource; the host
// converts it into a property list. Fields are read only when both the size
// the block declares and the block itself reach them.
//
//   0 major version, 2 minor version (block of 4 bytes or more), 4 priority
//   (6 or more), 6 general size (8 or more; else the block's size), 8 type
//   size (10 or more; else 0), 10 supported modes (general size 12 or more;
//   else all 16), 12 required host (general size 16 or more: four blanks or
//   "8RUZ", anything else refuses the module), 16 the kind's own part, read
//   for file-format modules only:
//   16 read types n, 18 read extensions m, 20-24 flags A to E, 26 largest
//   channel count per mode (up to 16), 58 largest height, 60 largest width,
//   62 file type and 66 creator written, 70 the read (type, creator) pairs,
//   then the read extensions, as many as the type size leaves room for.
//
// Old filters may get further properties from the adapter resources: an
// index ('AdIn' 1) of categories and module names, each naming positions of
// properties in a property list ('AdPr' 1) to be appended.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "plugins/modules/PropertyList.h"

struct AdapterResources {
  std::vector<uint8_t> index;  // 'AdIn' 1
  PropertyList properties;     // 'AdPr' 1, validated
};

// The property list of one old-style module, or none when the block refuses
// it or a memory shortage stops the conversion. The entry is named
// "ENTRYPOINT" and the code resource's id.
std::optional<PropertyList> ConvertPiMIToPiPL(FourCharCode kind, int16_t resourceId, std::span<const uint8_t> block,
                                              const std::string& blockName, const std::string& codeName,
                                              bool sixteenBitFile, const AdapterResources* adapters);

// The properties the adapter index gives a module of that category and name
// (letter case counting; only the first category of the name is searched),
// appended to the list. Positions outside the property list are skipped; a
// damaged index ends the search.
void AppendAdapterProperties(const AdapterResources& adapters, const std::string& category, const std::string& name,
                             PropertyList& list);
