// Every resource the program's code asks for by number exists in the built
// containers: the walk reads the sources, finds the calls that name a
// resource (alerts, however they are shown, strings, string-list items,
// menus, views and the dialogs made from them, dialogs, cursors with their
// group, pictures, typed resources), works out their numbers from literals
// and named constants, and looks each one up in KQ1.DLL, KQ2.DLL and
// Lumicrafter.res. The menus and pictures the view templates name are looked
// up too. Numbers that come from variables cannot be followed: those calls
// are listed in the test's output. The error codes the code defines each
// have their own error text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/ResourceContainer.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::optional<ResourceContainer> LoadContainer(const std::string& name) {
  std::vector<uint8_t> bytes;
  const std::string text = ReadFile(fs::path(LUMI_BIN_DIR) / name);
  bytes.assign(text.begin(), text.end());
  std::string why;
  return ResourceContainer::Parse(std::move(bytes), &why);
}

// The source without its comments; string and character literals stay.
std::string WithoutComments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const size_t start = i;
      for (++i; i < text.size() && text[i] != c; ++i)
        if (text[i] == '\\') ++i;
      out.append(text, start, i - start + 1);
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      out += '\n';
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

struct SourceFile {
  fs::path path;
  std::string text;
  std::map<std::string, int64_t> constants;
};

// The code of the program: every library folder but the platform stand-in.
std::vector<SourceFile> ReadSources() {
  std::vector<SourceFile> files;
  const fs::path root = LUMI_SOURCE_DIR;
  const std::set<std::string> skipped = {"platform", "tests", "devtools", "bench", "cmake", "resources"};
  for (const auto& folder : fs::directory_iterator(root)) {
    const std::string name = folder.path().filename().string();
    if (!folder.is_directory() || skipped.count(name) || name.starts_with(".") || name.starts_with("build") ||
        !fs::exists(folder.path() / "CMakeLists.txt"))
      continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      files.push_back({entry.path(), WithoutComments(ReadFile(entry.path())), {}});
    }
  }
  return files;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// The arguments of the call whose '(' is at `open`, split at the top level.
std::vector<std::string> Arguments(const std::string& text, size_t open) {
  std::vector<std::string> arguments;
  int depth = 0;
  std::string current;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const size_t start = i;
      for (++i; i < text.size() && text[i] != c; ++i)
        if (text[i] == '\\') ++i;
      current.append(text, start, i - start + 1);
      continue;
    }
    if (c == '(' || c == '{' || c == '[') {
      if (depth++ > 0) current += c;
      continue;
    }
    if (c == ')' || c == '}' || c == ']') {
      if (--depth == 0) {
        arguments.push_back(Trim(current));
        return arguments;
      }
      current += c;
      continue;
    }
    if (c == ',' && depth == 1) {
      arguments.push_back(Trim(current));
      current.clear();
      continue;
    }
    current += c;
  }
  return {};
}

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The expression that follows position `at` up to a ';', or a ',' or '}' at
// its own level.
std::string ExpressionAt(const std::string& text, size_t at) {
  int depth = 0;
  size_t i = at;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ';' || (depth == 0 && (c == ',' || c == '}'))) break;
    if (depth < 0) break;
  }
  return Trim(text.substr(at, i - at));
}

// The positions of the '(' of every call of a function; with `declared`,
// of every object of that class made with arguments (`Class name(...)`).
std::vector<size_t> CallsOf(const std::string& text, const std::string& function, bool declared = false) {
  std::vector<size_t> calls;
  for (size_t at = text.find(function); at != std::string::npos; at = text.find(function, at + 1)) {
    if (at > 0) {
      const char before = text[at - 1];
      // Definitions (Class::Name) are no calls; member calls of hooks are.
      if (IsIdentifierChar(before) || before == ':') continue;
    }
    size_t open = at + function.size();
    if (open < text.size() && IsIdentifierChar(text[open])) continue;
    while (open < text.size() && (text[open] == ' ' || text[open] == '\n')) ++open;
    if (declared) {
      const size_t name = open;
      while (open < text.size() && IsIdentifierChar(text[open])) ++open;
      if (open == name) continue;
    }
    if (open < text.size() && text[open] == '(') calls.push_back(open);
  }
  return calls;
}

// A parameter list rather than a call: each argument a type and a name.
bool IsParameterList(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  for (const std::string& a : arguments) {
    const size_t last = a.find_last_of(" *&");
    if (last == std::string::npos || last + 1 >= a.size()) return false;
    const std::string name = a.substr(last + 1), type = Trim(a.substr(0, last + 1));
    if (type.empty() || !std::all_of(name.begin(), name.end(), IsIdentifierChar) ||
        !(std::isalpha(static_cast<unsigned char>(type[0])) || type[0] == '_') || type.find('(') != std::string::npos)
      return false;
  }
  return true;
}

