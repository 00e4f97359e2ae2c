#pragma once
// Assembles small JPEG streams by hand: markers, simple Huffman tables (DC
// categories as 4-bit codes, every AC symbol as an 8-bit code) and the
// entropy-coded bits of chosen coefficients.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

class JPEGAssembler {
 public:
  std::vector<uint8_t> out;

  void Byte(int b) { out.push_back(uint8_t(b)); }
  void Word(int w) { Byte(w >> 8), Byte(w & 0xFF); }
  void Marker(int m) { Byte(0xFF), Byte(m); }
  void Segment(int marker, const std::vector<uint8_t>& body) {
    Marker(marker);
    Word(int(body.size()) + 2);
    out.insert(out.end(), body.begin(), body.end());
  }
  void SOI() { Marker(0xD8); }
  void EOI() { Marker(0xD9); }
  // Table `table` with every value `value`, 8-bit.
  void DQT(int table, int value) {
    std::vector<uint8_t> b{uint8_t(table)};
    b.insert(b.end(), 64, uint8_t(value));
    Segment(0xDB, b);
  }
  struct Comp {
    int id, hv, q;
  };
  void SOF(int rows, int columns, std::initializer_list<Comp> comps, int marker = 0xC0) {
    std::vector<uint8_t> b(6 + 3 * comps.size());
    b[0] = 8, b[1] = uint8_t(rows >> 8), b[2] = uint8_t(rows);
    b[3] = uint8_t(columns >> 8), b[4] = uint8_t(columns), b[5] = uint8_t(comps.size());
    size_t at = 6;
    for (auto& c : comps) b[at++] = uint8_t(c.id), b[at++] = uint8_t(c.hv), b[at++] = uint8_t(c.q);
    Segment(marker, b);
  }
  static std::vector<int> AcSymbols() {
    std::vector<int> s{0x00, 0xF0};
    for (int r = 0; r < 16; ++r)
      for (int z = 1; z <= 10; ++z) s.push_back(r << 4 | z);
    return s;
  }
  // DC table n and AC table n in the simple form.
  void DHT(int n = 0) {
    std::vector<uint8_t> b{uint8_t(n)};
    for (int l = 1; l <= 16; ++l) b.push_back(l == 4 ? 12 : 0);
    for (int s = 0; s < 12; ++s) b.push_back(uint8_t(s));
    b.push_back(uint8_t(16 + n));
    auto ac = AcSymbols();
    for (int l = 1; l <= 16; ++l) b.push_back(l == 8 ? uint8_t(ac.size()) : 0);
    for (int s : ac) b.push_back(uint8_t(s));
    Segment(0xC4, b);
  }
  struct ScanComp {
    int id, tables;
  };
  void SOS(std::initializer_list<ScanComp> comps) {
    std::vector<uint8_t> b(1 + 2 * comps.size() + 3);
    b[0] = uint8_t(comps.size());
    size_t at = 1;
    for (auto& c : comps) b[at++] = uint8_t(c.id), b[at++] = uint8_t(c.tables);
    b[at++] = 0, b[at++] = 63, b[at++] = 0;
    Segment(0xDA, b);
  }
  void DRI(int interval) { Segment(0xDD, {uint8_t(interval >> 8), uint8_t(interval)}); }
  void App14(int transform) {
    Segment(0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, uint8_t(transform)});
  }
  // A grey frame of one 8 x 8 (or w x h) image with tables 0 and quantiser q.
  void GreyHeader(int rows = 8, int columns = 8, int q = 1) {
    SOI();
    DQT(0, q);
    SOF(rows, columns, {{1, 0x11, 0}});
    DHT(0);
    SOS({{1, 0x00}});
  }

  // Entropy-coded data.
  void Bits(uint32_t code, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc_ = (acc_ << 1) | ((code >> i) & 1);
      if (++count_ == 8) {
        Byte(acc_);
        if (acc_ == 0xFF) Byte(0);
        acc_ = count_ = 0;
      }
    }
  }
  static int Size(int v) {
    int m = v < 0 ? -v : v, s = 0;
    while (m) ++s, m >>= 1;
    return s;
  }
  void Value(int v, int s) { Bits(uint32_t(v < 0 ? v + (1 << s) - 1 : v), s); }
  void DC(int diff) {
    int s = Size(diff);
    Bits(uint32_t(s), 4);
    Value(diff, s);
  }
  void AC(int run, int v) {
    int s = Size(v);
    Bits(uint32_t(Index(run << 4 | s)), 8);
    Value(v, s);
  }
  void EOB() { Bits(0, 8); }
  void ZRL() { Bits(1, 8); }
  void Align() {
    while (count_ != 0) Bits(1, 1);
  }
  void RST(int n) {
    Align();
    Marker(0xD0 + n);
  }

 private:
  static int Index(int symbol) {
    auto s = AcSymbols();
    for (size_t i = 0; i < s.size(); ++i)
      if (s[i] == symbol) return int(i);
    return 0;
  }
  int acc_ = 0, count_ = 0;
};

// An 8 x 8 baseline frame of two components, both flat grey.
inline std::vector<uint8_t> TwoComponentJPEG() {
  JPEGAssembler a;
  a.SOI();
  a.DQT(0, 1);
  a.SOF(8, 8, {{1, 0x11, 0}, {2, 0x11, 0}});
  a.DHT(0);
  a.SOS({{1, 0}, {2, 0}});
  for (int i = 0; i < 2; ++i) a.DC(0), a.EOB();
  a.Align();
  a.EOI();
  return a.out;
}
