/*
 * Turns a text description of resources into bytes and stores them by type and name in the
 * compiler's output. The text is first cut whole into tokens; a loop then takes one statement at a
 * time and hands each braced body to a writer that moves the same token position, so the loop
 * resumes right behind the closing brace. Strings of the string table are numbered through a
 * separately read table that gives lists their bases of 100 numbers, and a record of used numbers
 * is shared by plain strings and list items. Errors are thrown as SourceError, mostly with file
 * and line in front.
 */
#include "devtools/kqrc/ResourceSource.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "platform/kernel/Path.h"

namespace {

enum class TokenKind { Word, Number, String, Code, Open, Close, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;   // word, or the bytes of a string or code
  // The value of a Number, or the four bytes of a Code packed into one value; other kinds leave it
  // 0.
  int64_t number = 0;
  int line = 0;
};

// Cuts the whole text into tokens in one pass. It keeps a reference to the text, which must
// outlive it. After Run it still serves the parsers, which report their own errors through Fail so
// that every message has the same file and line prefix.
class Lexer {
 public:
  Lexer(const std::string& text, std::string file) : text_(text), file_(std::move(file)) {}

  [[noreturn]] void Fail(int line, const std::string& message) const {
    throw SourceError(file_ + ":" + std::to_string(line) + ": " + message);
  }

  std::vector<Token> Run() {
    std::vector<Token> tokens;
    while (true) {
      SkipSpace();
      Token t;
      t.line = line_;
      // The list always finishes with an End token carrying the last line number. The parsers
      // index the tokens without a bounds check and rely on it to stop them.
      if (at_ >= text_.size()) {
        tokens.push_back(t);
        return tokens;
      }
      char c = text_[at_];
      if (c == '{' || c == '}') {
        t.kind = c == '{' ? TokenKind::Open : TokenKind::Close;
        ++at_;
      } else if (c == '"') {
        t.kind = TokenKind::String;
        t.text = Utf8ToCp1252(Quoted('"'));
      } else if (c == '\'') {
        t.kind = TokenKind::Code;
        t.text = Utf8ToCp1252(Quoted('\''));
        // The length is checked after the conversion to Windows-1252, so an accented letter counts
        // as one character although it takes two bytes in UTF-8.
        if (t.text.size() != 4) Fail(t.line, "a type code has exactly four characters");
        // The first character lands in the highest byte: 'ABCD' becomes 0x41424344. The casts
        // through uint8_t and int64_t keep the value positive when a character is above 0x7F.
        t.number = (int64_t(uint8_t(t.text[0])) << 24) | (int64_t(uint8_t(t.text[1])) << 16) |
                   (int64_t(uint8_t(t.text[2])) << 8) | int64_t(uint8_t(t.text[3]));
      } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                 ((c == '-' || c == '+') && at_ + 1 < text_.size() &&
                  std::isdigit(static_cast<unsigned char>(text_[at_ + 1])))) {
        t.kind = TokenKind::Number;
        t.number = Number();
      } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        t.kind = TokenKind::Word;
        // A hyphen belongs to a word once the word has begun, so a-1 is one word and not a word
        // and a number.
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) ||
                                      text_[at_] == '_' || text_[at_] == '-'))
          t.text += text_[at_++];
      } else {
        Fail(line_, std::string("unexpected character '") + c + "'");
      }
      tokens.push_back(t);
    }
  }

 private:
  // Skips blanks and # comments. A comment stops in front of its line break, which the next turn
  // of the loop then counts; swallowing it here would put later line numbers out.
  void SkipSpace() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == '\n') {
        ++line_;
        ++at_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++at_;
      } else if (c == '#') {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        return;
      }
    }
  }

  // Reads an optional sign, an optional 0x and the digits. A hex letter ends a decimal number
  // without an error: 12ab gives the number 12 and then the word ab.
  int64_t Number() {
    bool negative = false;
    if (text_[at_] == '-' || text_[at_] == '+') negative = text_[at_++] == '-';
    int base = 10;
    if (text_.compare(at_, 2, "0x") == 0 || text_.compare(at_, 2, "0X") == 0) {
      base = 16;
      at_ += 2;
    }
    int64_t value = 0;
    size_t digits = 0;
    while (at_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[at_]))) {
      char c = text_[at_];
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
      if (d >= base) break;
      value = value * base + d;
      // Checked after every digit, so value stays far below the int64_t limit however many digits
      // follow. With the sign applied at the end, results lie between -4294967295 and 4294967295.
      if (value > 0xFFFFFFFFll) Fail(line_, "number too large");
      ++at_, ++digits;
    }
    // Reached without digits when 0x has no hexadecimal digit behind it.
    if (digits == 0) Fail(line_, "bad number");
    return negative ? -value : value;
  }

  // Expects at_ on the opening quote and leaves it behind the closing one. The result is still
  // UTF-8; Run converts it. Errors name the line on which the text began.
  std::string Quoted(char quote) {
    int start = line_;
    ++at_;
    std::string out;
    while (true) {
      if (at_ >= text_.size() || text_[at_] == '\n') Fail(start, "unterminated text");
      char c = text_[at_++];
      if (c == quote) return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) Fail(start, "unterminated text");
      char e = text_[at_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        // Takes just the one digit: \012 is a zero byte followed by the characters 1 and 2.
        case '0': out += '\0'; break;
        // Exactly two digits are taken, so \x41B is A followed by B. The byte is turned into UTF-8
        // here because Run converts the whole text to Windows-1252 afterwards, which brings the
        // byte back.
        case 'x': {
          if (at_ + 2 > text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[at_])) ||
              !std::isxdigit(static_cast<unsigned char>(text_[at_ + 1])))
            Fail(start, "\\x needs two hexadecimal digits");
          int v = std::stoi(text_.substr(at_, 2), nullptr, 16);
          at_ += 2;
          // Bytes given in hex pass through as Windows-1252 bytes.
          out += Cp1252ToUtf8(std::string(1, char(v)));
          break;
        }
        // Covers \" and \' and \\, and any other character after a backslash, which stands for
        // itself.
        default: out += e; break;
      }
    }
  }

  const std::string& text_;
  std::string file_;
  size_t at_ = 0;
  int line_ = 1;
};