class Resolver {
 public:
  explicit Resolver(std::vector<SourceFile>& files) : files_(files) {
    // Named constants: `kName = value` and `kName{value}` (declarations and
    // enumerators). Two rounds, so that constants defined through others
    // resolve.
    for (int round = 0; round < 2; ++round)
      for (SourceFile& file : files_) {
        const std::string& t = file.text;
        for (size_t i = 0; i + 1 < t.size(); ++i) {
          if (t[i] != 'k' || !std::isupper(static_cast<unsigned char>(t[i + 1])) ||
              (i > 0 && (IsIdentifierChar(t[i - 1]) || t[i - 1] == ':')))
            continue;
          size_t end = i;
          while (end < t.size() && IsIdentifierChar(t[end])) ++end;
          const std::string name = t.substr(i, end - i);
          size_t next = end;
          while (next < t.size() && t[next] == ' ') ++next;
          std::string expression;
          if (next + 1 < t.size() && t[next] == '=' && t[next + 1] != '=') {
            expression = ExpressionAt(t, next + 1);
          } else if (next < t.size() && t[next] == '{') {
            const size_t close = t.find('}', next);
            if (close == std::string::npos) continue;
            expression = t.substr(next + 1, close - next - 1);
          } else {
            i = end;
            continue;
          }
          if (std::optional<int64_t> value = Evaluate(expression, &file)) {
            file.constants[name] = *value;
            global_[name].insert(*value);
          }
          i = end;
        }
      }
  }

  // The value of an expression of literals, named constants, integer casts
  // and MakeMessage; none when it depends on anything else.
  std::optional<int64_t> Evaluate(std::string e, const SourceFile* file) const {
    e = Trim(e);
    if (e.empty()) return std::nullopt;
    bool negative = false;
    std::string digits = e;
    if (digits[0] == '-') {
      negative = true;
      digits = Trim(digits.substr(1));
    }
    if (!digits.empty() && std::isdigit(static_cast<unsigned char>(digits[0]))) {
      size_t used = 0;
      int64_t value = 0;
      try {
        value = std::stoll(digits, &used, 0);
      } catch (const std::exception&) {
        return std::nullopt;
      }
      while (used < digits.size() && std::strchr("uUlL", digits[used])) ++used;
      if (used != digits.size()) return std::nullopt;
      return negative ? -value : value;
    }
    if (negative) return std::nullopt;
    const size_t open = e.find('(');
    if (open != std::string::npos && e.back() == ')') {
      const std::string head = Trim(e.substr(0, open));
      const std::string inner = e.substr(open + 1, e.size() - open - 2);
      if (head == "MakeMessage") {
        const std::vector<std::string> parts = Arguments(e, open);
        if (parts.size() != 2) return std::nullopt;
        auto list = Evaluate(parts[0], file), item = Evaluate(parts[1], file);
        if (!list || !item) return std::nullopt;
        return (*list << 16) | *item;
      }
      static const std::set<std::string> casts = {
          "int8_t", "uint8_t", "int16_t", "uint16_t", "int32_t", "uint32_t", "int", "short", "UINT",
          "WORD", "ErrorCode", "MessageNumber", "CommandNumber", "EventCode", "MAKEINTRESOURCE"};
      const bool staticCast = head.starts_with("static_cast<");
      if (!casts.count(head) && !staticCast) return std::nullopt;
      std::optional<int64_t> value = Evaluate(inner, file);
      if (!value) return std::nullopt;
      const std::string type = staticCast ? head.substr(12, head.size() - 13) : head;
      if (type == "uint16_t" || type == "WORD" || type == "MAKEINTRESOURCE") return int64_t(uint16_t(*value));
      if (type == "int16_t" || type == "short" || type == "ErrorCode") return int64_t(int16_t(*value));
      return value;
    }
    // A named constant, perhaps qualified.
    const std::string name = e.substr(e.rfind(':') == std::string::npos ? 0 : e.rfind(':') + 1);
    if (name.size() < 2 || name[0] != 'k' || !std::all_of(name.begin(), name.end(), IsIdentifierChar))
      return std::nullopt;
    if (file != nullptr) {
      auto own = file->constants.find(name);
      if (own != file->constants.end()) return own->second;
    }
    auto any = global_.find(name);
    if (any != global_.end() && any->second.size() == 1) return *any->second.begin();
    return std::nullopt;
  }

 private:
  std::vector<SourceFile>& files_;
  std::map<std::string, std::set<int64_t>> global_;
};

