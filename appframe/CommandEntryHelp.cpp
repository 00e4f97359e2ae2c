/*
 * Turns a menu command number into a help topic and passes it to the help service. Non-negative
 * numbers are looked up in a fixed table. Negative ones are run-time items: their menu is located
 * first, and then either the filter lookup or the menu number and item text decide the topic.
 * Topic 0 stands for the contents.
 */
#include "appframe/CommandEntryHelp.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "appframe/MenuManager.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"

namespace {

// Both ends belong to the range: {1046, 1049, 2203} covers 1046, 1047, 1048 and 1049.
struct TopicRange {
  int32_t first;
  int32_t last;
  int32_t topic;
};

// Commands and the topics they show; a range stands for every number in it.
constexpr TopicRange kTopics[] = {
    {10, 10, 1213},     {20, 21, 1610},     {30, 30, 1620},     {32, 33, 1620},     {34, 34, 1238},
    {101, 101, 1237},   {103, 103, 1821},   {104, 104, 1820},   {105, 105, 1823},   {5068, 5068, 1823},
    {106, 106, 1826},   {176, 176, 3401},   {178, 178, 3418},   {1001, 1001, 1214}, {1002, 1002, 1231},
    {2303, 2303, 1231}, {1003, 1003, 1818}, {1004, 1005, 1230}, {1041, 1041, 1230}, {1006, 1006, 3204},
    {1007, 1007, 3205}, {1009, 1009, 3211}, {1010, 1010, 1212}, {1015, 1015, 1817}, {1016, 1017, 1806},
    {1018, 1018, 1813}, {1019, 1019, 2601}, {1025, 1025, 2002}, {1148, 1148, 2002}, {1026, 1027, 2004},
    {1028, 1029, 2005}, {1030, 1030, 2808}, {1031, 1031, 2810}, {1033, 1034, 1808}, {1035, 1035, 1812},
    {1036, 1036, 1815}, {1037, 1037, 1827}, {1040, 1040, 1824}, {1042, 1042, 2032}, {1043, 1043, 2034},
    {1044, 1044, 2805}, {1045, 1045, 3213}, {1046, 1049, 2203}, {1053, 1054, 2203}, {1121, 1121, 2203},
    {1050, 1051, 2207}, {1076, 1076, 2207}, {1055, 1055, 1233}, {1087, 1087, 1233}, {1073, 1075, 2006},
    {1108, 1108, 1809}, {1109, 1110, 1810}, {1111, 1111, 2007}, {1146, 1147, 2007}, {1112, 1112, 2208},
    {1113, 1114, 2209}, {1115, 1118, 2210}, {1131, 1131, 2210}, {1119, 1119, 2206}, {1130, 1130, 2206},
    {1122, 1127, 1236}, {1149, 1149, 1236}, {1134, 1134, 2401}, {1137, 1137, 1242}, {1600, 1600, 1638},
    {1701, 1701, 3025}, {1702, 1702, 3026}, {1703, 1703, 3027}, {1704, 1704, 3028}, {1801, 1801, 3015},
    {1803, 1803, 3012}, {1804, 1804, 3018}, {1805, 1805, 3019}, {1808, 1808, 3013}, {2001, 2002, 1833},
    {2101, 2105, 1831}, {2201, 2201, 1834}, {2202, 2202, 1835}, {2203, 2203, 1836}, {2204, 2204, 1837},
    {2301, 2301, 1216}, {2304, 2304, 1220}, {2309, 2309, 1219}, {2701, 2701, 1828}, {2703, 2703, 1828},
    {8195, 8196, 1225}, {8197, 8197, 1226}, {9986, 9986, 1227},
};

// The four-iterator form of std::equal also compares lengths, so a prefix is no match. The
// characters are taken as unsigned because std::tolower is undefined for negative values.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

}  // namespace

// One shared slot, empty until a lookup is assigned to it; ShowCommandHelp tests it before
// calling.
std::function<FilterHelpInfo(int32_t command)>& FilterHelpLookup() {
  static std::function<FilterHelpInfo(int32_t)> lookup;
  return lookup;
}

int32_t HelpTopicForCommand(int32_t command) {
  // The table is not in numeric order (5068 stands between 105 and 106), so it is scanned from the
  // start and the first match wins. For example 1047 gives 2203, while 1052 lies in no range and
  // gives 0.
  for (const TopicRange& range : kTopics)
    if (command >= range.first && command <= range.last) return range.topic;
  return 0;  // the contents, also for the commands listed with topic 0
}

int32_t HelpTopicForMenuItem(int32_t menuId, const std::string& itemText) {
  if (menuId == 66) return 1616;
  if (menuId == 67) return 1638;
  if (menuId == 22) {
    const std::string marker = LibraryText(85, 255, "");
    // An empty marker must be ruled out first, since searching for an empty string succeeds in
    // every text.
    return !marker.empty() && itemText.find(marker) != std::string::npos ? 3010 : 0;
  }
  return 0;
}

void ShowCommandHelp(int32_t command) {
  int32_t topic = 0;
  if (command >= 0) {
    topic = HelpTopicForCommand(command);
  } else {
    int32_t menuId = 0, position = 0;
    LocateMenuCommand(command, menuId, position);
    // Menu 6 and menus 100 to 122 are answered by the filter lookup; the other menus go by number
    // and item text.
    if (menuId == 6 || (menuId >= 100 && menuId <= 122)) {
      // Without a lookup the default record has found set to false, which leads to topic 2600.
      FilterHelpInfo info = FilterHelpLookup() ? FilterHelpLookup()(command) : FilterHelpInfo{};
      if (!info.found) {
        topic = 2600;
      } else if (info.helpId != 0) {
        topic = FilterHelpContext(info.helpId);
      } else {
        // Stays in force when no category name matches.
        topic = 2600;
        constexpr int32_t kCategoryTopics[] = {2602, 2607, 2617, 2622, 2630, 2636, 2639, 0, 0};
        // The identifiers 87 to 95 match the nine entries of kCategoryTopics, so both must change
        // together. A match on string 89 takes index 2, topic 2617; 94 and 95 give 0, the
        // contents.
        for (unsigned id = 87; id <= 95; ++id) {
          const std::string category = LibraryText(id, 255, "");
          if (!category.empty() && EqualIgnoringCase(info.categoryName, category)) {
            topic = kCategoryTopics[id - 87];
            break;
          }
        }
      }
    } else {
      CountedString text;
      GetCommandText(command, text);
      topic = HelpTopicForMenuItem(menuId, text.ToString());
    }
  }
  auto& services = GetAppFrameServices();
  if (services.showHelp) services.showHelp(kHelpContext, uintptr_t(topic));
}