// Writes the fields of one resource body.
class BodyWriter {
 public:
  // The token position is the caller's own variable, taken by reference: reading a body here also
  // moves the caller past it. The tokens and the lexer are references too and must outlive the
  // writer.
  BodyWriter(const std::vector<Token>& tokens, size_t& at, const Lexer& lexer,
             const std::string& baseFolder)
      : tokens_(tokens), at_(at), lexer_(lexer), baseFolder_(baseFolder) {}

  // Reads `{ fields }` into bytes.
  std::vector<uint8_t> Block() {
    Expect(TokenKind::Open, "'{'");
    std::vector<uint8_t> bytes;
    Fields(bytes);
    return bytes;
  }

 private:
  using FieldParser = std::function<void(BodyWriter&, std::vector<uint8_t>&)>;

  // Built once, on first use. The functions take the writer as an argument instead of capturing
  // one, so the same table serves every BodyWriter. Signed kinds accept the unsigned range as
  // well: int8 -1 and int8 255 both write FF.
  static const std::map<std::string, FieldParser>& FieldTable() {
    static const std::map<std::string, FieldParser> table = {
        {"int8", [](BodyWriter& w, auto& b) { w.Integers(b, 1, -128, 255); }},
        {"uint8", [](BodyWriter& w, auto& b) { w.Integers(b, 1, 0, 255); }},
        {"int16", [](BodyWriter& w, auto& b) { w.Integers(b, 2, -32768, 65535); }},
        {"uint16", [](BodyWriter& w, auto& b) { w.Integers(b, 2, 0, 65535); }},
        {"int32", [](BodyWriter& w, auto& b) { w.Integers(b, 4, INT32_MIN, UINT32_MAX); }},
        {"uint32", [](BodyWriter& w, auto& b) { w.Integers(b, 4, 0, UINT32_MAX); }},
        {"fourcc", [](BodyWriter& w, auto& b) { w.Codes(b); }},
        {"point", [](BodyWriter& w, auto& b) { w.Fixed(b, 2); }},
        {"rect", [](BodyWriter& w, auto& b) { w.Fixed(b, 4); }},
        {"pstring", [](BodyWriter& w, auto& b) { w.PString(b); }},
        {"cstring", [](BodyWriter& w, auto& b) { w.CString(b, false); }},
        {"pcstring", [](BodyWriter& w, auto& b) { w.CString(b, true); }},
        {"text", [](BodyWriter& w, auto& b) { w.Text(b); }},
        {"hex", [](BodyWriter& w, auto& b) { w.Hex(b); }},
        {"file", [](BodyWriter& w, auto& b) { w.File(b); }},
        {"order", [](BodyWriter& w, auto&) { w.Order(); }},
        {"align", [](BodyWriter& w, auto& b) { w.Align(b); }},
        {"array16", [](BodyWriter& w, auto& b) { w.Array(b, 2); }},
        {"array32", [](BodyWriter& w, auto& b) { w.Array(b, 4); }},
        {"errs", [](BodyWriter& w, auto& b) { w.ErrorTable(b); }},
        {"pipl", [](BodyWriter& w, auto& b) { w.PropertyList(b); }},
    };
    return table;
  }