// The values an argument can take: both sides of a `?:`, else its value.
std::vector<int64_t> ValuesOf(const Resolver& resolver, const std::string& argument, const SourceFile& file) {
  int depth = 0;
  size_t question = std::string::npos, colon = std::string::npos;
  for (size_t i = 0; i < argument.size(); ++i) {
    const char c = argument[i];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth != 0) continue;
    if (c == '?' && question == std::string::npos) question = i;
    if (c == ':' && question != std::string::npos && colon == std::string::npos &&
        !(i + 1 < argument.size() && argument[i + 1] == ':') && !(i > 0 && argument[i - 1] == ':'))
      colon = i;
  }
  if (question != std::string::npos && colon != std::string::npos) {
    std::vector<int64_t> values = ValuesOf(resolver, argument.substr(question + 1, colon - question - 1), file);
    std::vector<int64_t> others = ValuesOf(resolver, argument.substr(colon + 1), file);
    if (values.empty() || others.empty()) return {};
    values.insert(values.end(), others.begin(), others.end());
    return values;
  }
  if (std::optional<int64_t> value = resolver.Evaluate(argument, &file)) return {*value};
  return {};
}

enum class Kind {
  Message, Alert, LibraryString, ProgramString, ListItem, AppListItem, Menu, View, Dialog, Cursor, Bitmap, Picture, Typed
};

// A call that names a resource: the function and which arguments say what.
struct Request {
  const char* function;
  Kind kind;
  int first;        // the number, or the list
  int second = -1;  // the item of a list
  int third = -1;   // a second item of a list
  bool declared = false;  // an object made with the number (`Class name(number)`)
};

const Request kRequests[] = {
    {"ShowAlert", Kind::Alert, 0},
    {"showAlert", Kind::Alert, 0},
    {"runAlert", Kind::Alert, 0},
    {"gAlertRunner", Kind::Alert, 0},
    {"RaiseFailure", Kind::Message, 1},
    {"RaiseFailureWithFallbackMessage", Kind::Message, 1, 2},
    {"PushDefaultFailureMessage", Kind::Message, 1},
    {"ShowAlertChecked", Kind::Alert, 0},
    {"ShowAlertWithValue", Kind::Alert, 0},
    {"ShowAlertIgnoreResult", Kind::Alert, 0},
    {"RunAlertResource", Kind::Alert, 0},
    {"RunDocumentAlert", Kind::Alert, 0},
    {"ConfirmWithAlertOrFail", Kind::Alert, 0},
    {"RunAlertWithTexts", Kind::Alert, 0},
    {"WarnOnce", Kind::Alert, 1},
    {"showAlertChecked", Kind::Alert, 0},
    {"LibraryText", Kind::LibraryString, 0},
    {"LibraryString", Kind::LibraryString, 0},
    {"libraryString", Kind::LibraryString, 0},
    {"LoadString", Kind::LibraryString, 1},
    {"ListString", Kind::ListItem, 0, 1},
    {"IndexedString", Kind::ListItem, 0, 1},
    {"GetIndexedString", Kind::ListItem, 0, 1},
    {"LoadListString", Kind::ListItem, 1, 2},
    {"MakeMessage", Kind::ListItem, 0, 1},
    {"SetCommandTextFromList", Kind::ListItem, 1, 2},
    {"SetCommandTextFromListChoice", Kind::ListItem, 1, 2, 3},
    {"GetAppString", Kind::AppListItem, 0},
    {"ShowStartupStatusFromList", Kind::AppListItem, 0},
    {"MenuById", Kind::Menu, 0},
    {"MenuByIdShort", Kind::Menu, 0},
    {"CreateViewHierarchy", Kind::View, 2},
    {"BuildFromTemplate", Kind::View, 2},
    {"CreateWindowFromTemplate", Kind::View, 0},
    {"OpenTemplateStream", Kind::View, 0},
    {"TTemplateWindow", Kind::View, 0, -1, -1, true},
    {"RunSheetDialog", Kind::View, 0},
    {"SetSaveDialogTemplate", Kind::Dialog, 0},
    {"DialogBoxParam", Kind::Dialog, 1},
    {"CreateDialogParam", Kind::Dialog, 1},
    {"LoadCursor", Kind::Cursor, 1},
    {"LoadBitmap", Kind::Bitmap, 1},
    {"GetPictureResource", Kind::Picture, 0},
    {"GetPictureInAppModule", Kind::Picture, 0},
    {"GetResourceByTypeAndId", Kind::Typed, 1},
    {"GetResourceByTypeAndIdAlt", Kind::Typed, 1},
    {"GetResourceOfType", Kind::Typed, 1},
};

struct Found {
  std::string where;  // file:line of the call
  std::string what;   // the resource asked for
};

class ResourceIdWalkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kq1_ = LoadContainer("KQ1.DLL");
    kq2_ = LoadContainer("KQ2.DLL");
    program_ = LoadContainer("Lumicrafter.res");
    // The activities' step panels show pictures of their own library.
    activities_ = LoadContainer("ACTPICS.DLL");
    if (kq1_) {
      const ResourceEntry* table = kq1_->Find(ResourceName::Named("STR#"), ResourceName::Id(501));
      if (table != nullptr) {
        auto bytes = kq1_->Data(*table);
        auto read16 = [&](size_t at) { return uint16_t(bytes[at] | (bytes[at + 1] << 8)); };
        const size_t count = bytes.size() >= 4 ? read16(2) : 0;
        for (size_t i = 0; i < count && 4 + i * 4 + 4 <= bytes.size(); ++i)
          bases_[read16(4 + i * 4)] = read16(4 + i * 4 + 2);
      }
    }
  }

  static bool Has(const std::optional<ResourceContainer>& c, const ResourceName& type, uint16_t id) {
    return c && c->Find(type, ResourceName::Id(id)) != nullptr;
  }
  static bool HasString(const std::optional<ResourceContainer>& c, uint16_t id) {
    return Has(c, ResourceName::Id(6), id);
  }
  static bool HasAnywhere(const ResourceName& type, uint16_t id) {
    return Has(kq1_, type, id) || Has(kq2_, type, id) || Has(program_, type, id) || Has(activities_, type, id);
  }
  // "" when the list item exists, else what is missing.
  static std::string MissingListItem(int64_t list, int64_t item) {
    if (item <= 0) return "";
    auto base = bases_.find(uint16_t(list));
    if (base == bases_.end()) return "string list " + std::to_string(list) + " (not in the list table)";
    const uint16_t id = uint16_t(base->second * 100 + item);
    return HasString(kq1_, id) ? "" : "item " + std::to_string(item) + " of string list " + std::to_string(list);
  }

  // What one resolved request lacks; "" when it is there.
  static std::string Missing(Kind kind, const std::vector<int64_t>& v, const std::string& call) {
    const uint16_t id = uint16_t(v[0]);
    switch (kind) {
      case Kind::Alert:
        return Has(kq2_, ResourceName::Named("ALRT"), id) ? "" : "alert " + std::to_string(v[0]);
      case Kind::LibraryString:
        // The program's own strings are asked for through its module.
        if (call.find("Program") != std::string::npos)
          return HasString(program_, id) ? "" : "string " + std::to_string(v[0]) + " of the program";
        return HasString(kq1_, id) ? "" : "string " + std::to_string(v[0]) + " of KQ1.DLL";
      case Kind::ProgramString:
        return HasString(program_, id) ? "" : "string " + std::to_string(v[0]) + " of the program";
      case Kind::ListItem: {
        std::string missing = MissingListItem(v[0], v[1]);
        if (missing.empty() && v.size() > 2) missing = MissingListItem(v[0], v[2]);
        return missing;
      }
      case Kind::AppListItem: return MissingListItem(1002, v[0]);
      case Kind::Message:
        // A message names an item of a list, unless its high word is 0 (a
        // menu command) or one of the special values from 0xFFFD.
        for (int64_t m : v) {
          const uint16_t list = uint16_t(uint32_t(m) >> 16), item = uint16_t(m & 0xFFFF);
          if (list == 0 || list >= 0xFFFD) continue;
          if (std::string missing = MissingListItem(list, item); !missing.empty()) return missing;
        }
        return "";
      case Kind::Menu:
        return Has(program_, ResourceName::Named("CMNU"), id) || Has(program_, ResourceName::Named("MNUU"), id)
                   ? ""
                   : "menu " + std::to_string(v[0]);
      case Kind::View:
        return HasAnywhere(ResourceName::Named("VIEW"), id) ? "" : "view template " + std::to_string(v[0]);
      case Kind::Dialog:
        // 0: no template of its own.
        return v[0] == 0 || HasAnywhere(ResourceName::Id(5), id) ? "" : "dialog " + std::to_string(v[0]);
      case Kind::Cursor: return MissingCursor(id);
      case Kind::Picture: return HasAnywhere(ResourceName::Named("PICT"), id) ? "" : "picture " + std::to_string(v[0]);
      case Kind::Bitmap: return HasAnywhere(ResourceName::Id(2), id) ? "" : "bitmap " + std::to_string(v[0]);
      case Kind::Typed: return "";
    }
    return "";
  }

  // A cursor is loaded through its group: the group, and every cursor it
  // names, in one container.
  static std::string MissingCursor(uint16_t id) {
    for (const std::optional<ResourceContainer>* c : {&kq1_, &kq2_, &program_}) {
      if (!*c) continue;
      const ResourceEntry* group = (*c)->Find(ResourceName::Id(12), ResourceName::Id(id));
      if (group == nullptr) continue;
      auto bytes = (*c)->Data(*group);
      if (bytes.size() < 6) return "cursor group " + std::to_string(id) + " (too short)";
      const size_t count = size_t(bytes[4] | (bytes[5] << 8));
      if (bytes.size() < 6 + count * 14) return "cursor group " + std::to_string(id) + " (too short)";
      for (size_t i = 0; i < count; ++i) {
        const uint16_t cursor = uint16_t(bytes[6 + i * 14 + 12] | (bytes[6 + i * 14 + 13] << 8));
        if (!Has(*c, ResourceName::Id(1), cursor))
          return "cursor " + std::to_string(cursor) + " of cursor group " + std::to_string(id);
      }
      return "";
    }
    return "cursor group " + std::to_string(id);
  }

  static inline std::optional<ResourceContainer> kq1_, kq2_, program_, activities_;
  static inline std::map<uint16_t, uint16_t> bases_;
};

