// The encoder's built-in quantisation and Huffman tables and how the quality
// scale chooses and scales them.
#include <algorithm>
#include <bit>
#include <cmath>

#include "jpeg/CodecEngine.h"
#include "jpeg/JPEGEncoderState.h"
#include "jpeg/JPEGZigzag.h"

namespace {

// Quantisation tables, zigzag order.
constexpr uint8_t kLumaBase[64] = {
    16, 11, 11, 11, 12, 11, 16, 12, 12, 16, 23, 15, 13, 15, 23, 27,
    20, 16, 16, 20, 27, 31, 25, 25, 27, 25, 25, 31, 40, 31, 35, 34,
    34, 35, 31, 40, 40, 47, 49, 52, 49, 47, 40, 63, 63, 68, 68, 63,
    63, 92, 90, 90, 90, 92, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103};
constexpr uint8_t kChromaBaseFull[16] = {17, 18, 18, 32, 29, 32, 60, 40,
                                         40, 60, 88, 70, 58, 70, 88, 103};
constexpr uint8_t kChromaBaseSubsampled[64] = {
    17, 15, 15, 17, 19, 17, 21, 18, 18, 21, 27, 22, 26, 22, 27, 34,
    27, 29, 29, 27, 34, 50, 34, 34, 37, 34, 34, 50, 64, 46, 40, 40,
    40, 40, 46, 64, 57, 61, 52, 52, 52, 61, 57, 70, 70, 64, 64, 70,
    70, 88, 88, 84, 88, 88, 103, 103, 103, 103, 103, 103, 103, 103, 103, 103};
constexpr uint8_t kLumaCap[40] = {255, 120, 120, 112, 110, 112, 95, 68, 68, 95, 66, 47, 47, 47,
                                  66,  39,  28,  28,  28,  28,  39, 34, 23, 23, 23, 23, 23, 34,
                                  17,  12,  12,  12,  12,  12,  12, 17, 12, 12, 12, 12};
constexpr uint8_t kChromaCap[40] = {255, 59, 59, 52, 38, 52, 34, 24, 24, 34, 20, 14, 14, 14,
                                    20,  20, 14, 14, 14, 14, 20, 17, 12, 12, 12, 12, 12, 17,
                                    17,  12, 12, 12, 12, 12, 12, 17, 12, 12, 12, 12};

int LumaBase(int j) { return kLumaBase[j]; }
int ChromaBase(int j, bool subsampled) {
  if (subsampled) return kChromaBaseSubsampled[j];
  return j < 16 ? kChromaBaseFull[j] : 103;
}
int Cap(const uint8_t* table, int j) { return j < 40 ? table[j] : 12; }

// Huffman tables: counts of code lengths 1..16.
constexpr uint8_t kDCCounts[8][16] = {
    {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 7, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 2, 2, 3, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 6, 2, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 6, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
// Row t pairs with row t of kDCCounts, whose counts add up to these 12 symbols. Even rows serve an
// encoder's first table, odd rows its second.
constexpr uint8_t kDCSymbols[8][12] = {
    {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    {3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    {4, 5, 3, 2, 6, 1, 0, 7, 8, 9, 10, 11}, {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    {7, 8, 6, 5, 4, 9, 3, 10, 2, 1, 0, 11}, {6, 5, 4, 3, 7, 2, 8, 1, 9, 0, 10, 11}};
// Each row must add up to the number of symbols TableHolds accepts for it, since MakeACTable draws
// one symbol for each count: 98, 91, 114 and 111 for rows 0 to 3, then 162.
constexpr uint8_t kACCounts[10][16] = {
    {0, 2, 2, 1, 3, 2, 3, 4, 7, 6, 3, 3, 6, 2, 1, 53},
    {0, 2, 2, 0, 5, 1, 6, 6, 1, 3, 1, 3, 5, 3, 6, 47},
    {0, 1, 4, 1, 3, 2, 4, 2, 5, 7, 6, 8, 5, 3, 12, 51},
    {0, 2, 2, 1, 2, 4, 4, 3, 4, 5, 6, 7, 7, 6, 5, 53},
    {0, 2, 1, 3, 3, 2, 4, 2, 6, 7, 3, 4, 2, 6, 2, 115},
    {0, 2, 2, 1, 2, 3, 5, 5, 4, 5, 6, 4, 8, 3, 3, 109},
    {0, 2, 1, 2, 5, 2, 3, 4, 6, 6, 5, 5, 1, 3, 6, 111},
    {0, 1, 3, 2, 3, 4, 7, 6, 3, 4, 3, 6, 7, 7, 1, 105},
    {0, 2, 1, 3, 4, 1, 3, 3, 2, 3, 3, 3, 2, 6, 9, 117},
    {0, 2, 1, 3, 2, 4, 4, 3, 5, 4, 4, 4, 6, 6, 5, 109}};
constexpr uint8_t kACLead[10][16] = {
    {}, {},
    {0x01, 0x00, 0x02, 0x11, 0x03, 0x04, 0x21, 0x12, 0x31, 0x05, 0x41, 0x51, 0x61, 0x13, 0x22, 0x71},
    {0x01, 0x00, 0x02, 0x11, 0x03, 0x21, 0x31, 0x12, 0x04, 0x41, 0x51, 0x61, 0x71, 0x22, 0x13, 0x05},
    {0x01, 0x02, 0x03, 0x11, 0x04, 0x00, 0x05, 0x21, 0x12, 0x31, 0x41, 0x51, 0x06, 0x13, 0x61, 0x22},
    {0x01, 0x00, 0x02, 0x11, 0x03, 0x04, 0x21, 0x12, 0x31, 0x41, 0x05, 0x51, 0x13, 0x61, 0x22, 0x06},
    {}, {}, {}, {}};

// Symbols a table holds: size at most maxSize, less the largest size for the
// runs from dropFromRun on.
bool TableHolds(int table, int symbol) {
  // End of block and the run of sixteen zeros have size 0 yet belong in every table, so they pass
  // before the size test.
  if (symbol == 0x00 || symbol == 0xF0) return true;
  int run = symbol >> 4, size = symbol & 15;
  if (size == 0 || size > 10) return false;
  switch (table) {
    case 0: return size <= 6;
    case 1: return size <= 5 || (size == 6 && run < 9);
    case 2: return size <= 7;
    case 3: return size <= 6 || (size == 7 && run < 13);
    default: return true;
  }
}

// Order of likelihood used to give the shorter codes to the commoner symbols.
double SymbolRank(int symbol) {
  if (symbol == 0x00) return 1.5;
  if (symbol == 0xF0) return 9.0;
  // The 0.001 term settles ties in favour of the shorter run: 0x04 ranks 4.0 and 0x41 ranks 4.004.
  return (symbol & 15) + 0.75 * (symbol >> 4) + 0.001 * (symbol >> 4);
}

// The symbol list of AC table t in code order. Tables 0 to 3 lack some
// symbols that a strongly detailed block can need; they are completed with
// 16-bit codes, the room taken from the rarest codes, so that every
// coefficient can be coded.
void MakeACTable(int t, HuffmanEncodeTable& out) {
  std::vector<int> order;
  if (t >= 2 && t <= 5) order.assign(kACLead[t], kACLead[t] + 16);
  std::vector<int> rest;
  for (int s = 0; s < 256; ++s)
    if (TableHolds(t, s) && std::find(order.begin(), order.end(), s) == order.end()) rest.push_back(s);
  std::stable_sort(rest.begin(), rest.end(),
                   [](int a, int b) { return SymbolRank(a) < SymbolRank(b); });
  order.insert(order.end(), rest.begin(), rest.end());

  std::array<int, 17> counts{};
  for (int l = 1; l <= 16; ++l) counts[size_t(l)] = kACCounts[t][l - 1];
  // (length, symbol) in code order.
  std::vector<std::pair<int, int>> coded;
  size_t k = 0;
  for (int l = 1; l <= 16; ++l)
    for (int i = 0; i < counts[size_t(l)]; ++i) coded.push_back({l, order[k++]});

  std::vector<int> missing;
  for (int s = 0; s < 256; ++s)
    if (TableHolds(9, s) && !TableHolds(t, s)) missing.push_back(s);
  if (!missing.empty()) {
    // Counts in units of one 16-bit code: a code of length l takes up 2^(16 - l) of the 65536.
    auto room16 = [&] {
      long used = 0;
      for (auto& c : coded) used += 1L << (16 - c.first);
      return (1L << 16) - 1 - used;  // the code of all ones stays unused
    };
    // Table 0 starts with no room and lacks 64 symbols. Lengthening a 15-bit code frees 1 place, a
    // 14-bit one 3, a 13-bit one 7 and a 12-bit one 15, so ten codes go to 16 bits: 1 + 2 x 3 + 6
    // x 7 + 15 = 64.
    while (room16() < long(missing.size())) {
      // Lengthen the rarest code shorter than 16 bits.
      auto it = std::find_if(coded.rbegin(), coded.rend(), [](auto& c) { return c.first < 16; });
      it->first = 16;
      std::stable_sort(coded.begin(), coded.end(),
                       [](auto& a, auto& b) { return a.first < b.first; });
    }
    for (int s : missing) coded.push_back({16, s});
  }
  out.counts.fill(0);
  out.symbols.clear();
  // BuildHuffmanEncodeTable hands out codes by walking the symbols length by length, so they must
  // stay grouped by rising length.
  for (auto& c : coded) {
    ++out.counts[size_t(c.first)];
    out.symbols.push_back(uint8_t(c.second));
  }
}

void MakeDCTable(int t, HuffmanEncodeTable& out) {
  out.counts.fill(0);
  for (int l = 1; l <= 16; ++l) out.counts[size_t(l)] = kDCCounts[t][l - 1];
  out.symbols.assign(kDCSymbols[t], kDCSymbols[t] + 12);
}

}  // namespace

// Scales the base tables by e.quality, where 65536 leaves them as they are and larger values
// quantise more coarsely. Must run before FoldDCTScale, which reads both arrays filled here.
void SetUpQuantTables(JPEGEncoderState& e) {
  const bool subsampled = e.hMax + e.vMax >= 3;
  const int64_t q = e.quality;
  for (int n = 0; n < e.quantCount; ++n) {
    for (int j = 0; j < 64; ++j) {
      int64_t t = n == 0 ? LumaBase(j) : ChromaBase(j, subsampled);
      int64_t g;
      // Above scale 1 the DC step grows at half the rate of the others. At q = 131072 a base of 16
      // becomes 16 + 8 = 24, where an AC entry would become 32.
      if (j == 0 && q > 65536) g = t + ((q - 65536) * t + 65536) / 131072;
      else g = (t * q + 32768) >> 16;
      if (g < 1) g = 1;
      else if (g > e.quantMax) g = e.quantMax;
      int cap = Cap(n == 0 ? kLumaCap : kChromaCap, j);
      // The threshold keeps the value from before the cap. For luminance index 22 at q = 65536 the
      // threshold is 25 while the table entry is held to 23.
      e.threshold[size_t(n)][size_t(j)] = int32_t(g);
      e.quantWritten[size_t(n)][size_t(j)] = uint8_t(std::min<int64_t>(g, cap));
    }
  }
}

// Run once after each SetUpQuantTables: quantiser is computed afresh from quantWritten, but
// threshold is multiplied in place, so a second call alone would scale it twice.
void FoldDCTScale(JPEGEncoderState& e) {
  static const std::array<int32_t, 64> scale = [] {
    std::array<int32_t, 64> s{};
    auto a = [](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * M_PI / 16.0); };
    for (int u = 0; u < 8; ++u)
      for (int v = 0; v < 8; ++v) s[size_t(u * 8 + v)] = int32_t(std::lround(262144.0 * a(u) * a(v)));
    // The formula gives about 111467.57 here, which would round to 111468. This entry is set one
    // lower, so the table is not symmetric: row 5, column 6 keeps 111468.
    s[6 * 8 + 5] = 111467;
    return s;
  }();
  for (int n = 0; n < e.quantCount; ++n)
    for (int j = 0; j < 64; ++j) {
      int32_t f = scale[kZigzagToNatural[j]];
      e.quantiser[size_t(n)][size_t(j)] = int32_t(e.quantWritten[size_t(n)][size_t(j)]) * f;
      e.threshold[size_t(n)][size_t(j)] *= f;
      e.thresholdNatural[size_t(n)][kZigzagToNatural[j]] = uint32_t(e.threshold[size_t(n)][size_t(j)]);
      SetQuantiser(e.natural[size_t(n)], kZigzagToNatural[j], uint32_t(e.quantiser[size_t(n)][size_t(j)]));
    }
  for (int n = 0; n < e.quantCount; ++n)
    SetForwardBlockTables(e.forward[size_t(n)], e.thresholdNatural[size_t(n)].data(), e.natural[size_t(n)]);
}

void SetUpHuffmanTables(JPEGEncoderState& e) {
  const int32_t q = e.quality;
  // The finer the quantisation, the higher the set; 49152 is a scale of 0.75. Sets are even
  // because each is a pair, with n = 1 taking the next row.
  int set = q < 8192 ? 6 : q < 49152 ? 4 : q < 95232 ? 2 : 0;
  // The DC tables end at row 7, so the finest scales move just the AC pair on to rows 8 and 9.
  int acSet = q < 2048 ? 8 : set;
  for (int n = 0; n < e.huffCount; ++n) {
    MakeDCTable(set + n, e.dc[size_t(n)]);
    MakeACTable(acSet + n, e.ac[size_t(n)]);
    BuildHuffmanEncodeTable(e.dc[size_t(n)], false);
    BuildHuffmanEncodeTable(e.ac[size_t(n)], true);
  }
}

void BuildHuffmanEncodeTable(HuffmanEncodeTable& t, bool ac) {
  long room = 2, total = 0;
  for (int l = 1; l <= 16; ++l) {
    // Before this line room is the number of codes free at length l; each one left over gives two
    // at the next length. Reaching 0 also fails, which keeps the code of all ones unused: two
    // codes of length 1 give (2 - 2) x 2 = 0.
    room = (room - t.counts[size_t(l)]) * 2;
    total += t.counts[size_t(l)];
    if (room <= 0) CodecFail("Over-committed Huffman spec.");
  }
  const long most = ac ? 162 : 12;
  // The second test keeps the reads of symbols[k] below within the vector.
  if (total > most || total > long(t.symbols.size())) CodecFail("Code table over %ld entries", most);
  t.codeAndLength.fill(0);
  t.withExtraRoom.fill(0);
  uint32_t code = 0;
  size_t k = 0;
  for (int l = 1; l <= 16; ++l) {
    for (int i = 0; i < t.counts[size_t(l)]; ++i, ++k) {
      int s = t.symbols[k];
      if (ac) {
        if ((s & 15) > 10 || ((s & 15) == 0 && s != 0x00 && s != 0xF0))
          CodecFail("Unusable AC codeword %ld in HuffTables", long(s));
      } else if (s > 11) {
        CodecFail("Unusable DC codeword mag. cat. >= %ld in HuffTables", 12L);
      }
      // In DC table 0 the 2-bit codes are 00, 01 and 10, so symbol 3 gets the 3-bit code 110 and
      // is stored as 6 << 8 | 3 = 1539.
      t.codeAndLength[size_t(s)] = code << 8 | uint32_t(l);
      const int size = s & 15;
      // A 16-bit code with 11 extra bits and the 8-bit length needs 35 bits, hence the 64-bit
      // entry. Symbol 3 of DC table 0 becomes 48 << 8 | 6.
      t.withExtraRoom[size_t(s)] = uint64_t(code) << size << 8 | uint64_t(l + size);
      ++code;
    }
    code <<= 1;
  }
}