  const Token& Peek() const { return tokens_[at_]; }
  // Never steps over the End token, so Peek stays within the list even when the source breaks off
  // in the middle of a body.
  const Token& Next() {
    const Token& t = tokens_[at_];
    if (t.kind != TokenKind::End) ++at_;
    return t;
  }
  // Reports the line of the token about to be read. Where the token at fault has already been
  // taken, callers use tokens_[at_ - 1] with the lexer's Fail instead.
  [[noreturn]] void Fail(const std::string& message) const { lexer_.Fail(Peek().line, message); }
  const Token& Expect(TokenKind kind, const char* what) {
    if (Peek().kind != kind) Fail(std::string("expected ") + what);
    return Next();
  }
  // A type code passes as a number, so uint32 'ABCD' is accepted; the range check still applies
  // and refuses it in a 16-bit field.
  int64_t ExpectNumber(int64_t low, int64_t high) {
    if (Peek().kind != TokenKind::Number && Peek().kind != TokenKind::Code) Fail("expected a number");
    int64_t v = Next().number;
    if (v < low || v > high) lexer_.Fail(tokens_[at_ - 1].line, "number out of range");
    return v;
  }

  // Writes the low size bytes of value in the current byte order; negative values come out in
  // two's complement. 258 in two bytes is 02 01 when little-endian and 01 02 when big-endian.
  void Put(std::vector<uint8_t>& b, int64_t value, int size) {
    uint64_t v = uint64_t(value);
    for (int i = 0; i < size; ++i) {
      int shift = bigEndian_ ? 8 * (size - 1 - i) : 8 * i;
      b.push_back(uint8_t(v >> shift));
    }
  }

  // Reads fields up to the closing brace and consumes that brace; the opening one must already be
  // taken. A missing brace ends in an error, since the End token is not a word.
  void Fields(std::vector<uint8_t>& b) {
    while (Peek().kind != TokenKind::Close) {
      if (Peek().kind != TokenKind::Word) Fail("expected a field kind");
      std::string word = Next().text;
      auto it = FieldTable().find(word);
      if (it == FieldTable().end()) lexer_.Fail(tokens_[at_ - 1].line, "unknown field kind '" + word + "'");
      it->second(*this, b);
    }
    Next();
  }

  // Takes as many numbers as follow, so int16 1 2 3 writes six bytes. At least one is required.
  void Integers(std::vector<uint8_t>& b, int size, int64_t low, int64_t high) {
    int count = 0;
    while (Peek().kind == TokenKind::Number || Peek().kind == TokenKind::Code) {
      Put(b, ExpectNumber(low, high), size);
      ++count;
    }
    if (count == 0) Fail("expected a number");
  }

  // Codes go through Put and so follow the byte order: 'ABCD' is written as DCBA unless order big
  // is in force.
  void Codes(std::vector<uint8_t>& b) {
    int count = 0;
    while (Peek().kind == TokenKind::Code) Put(b, Next().number, 4), ++count;
    if (count == 0) Fail("expected a type code");
  }

  // Takes exactly n signed 16-bit values, making a point 4 bytes and a rect 8.
  void Fixed(std::vector<uint8_t>& b, int n) {
    for (int i = 0; i < n; ++i) Put(b, ExpectNumber(-32768, 32767), 2);
  }