// Menus made at run time (NewMenuRecord) exist without a resource.
std::set<int64_t> RuntimeMenus(const std::vector<SourceFile>& files, const Resolver& resolver) {
  std::set<int64_t> menus;
  for (const SourceFile& file : files)
    for (const size_t open : CallsOf(file.text, "NewMenuRecord")) {
      const std::vector<std::string> arguments = Arguments(file.text, open);
      if (!arguments.empty())
        for (int64_t id : ValuesOf(resolver, arguments[0], file)) menus.insert(id);
    }
  return menus;
}

// One view of a 'VIEW' template as the resource sources write it: its
// template and superview, its signature, its frame (top, left, height,
// width: the first numbers of its first line) and the numbers of its last
// line (a popup's menu, item and label width; a picture's number).
struct TemplateView {
  std::string where;
  std::string resource;
  std::string superview;
  std::string signature;
  std::vector<int64_t> frame;
  std::vector<int64_t> last;
};

std::vector<TemplateView> TemplateViews() {
  std::vector<TemplateView> views;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(LUMI_SOURCE_DIR) / "resources")) {
    if (entry.path().extension() != ".kqr") continue;
    std::ifstream in(entry.path());
    std::string line, resource;
    int number = 0;
    bool inView = false;
    TemplateView current;
    std::string lastLine;
    const auto numbers = [](const std::string& text) {
      std::vector<int64_t> found;
      std::istringstream words(text);
      std::string word;
      while (words >> word)
        if (!word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'))
          found.push_back(std::stoll(word));
      return found;
    };
    auto finish = [&] {
      if (!current.signature.empty()) {
        current.last = numbers(lastLine);
        views.push_back(current);
      }
      current = {};
      lastLine.clear();
    };
    while (std::getline(in, line)) {
      ++number;
      const std::string text = Trim(line.substr(0, line.find('#')));
      if (text.starts_with("resource ")) {
        inView = text.find("'VIEW'") != std::string::npos;
        resource = text;
        continue;
      }
      if (!inView || text.empty()) continue;
      if (text == "}") {
        finish();
        inView = false;
        continue;
      }
      // A record starts with its superview and id: two four-letter codes alone.
      if (text.starts_with("fourcc '") && text.size() == 20) {
        finish();
        current.where = fs::relative(entry.path(), LUMI_SOURCE_DIR).string() + ":" + std::to_string(number) + " (" +
                        resource.substr(0, resource.find('{')) + ")";
        current.resource = resource;
        current.superview = text.substr(8, 4);
        continue;
      }
      if (current.frame.empty() && text.starts_with("int16 ")) current.frame = numbers(text);
      const size_t signature = text.find("fourcc '");
      if (signature != std::string::npos && text.find("pstring") != std::string::npos && current.signature.empty())
        current.signature = text.substr(signature + 8, 4);
      lastLine = text;
    }
  }
  return views;
}

int LineOf(const std::string& text, size_t at) { return 1 + int(std::count(text.begin(), text.begin() + long(at), '\n')); }