  // A length byte and the characters, then zeros up to the optional width, which does not count
  // the length byte: "AB" width 5 gives 02 41 42 00 00 00.
  void PString(std::vector<uint8_t>& b) {
    std::string s = Expect(TokenKind::String, "a string").text;
    int64_t width = 0;
    if (Peek().kind == TokenKind::Word && Peek().text == "width") {
      Next();
      width = ExpectNumber(1, 255);
    }
    if (s.size() > 255 || (width && int64_t(s.size()) > width)) Fail("string longer than its field");
    b.push_back(uint8_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    for (int64_t i = int64_t(s.size()); i < width; ++i) b.push_back(0);
  }

  // Ends the string with a zero, which is why one inside it is refused. The count byte of the
  // counted form leaves the final zero out: "AB" gives 02 41 42 00.
  void CString(std::vector<uint8_t>& b, bool counted) {
    std::string s = Expect(TokenKind::String, "a string").text;
    if (s.find('\0') != std::string::npos) Fail("a zero inside a zero-terminated string");
    if (counted) {
      if (s.size() > 255) Fail("string longer than 255 characters");
      b.push_back(uint8_t(s.size()));
    }
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
  }

  // Bare bytes with neither length nor terminator, so zeros inside the string are allowed.
  void Text(std::vector<uint8_t>& b) {
    std::string s = Expect(TokenKind::String, "a string").text;
    b.insert(b.end(), s.begin(), s.end());
  }

  void Hex(std::vector<uint8_t>& b) {
    std::string s = Cp1252ToUtf8(Expect(TokenKind::String, "a string").text);
    // Holds the first digit of a pair until the second arrives; -1 means none is waiting. Blanks
    // may fall anywhere, even within a pair: "4 1 42" gives 41 42.
    int high = -1;
    for (char c : s) {
      if (std::isspace(static_cast<unsigned char>(c))) continue;
      if (!std::isxdigit(static_cast<unsigned char>(c))) lexer_.Fail(tokens_[at_ - 1].line, "bad hexadecimal digit");
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
      if (high < 0) {
        high = d;
      } else {
        b.push_back(uint8_t(high * 16 + d));
        high = -1;
      }
    }
    if (high >= 0) lexer_.Fail(tokens_[at_ - 1].line, "odd number of hexadecimal digits");
  }

  // Inserts the file's bytes unchanged. A relative name is looked up from the folder of the source
  // file, not the working directory; an absolute one replaces that folder.
  void File(std::vector<uint8_t>& b) {
    std::string name = Cp1252ToUtf8(Expect(TokenKind::String, "a file name").text);
    std::filesystem::path path = std::filesystem::path(baseFolder_) / name;
    std::ifstream in(path, std::ios::binary);
    if (!in) lexer_.Fail(tokens_[at_ - 1].line, "cannot read " + path.string());
    b.insert(b.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Writes nothing. The setting lasts until the next order in the same body, also beyond the end
  // of a group it was given in; each new body starts little-endian.
  void Order() {
    std::string word = Expect(TokenKind::Word, "little or big").text;
    if (word == "little")
      bigEndian_ = false;
    else if (word == "big")
      bigEndian_ = true;
    else
      lexer_.Fail(tokens_[at_ - 1].line, "byte order is little or big");
  }

  // Counts from the start of the vector being filled, not of the finished resource. Inside an
  // array that is the first group, after the count; in a property it is the start of the
  // property's own data.
  void Align(std::vector<uint8_t>& b) {
    int64_t n = ExpectNumber(1, 4096);
    while (b.size() % size_t(n)) b.push_back(0);
  }

  // `array16 { {fields} {fields} }`: the count of groups, then the groups.
  void Array(std::vector<uint8_t>& b, int countSize) {
    Expect(TokenKind::Open, "'{'");
    // The groups are collected apart because their count is written in front of them and is known
    // only once they have all been read. Having no groups is allowed and gives a count of 0.
    std::vector<uint8_t> body;
    int64_t count = 0;
    while (Peek().kind == TokenKind::Open) {
      Next();
      Fields(body);
      ++count;
    }
    Expect(TokenKind::Close, "'}'");
    if (count > (countSize == 2 ? 32767 : INT32_MAX)) Fail("too many groups");
    Put(b, count, countSize);
    b.insert(b.end(), body.begin(), body.end());
  }

  // An error-text table: `errs { list L  code C item  range LOW HIGH item }`,
  // written as an int16 count and int16 triples (low, high, value), a triple
  // with low 0 naming the list for those after it.
  void ErrorTable(std::vector<uint8_t>& b) {
    Expect(TokenKind::Open, "'{'");
    // A flat run of triples, hence the division by 3 for the count. For example, list 500 code -43
    // 7 range -50 -40 8 gives 3, then 0 0 500, -43 -43 7 and -50 -40 8, 20 bytes in all.
    std::vector<int64_t> values;
    while (Peek().kind == TokenKind::Word) {
      std::string word = Next().text;
      if (word == "list") {
        int64_t list = ExpectNumber(1, 65535);
        values.insert(values.end(), {0, 0, list});
      } else if (word == "code") {
        int64_t code = ExpectNumber(-32768, 32767);
        // A low value of 0 marks a list entry, so neither a code nor the start of a range may be
        // 0.
        if (code == 0) lexer_.Fail(tokens_[at_ - 1].line, "code 0 cannot have a text");
        values.insert(values.end(), {code, code, ExpectNumber(1, 32767)});
      } else if (word == "range") {
        int64_t low = ExpectNumber(-32768, 32767), high = ExpectNumber(-32768, 32767);
        if (low == 0 || low > high) lexer_.Fail(tokens_[at_ - 1].line, "bad range");
        values.insert(values.end(), {low, high, ExpectNumber(1, 32767)});
      } else {
        lexer_.Fail(tokens_[at_ - 1].line, "expected list, code or range");
      }
    }
    Expect(TokenKind::Close, "'}'");
    Put(b, int64_t(values.size() / 3), 2);
    for (int64_t v : values) Put(b, v, 2);
  }

  // A plug-in property list: `pipl { property 'KEY' [vendor 'CODE'] [id N]
  // { FIELDS } ... }`, written little-endian whatever the order: version 0,
  // the count, then each property's vendor ('8RUZ' unless given), key, id
  // (0 unless given), data length and data padded to a multiple of 4.
  void PropertyList(std::vector<uint8_t>& b) {
    Expect(TokenKind::Open, "'{'");
    std::vector<uint8_t> body;
    int64_t count = 0;
    // Needed beside Put because Put follows the order setting, while the frame of a property list
    // must not.
    auto little = [](std::vector<uint8_t>& out, int64_t value) {
      for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint64_t(value) >> (8 * i)));
    };
    while (Peek().kind == TokenKind::Word && Peek().text == "property") {
      Next();
      if (Peek().kind != TokenKind::Code) Fail("expected a property key");
      const int64_t key = Next().number;
      int64_t vendor = ('8' << 24) | ('R' << 16) | ('U' << 8) | 'Z';
      int64_t id = 0;
      // Vendor and id may come in either sequence; if one is repeated, the last value counts.
      while (Peek().kind == TokenKind::Word && (Peek().text == "vendor" || Peek().text == "id")) {
        const std::string word = Next().text;
        if (word == "vendor") {
          if (Peek().kind != TokenKind::Code) Fail("expected a vendor code");
          vendor = Next().number;
        } else {
          id = ExpectNumber(INT32_MIN, INT32_MAX);
        }
      }
      // The data is an ordinary body and may use every field kind. Its fields still follow the
      // order setting; only the words around them are fixed to little-endian.
      std::vector<uint8_t> data = Block();
      // The margin of 3 leaves room for the padding within a signed 32-bit length.
      if (data.size() > INT32_MAX - 3) Fail("property too long");
      little(body, vendor);
      little(body, key);
      little(body, id);
      // The length is stored without the padding. Each property starts at a multiple of 4 in body
      // and has 16 bytes in front of its data, so padding body pads the data: 5 bytes are stored
      // as length 5 and followed by three zeros.
      little(body, int64_t(data.size()));
      body.insert(body.end(), data.begin(), data.end());
      while (body.size() % 4) body.push_back(0);
      ++count;
    }
    Expect(TokenKind::Close, "'}'");
    little(b, 0);
    little(b, count);
    b.insert(b.end(), body.begin(), body.end());
  }

  const std::vector<Token>& tokens_;
  size_t& at_;
  const Lexer& lexer_;
  std::string baseFolder_;
  bool bigEndian_ = false;
};

// Gives an empty string when only blanks are left. The \r is included because a line from a file
// with Windows line ends can still carry one.
std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

}  // namespace

// Item numbers start at 1, so one number of the span stays unused: a list with base 60 holds 99
// items, one with 60-61 holds 199. A list not in the table gives 0.
int StringListTable::MaxItems(uint16_t list) const {
  auto first = bases.find(list), last = lastBases.find(list);
  if (first == bases.end()) return 0;
  const int spanned = last == lastBases.end() ? 1 : last->second - first->second + 1;
  return spanned * 100 - 1;
}

// Tells whether a string number falls in the hundreds of some list: bases 60-61 cover 6000 to
// 6199. Number 6000 counts too, although no item uses it.
bool StringListTable::InListBase(uint16_t id) const {
  for (const auto& [list, base] : bases) {
    auto last = lastBases.find(list);
    const int end = last == lastBases.end() ? base : last->second;
    if (id / 100 >= base && id / 100 <= end) return true;
  }
  return false;
}

// Reads one list a line: its id, its base or span of bases, and the rest of the line as the owner,
// which may hold blanks or be empty. Text after # is dropped. The first bad line ends the reading
// with an exception.
StringListTable ReadStringListTable(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw SourceError("cannot read " + path);
  StringListTable table;
  // The reverse of the table, needed only while reading: it finds a base claimed twice, also one
  // inside another list's span.
  std::map<uint16_t, uint16_t> listOfBase;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string where = path + ":" + std::to_string(number) + ": ";
    line = Trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    std::istringstream fields(line);
    long list = -1;
    std::string bases, owner;
    fields >> list >> bases;
    if (!fields) throw SourceError(where + "expected a list id and a base");
    std::getline(fields, owner);
    // A base, or a first and a last base ("60-61").
    long base = -1, last = -1;
    {
      // The count of characters used must match each piece, so trailing rubbish as in 60x is
      // refused. For 60-61 the dash is at 2, and both pieces must use 2 characters. A piece that
      // is no number makes stol throw; every such failure sets base to -1 for the range check
      // below.
      size_t used = 0, dash = bases.find('-');
      try {
        base = std::stol(bases.substr(0, dash), &used);
        if (used != (dash == std::string::npos ? bases.size() : dash)) base = -1;
        last = base;
        if (base >= 0 && dash != std::string::npos) {
          last = std::stol(bases.substr(dash + 1), &used);
          if (used != bases.size() - dash - 1) base = -1;
        }
      } catch (const std::exception&) {
        base = -1;
      }
    }
    if (list < 1 || list > 65535) throw SourceError(where + "list id out of range");
    // The highest item of the last base must still fit a 16-bit string number.
    if (base < 1 || last < base || last * 100 + kMaxStringListItems > 65535)
      throw SourceError(where + "base out of range (1 to 654; base 0 holds the plain strings)");
    if (table.bases.count(uint16_t(list)))
      throw SourceError(where + "list " + std::to_string(list) + " is already in the table");
    for (long b = base; b <= last; ++b) {
      auto clash = listOfBase.find(uint16_t(b));
      if (clash != listOfBase.end())
        throw SourceError(where + "base " + std::to_string(b) + " is already taken by list " +
                          std::to_string(clash->second));
      listOfBase[uint16_t(b)] = uint16_t(list);
    }
    table.bases[uint16_t(list)] = uint16_t(base);
    // Stored only for a real span; MaxItems and InListBase take a missing entry to mean a single
    // base.
    if (last != base) table.lastBases[uint16_t(list)] = uint16_t(last);
    table.owners[uint16_t(list)] = Trimmed(owner);
  }
  return table;
}