TEST_F(ResourceIdWalkTest, EveryResourceTheCodeAsksForIsBuilt) {
  ASSERT_TRUE(kq1_ && kq2_ && program_) << "the resource containers are not built";
  ASSERT_FALSE(bases_.empty()) << "KQ1.DLL has no list table";
  std::vector<SourceFile> files = ReadSources();
  ASSERT_GT(files.size(), 100u);
  Resolver resolver(files);
  std::vector<Found> missing;
  int checked = 0;
  const std::set<int64_t> runtimeMenus = RuntimeMenus(files, resolver);
  std::vector<Found> unresolved;
  for (const SourceFile& file : files) {
    for (const Request& request : kRequests) {
      for (const size_t open : CallsOf(file.text, request.function, request.declared)) {
        const std::vector<std::string> arguments = Arguments(file.text, open);
        if (IsParameterList(arguments)) continue;  // the function's own declaration
        const std::string where =
            fs::relative(file.path, LUMI_SOURCE_DIR).string() + ":" + std::to_string(LineOf(file.text, open));
        // Each argument that names the resource, with all the values it can take.
        std::vector<std::vector<int64_t>> choices;
        bool resolved = true;
        for (int index : {request.first, request.second, request.third}) {
          if (index < 0) continue;
          if (size_t(index) >= arguments.size()) {
            resolved = false;
            break;
          }
          std::vector<int64_t> values = ValuesOf(resolver, arguments[size_t(index)], file);
          if (values.empty()) {
            resolved = false;
            break;
          }
          choices.push_back(values);
        }
        if (!resolved) {
          std::string call = request.function + std::string("(");
          for (size_t i = 0; i < arguments.size(); ++i) call += (i > 0 ? ", " : "") + arguments[i];
          unresolved.push_back({where, call + ")"});
          continue;
        }
        // A module of null asks the system, not the program.
        if ((request.kind == Kind::Cursor || request.kind == Kind::Bitmap || request.kind == Kind::Dialog) &&
            (arguments[0] == "nullptr" || arguments[0] == "NULL" || arguments[0] == "0"))
          continue;
        // Every combination of the values (a ternary gives two).
        std::vector<std::vector<int64_t>> combinations{{}};
        for (const std::vector<int64_t>& values : choices) {
          std::vector<std::vector<int64_t>> next;
          for (const auto& start : combinations)
            for (int64_t value : values) {
              next.push_back(start);
              next.back().push_back(value);
            }
          combinations = std::move(next);
        }
        for (const std::vector<int64_t>& values : combinations) {
          std::string what;
          if (request.kind == Kind::Typed) {
            // The type is written FourCC("TYPE").
            const size_t quote = arguments[0].find("FourCC(\"");
            if (quote == std::string::npos || arguments[0].size() < quote + 12) continue;
            const std::string code = arguments[0].substr(quote + 8, 4);
            std::string name = code.substr(0, code.find(' '));
            if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) name = "_" + name;
            if (!HasAnywhere(ResourceName::Named(name), uint16_t(values[0])))
              what = "'" + code + "' " + std::to_string(values[0]);
          } else if (request.kind == Kind::Menu && runtimeMenus.count(values[0])) {
            // A menu the program makes at run time.
          } else {
            const size_t end = file.text.find(')', open);
            what = Missing(request.kind, values, file.text.substr(open, end - open));
          }
          ++checked;
          if (!what.empty()) missing.push_back({where, what});
        }
      }
    }
  }
  EXPECT_GT(checked, 50);
  for (const Found& f : missing) ADD_FAILURE() << f.where << ": " << f.what << " is missing";
  // What the walk cannot follow (a number from a variable or a parameter),
  // named so that a reader sees what is left to the tests of those callers.
  std::cout << checked << " resources checked; " << unresolved.size() << " calls name their number through a variable:\n";
  for (const Found& f : unresolved) std::cout << "  " << f.where << ": " << f.what << "\n";
  RecordProperty("unresolved", int(unresolved.size()));
}

// Every menu a popup of a view template shows, and every picture a template
// draws, exists.
TEST_F(ResourceIdWalkTest, EveryMenuAndPictureTheViewTemplatesNameIsBuilt) {
  ASSERT_TRUE(kq1_ && kq2_ && program_);
  std::vector<SourceFile> files = ReadSources();
  Resolver resolver(files);
  const std::set<int64_t> runtimeMenus = RuntimeMenus(files, resolver);
  const std::vector<TemplateView> views = TemplateViews();
  int popups = 0, pictures = 0;
  for (const TemplateView& view : views) {
    if (view.signature == "popp") {
      ASSERT_EQ(view.last.size(), 3u) << view.where << ": a popup's menu, item and label width";
      const int64_t menu = view.last[0];
      ++popups;
      if (menu == 0 || runtimeMenus.count(menu)) continue;
      EXPECT_TRUE(Has(program_, ResourceName::Named("CMNU"), uint16_t(menu)) ||
                  Has(program_, ResourceName::Named("MNUU"), uint16_t(menu)))
          << view.where << ": menu " << menu << " is missing";
    } else if (view.signature == "pict") {
      ASSERT_EQ(view.last.size(), 1u) << view.where << ": a picture's number";
      ++pictures;
      // A view of the picture kind that draws itself (the guided layers panel) names none.
      if (view.last[0] == 0) continue;
      EXPECT_TRUE(HasAnywhere(ResourceName::Named("PICT"), uint16_t(view.last[0])))
          << view.where << ": picture " << view.last[0] << " is missing";
    }
  }
  EXPECT_GT(popups, 10) << "the templates' popups were not found";
  EXPECT_GT(pictures, 2) << "the templates' pictures were not found";
}

// The controls that are windows of their own never overlap within one view
// of a template: where two do, the one drawn later paints over the other's
// edge whenever both are drawn again (after an alert over them). Alternates
// that take turns at the same place are the exception.
TEST_F(ResourceIdWalkTest, NoTwoControlWindowsOfATemplateViewOverlap) {
  const std::set<std::string> windowed = {"butn", "chkb", "edit", "popp", "radb", "stat"};
  std::map<std::pair<std::string, std::string>, std::vector<TemplateView>> siblings;
  for (const TemplateView& view : TemplateViews())
    if (windowed.count(view.signature) && view.frame.size() >= 4 && view.superview != "    ")
      siblings[{view.resource, view.superview}].push_back(view);
  ASSERT_GT(siblings.size(), 50u) << "the templates' controls were not found";
  for (const auto& [parent, views] : siblings)
    for (size_t i = 0; i < views.size(); ++i)
      for (size_t k = i + 1; k < views.size(); ++k) {
        const std::vector<int64_t>& a = views[i].frame;
        const std::vector<int64_t>& b = views[k].frame;
        if (std::equal(a.begin(), a.begin() + 4, b.begin())) continue;
        const bool across = a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
        const bool down = a[0] < b[0] + b[2] && b[0] < a[0] + a[2];
        EXPECT_FALSE(across && down) << views[i].where << " overlaps " << views[k].where;
      }
}

// Every menu named as a submenu, and every menu of the main bar, exists.
TEST_F(ResourceIdWalkTest, EveryMenuTheMenusNameIsBuilt) {
  ASSERT_TRUE(kq1_ && program_);
  std::set<uint16_t> menus;
  for (const char* type : {"CMNU", "MNUU"})
    for (const ResourceEntry& entry : program_->Entries())
      if (entry.type == ResourceName::Named(type) && entry.name.IsId()) menus.insert(entry.name.id);
  for (const char* type : {"CMNU", "MNUU"})
    for (const ResourceEntry& entry : program_->Entries()) {
      if (!(entry.type == ResourceName::Named(type))) continue;
      auto bytes = program_->Data(entry);
      size_t at = 2;
      if (bytes[0] & 2) at = size_t(std::find(bytes.begin() + 2, bytes.end(), 0) - bytes.begin()) + 1;
      const int count = bytes[at] | (bytes[at + 1] << 8);
      at += 2;
      for (int i = 0; i < count && at < bytes.size(); ++i) {
        at = size_t(std::find(bytes.begin() + long(at), bytes.end(), 0) - bytes.begin()) + 1;
        const uint16_t submenu = uint16_t(bytes[at + 10] | (bytes[at + 11] << 8));
        if (submenu != 0 && !menus.count(submenu))
          ADD_FAILURE() << type << " " << entry.name.id << " item " << i + 1 << " names menu " << submenu;
        at += 12;
      }
    }
  const ResourceEntry* bar = kq1_->Find(ResourceName::Named("MBAR"), ResourceName::Id(128));
  ASSERT_NE(bar, nullptr);
  auto bytes = kq1_->Data(*bar);
  for (size_t at = 2; at + 1 < bytes.size(); at += 2) {
    const uint16_t id = uint16_t(bytes[at] | (bytes[at + 1] << 8));
    if (id == 0) break;
    EXPECT_TRUE(menus.count(id)) << "the main bar names menu " << id;
  }
}