// The one way into the output for all statements, so that a repeated type and name is reported
// with its place. The caller passes where as a finished prefix, including the colon and blank.
void ResourceCompiler::AddUnique(const ResourceName& type, const ResourceName& name,
                                 std::vector<uint8_t> data, const std::string& where) {
  if (!out_.Add(type, name, std::move(data)))
    throw SourceError(where + "resource " + type.Describe() + " " + name.Describe() +
                      " is defined twice");
}

// Opened in binary so the text arrives unchanged. The path serves both for messages and as the
// starting folder for file fields.
void ResourceCompiler::CompileFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError("cannot read " + path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Compile(text, path);
}

// The whole text becomes tokens before the first statement runs, so a malformed token anywhere
// stops the compilation before anything is added. An error in a later statement leaves the
// resources of earlier ones in the output.
void ResourceCompiler::Compile(const std::string& text, const std::string& fileName) {
  Lexer lexer(text, fileName);
  std::vector<Token> tokens = lexer.Run();
  std::string baseFolder = std::filesystem::path(fileName).parent_path().string();
  size_t at = 0;
  auto fail = [&](const std::string& message) { lexer.Fail(tokens[at].line, message); };
  auto where = [&](int line) { return fileName + ":" + std::to_string(line) + ": "; };
  // Stricter than the field parser's ExpectNumber: a type code is not accepted as a number here.
  auto number = [&](int64_t low, int64_t high) {
    if (tokens[at].kind != TokenKind::Number) fail("expected a number");
    int64_t v = tokens[at++].number;
    if (v < low || v > high) lexer.Fail(tokens[at - 1].line, "number out of range");
    return v;
  };
  auto string = [&]() {
    if (tokens[at].kind != TokenKind::String) fail("expected a string");
    return tokens[at++].text;
  };

  while (tokens[at].kind != TokenKind::End) {
    if (tokens[at].kind != TokenKind::Word) fail("expected resource, winresource, string or stringlist");
    int line = tokens[at].line;
    std::string word = tokens[at++].text;
    if (word == "resource") {
      // resource 'TYPE' id [purgeable] [named "name"] { fields }
      if (tokens[at].kind != TokenKind::Code) fail("expected a type code");
      uint32_t code = uint32_t(tokens[at++].number);
      // Negative numbers are allowed and stored as their 16-bit pattern: -1 becomes 65535 and
      // -32768 becomes 32768. No two numbers of this range meet in the same stored id.
      int64_t id = number(-32768, 32767);
      uint8_t flags = 0;
      std::string name;
      // The options may come in either sequence; the loop ends at the first token that is not a
      // word, normally the opening brace.
      while (tokens[at].kind == TokenKind::Word) {
        if (tokens[at].text == "purgeable") {
          flags |= 0x01;
          ++at;
        } else if (tokens[at].text == "named") {
          ++at;
          name = string();
          // The name is stored with a zero behind it, so it cannot contain one.
          if (name.empty() || name.find('\0') != std::string::npos) fail("bad resource name");
          flags |= 0x02;
        } else {
          fail("expected purgeable, named or '{'");
        }
      }
      std::string typeName = ResourceTypeNameOfCode(code);
      if (typeName.empty()) lexer.Fail(line, "a type code may not start with a blank");
      // Stored ids are the 16-bit number as Windows sees it: 1 to 65535.
      if (id == 0) lexer.Fail(line, "resource number 0 cannot be stored");
      BodyWriter body(tokens, at, lexer, baseFolder);
      // The stored form is the flags, a zero byte, the name with its zero if flag 0x02 is set, and
      // then the fields. The fields are built in a vector of their own, so align does not count
      // this header.
      std::vector<uint8_t> data{flags, 0};
      if (flags & 0x02) {
        data.insert(data.end(), name.begin(), name.end());
        data.push_back(0);
      }
      std::vector<uint8_t> fields = body.Block();
      data.insert(data.end(), fields.begin(), fields.end());
      AddUnique(ResourceName::Named(typeName), ResourceName::Id(uint16_t(id)), std::move(data),
                where(line));
    } else if (word == "winresource") {
      // winresource TYPE id { fields }: TYPE a number (2 bitmap, 4 menu, 5 dialog ...) or a name.
      ResourceName type;
      if (tokens[at].kind == TokenKind::Number)
        type = ResourceName::Id(uint16_t(number(1, 65535)));
      else if (tokens[at].kind == TokenKind::String || tokens[at].kind == TokenKind::Word)
        type = ResourceName::Named(tokens[at++].text);
      else
        fail("expected a resource type");
      // Type 6 is the string table. Strings must come through the other statements, which check
      // their length and record their numbers.
      if (type.IsId() && type.id == 6) lexer.Fail(line, "strings are written with 'string'");
      // The resource is named by a number or by a text.
      ResourceName name;
      if (tokens[at].kind == TokenKind::String) {
        name = ResourceName::Named(string());
        if (name.text.empty() || name.text.size() > 255 || name.text.find('\0') != std::string::npos)
          lexer.Fail(line, "bad resource name");
      } else {
        name = ResourceName::Id(uint16_t(number(1, 65535)));
      }
      // Unlike resource, nothing is put in front: the fields are the entire data.
      BodyWriter body(tokens, at, lexer, baseFolder);
      AddUnique(type, name, body.Block(), where(line));
    } else if (word == "string") {
      // string id "text": a plain string of the string table (id 0 too, as
      // the string table allows).
      int64_t id = number(0, 65535);
      std::string text = string();
      if (text.size() > 254) lexer.Fail(line, "strings hold at most 254 characters");
      // Ids from 100 are plain strings only where no string list has their base.
      if (lists_ && id >= 100 && lists_->InListBase(uint16_t(id)))
        lexer.Fail(line, "string " + std::to_string(id) + " lies in the base of a string list");
      // Shared with the items of string lists. emplace keeps an existing entry, so the message can
      // name the first definition.
      auto [it, fresh] = stringOwners_.emplace(uint16_t(id), where(line));
      if (!fresh) lexer.Fail(line, "string " + std::to_string(id) + " already defined at " + it->second);
      // Each string is added by itself under its own number, as bare characters without length or
      // terminator.
      AddUnique(ResourceName::Id(6), ResourceName::Id(uint16_t(id)),
                std::vector<uint8_t>(text.begin(), text.end()), where(line));
    } else if (word == "stringlist") {
      // stringlist id { "item 1" "item 2" ... }
      if (!lists_) lexer.Fail(line, "string lists belong to the first resource library");
      int64_t list = number(1, 65535);
      auto base = lists_->bases.find(uint16_t(list));
      if (base == lists_->bases.end())
        lexer.Fail(line, "list " + std::to_string(list) + " is not in the table of string lists");
      if (tokens[at].kind != TokenKind::Open) fail("expected '{'");
      ++at;
      int item = 0;
      while (tokens[at].kind == TokenKind::String) {
        int itemLine = tokens[at].line;
        std::string text = string();
        // Checked before the number is formed, which keeps it inside the list's own bases. An
        // empty string still takes up an item number.
        if (++item > lists_->MaxItems(uint16_t(list)))
          lexer.Fail(itemLine, "list " + std::to_string(list) + " holds at most " +
                                   std::to_string(lists_->MaxItems(uint16_t(list))) +
                                   " items (give it the next base as well)");
        if (text.size() > 254) lexer.Fail(itemLine, "strings hold at most 254 characters");
        // Items count on through a span: with base 60, item 1 is string 6001 and item 100 is 6100,
        // the first number of base 61. A second statement for the same list starts at item 1 again
        // and so meets the numbers already taken.
        uint16_t id = uint16_t(base->second * 100 + item);
        auto [it, fresh] = stringOwners_.emplace(id, where(itemLine));
        if (!fresh) lexer.Fail(itemLine, "string " + std::to_string(id) + " already defined at " + it->second);
        AddUnique(ResourceName::Id(6), ResourceName::Id(id),
                  std::vector<uint8_t>(text.begin(), text.end()), where(itemLine));
      }
      if (tokens[at].kind != TokenKind::Close) fail("expected a string or '}'");
      ++at;
    } else {
      lexer.Fail(line, "unknown statement '" + word + "'");
    }
  }
}

// Stores a count and then pairs of list id and first base, always little-endian; the ends of spans
// are not included. List 500 with base 60 alone gives 00 00 01 00 F4 01 3C 00. Without a table
// nothing is added, and a second call fails in AddUnique.
void ResourceCompiler::AddStringListBaseTable() {
  if (!lists_) return;
  std::vector<uint8_t> data{0, 0};  // header: not purgeable, no name
  auto put16 = [&](uint16_t v) {
    data.push_back(uint8_t(v));
    data.push_back(uint8_t(v >> 8));
  };
  put16(uint16_t(lists_->bases.size()));
  for (const auto& [list, base] : lists_->bases) {
    put16(list);
    put16(base);
  }
  AddUnique(ResourceName::Named("STR#"), ResourceName::Id(501), std::move(data), "string lists: ");
}