// Every Control-key shortcut that a 'CMNU' menu shows is in the frame's
// accelerator table (named by string 10060) with the item's command, and the
// table gives no command that no menu item shows.
TEST_F(ResourceIdWalkTest, EveryShortcutOfTheMenusIsAnAccelerator) {
  ASSERT_TRUE(kq1_ && program_);
  const ResourceEntry* nameString = kq1_->Find(ResourceName::Id(6), ResourceName::Id(10060));
  ASSERT_NE(nameString, nullptr);
  auto nameBytes = kq1_->Data(*nameString);
  const ResourceEntry* table =
      kq1_->Find(ResourceName::Id(9), ResourceName::Named(std::string(nameBytes.begin(), nameBytes.end())));
  ASSERT_NE(table, nullptr) << "no accelerator table of that name";
  struct Accelerator {
    uint16_t flags, key, command;
  };
  std::vector<Accelerator> accelerators;
  auto bytes = kq1_->Data(*table);
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    auto word = [&](size_t offset) { return uint16_t(bytes[at + offset] | (bytes[at + offset + 1] << 8)); };
    accelerators.push_back({uint16_t(word(0) & 0x7F), word(2), word(4)});
    if (word(0) & 0x80) break;
  }
  EXPECT_EQ(accelerators.size() * 8, bytes.size()) << "the last entry is not marked";
  // The key and the Shift it needs on the keyboard, for a menu's key character.
  struct Key {
    uint16_t key;
    bool shift;
  };
  auto keyOf = [](char c) -> Key {
    if (std::isalnum(static_cast<unsigned char>(c))) return {uint16_t(std::toupper(c)), false};
    switch (c) {
      case ';': return {0xBA, false};
      case '+': return {0xBB, true};
      case '<': return {0xBC, true};
      case '>': return {0xBE, true};
      case '/': return {0xBF, false};
      case '[': return {0xDB, false};
      case '\\': return {0xDC, false};
      case ']': return {0xDD, false};
      default: return {0, false};
    }
  };
  std::set<uint16_t> shown;
  for (const ResourceEntry& entry : program_->Entries()) {
    if (!(entry.type == ResourceName::Named("CMNU"))) continue;
    auto menu = program_->Data(entry);
    size_t at = 2;
    if (menu[0] & 2) at = size_t(std::find(menu.begin() + 2, menu.end(), 0) - menu.begin()) + 1;
    const int count = menu[at] | (menu[at + 1] << 8);
    at += 2;
    for (int i = 0; i < count && at < menu.size(); ++i) {
      const std::string text(reinterpret_cast<const char*>(menu.data() + at));
      at = size_t(std::find(menu.begin() + long(at), menu.end(), 0) - menu.begin()) + 1;
      const char character = char(menu[at]);
      const uint16_t command = uint16_t(menu[at + 8] | (menu[at + 9] << 8));
      at += 12;
      // A shortcut with Shift has no key character: the item's text names it
      // after a tab, and the table holds it with Shift.
      const std::string shiftShortcut = "\tCtrl+Shift+";
      if (const size_t named = text.find(shiftShortcut); character == 0 && named != std::string::npos) {
        shown.insert(command);
        const uint16_t key = uint16_t(std::toupper(static_cast<unsigned char>(text[named + shiftShortcut.size()])));
        EXPECT_TRUE(std::any_of(accelerators.begin(), accelerators.end(), [&](const Accelerator& a) {
          return a.flags == 0x0D && a.key == key && a.command == command;
        })) << "menu " << entry.name.id << " item " << i + 1 << ": " << text.substr(named + 1) << " for command " << command;
      }
      if (character == 0) continue;
      shown.insert(command);
      const Key key = keyOf(character);
      const uint16_t flags = uint16_t(0x09 | (key.shift ? 0x04 : 0));
      const bool found = std::any_of(accelerators.begin(), accelerators.end(), [&](const Accelerator& a) {
        return a.flags == flags && a.key == key.key && a.command == command;
      });
      EXPECT_TRUE(found) << "menu " << entry.name.id << " item " << i + 1 << ": Ctrl+" << character
                         << " for command " << command;
    }
  }
  for (const Accelerator& a : accelerators)
    EXPECT_TRUE(shown.count(a.command)) << "the accelerator of command " << a.command << " is in no menu";
}

// The error text of a code: the first entry of 'errs' 128 whose range holds
// it; the last entry is the catch-all "program error".
TEST_F(ResourceIdWalkTest, EveryErrorCodeTheCodeDefinesHasItsOwnText) {
  ASSERT_TRUE(kq1_);
  const ResourceEntry* table = kq1_->Find(ResourceName::Named("errs"), ResourceName::Id(128));
  ASSERT_NE(table, nullptr);
  auto bytes = kq1_->Data(*table);
  auto read16 = [&](size_t at) { return int16_t(uint16_t(bytes[at] | (bytes[at + 1] << 8))); };
  const int count = read16(2);
  ASSERT_GT(count, 1);
  auto ownEntry = [&](int16_t code) {
    for (int i = 0; i + 1 < count; ++i) {
      const int16_t low = read16(4 + size_t(i) * 6), high = read16(6 + size_t(i) * 6);
      if (low != 0 && low <= code && code <= high) return true;
    }
    return false;
  };
  std::vector<SourceFile> files = ReadSources();
  Resolver resolver(files);
  const std::string declaration = "constexpr ErrorCode ";
  for (const SourceFile& file : files)
    for (size_t at = file.text.find(declaration); at != std::string::npos;
         at = file.text.find(declaration, at + 1)) {
      const size_t start = at + declaration.size();
      size_t end = start;
      while (end < file.text.size() && IsIdentifierChar(file.text[end])) ++end;
      const std::string name = file.text.substr(start, end - start);
      std::optional<int64_t> value = resolver.Evaluate(name, &file);
      if (!value) continue;
      const int16_t code = int16_t(*value);
      // Silent codes need no text; positive ones are never reported.
      if (code >= 0 || code == -128) continue;
      EXPECT_TRUE(ownEntry(code)) << name << " (" << code << ", " << uint16_t(code) << ") in "
                                  << fs::relative(file.path, LUMI_SOURCE_DIR).string();
    }
}

}  // namespace
