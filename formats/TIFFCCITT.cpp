// CCITT modified-Huffman rows (TIFF compression 2): runs of white and black
// from the one-dimensional codes of ITU-T T.4, each row starting on a byte
// and with white, no EOL codes. The codes are walked bit by bit through one
// binary tree per colour.
#include <array>
#include <cstring>

#include "formats/TIFFCodecDefaults.h"
#include "pixels/CoreSuite.h"

namespace {

// A run length and its code as text of '0' and '1', in the order in which the bits are read.
struct Code {
  int16_t run;
  const char* bits;
};

// Terminating codes 0-63 and make-up codes 64-1728.
constexpr Code kWhiteCodes[] = {
    {0, "00110101"},     {1, "000111"},       {2, "0111"},         {3, "1000"},         {4, "1011"},
    {5, "1100"},         {6, "1110"},         {7, "1111"},         {8, "10011"},        {9, "10100"},
    {10, "00111"},       {11, "01000"},       {12, "001000"},      {13, "000011"},      {14, "110100"},
    {15, "110101"},      {16, "101010"},      {17, "101011"},      {18, "0100111"},     {19, "0001100"},
    {20, "0001000"},     {21, "0010111"},     {22, "0000011"},     {23, "0000100"},     {24, "0101000"},
    {25, "0101011"},     {26, "0010011"},     {27, "0100100"},     {28, "0011000"},     {29, "00000010"},
    {30, "00000011"},    {31, "00011010"},    {32, "00011011"},    {33, "00010010"},    {34, "00010011"},
    {35, "00010100"},    {36, "00010101"},    {37, "00010110"},    {38, "00010111"},    {39, "00101000"},
    {40, "00101001"},    {41, "00101010"},    {42, "00101011"},    {43, "00101100"},    {44, "00101101"},
    {45, "00000100"},    {46, "00000101"},    {47, "00001010"},    {48, "00001011"},    {49, "01010010"},
    {50, "01010011"},    {51, "01010100"},    {52, "01010101"},    {53, "00100100"},    {54, "00100101"},
    {55, "01011000"},    {56, "01011001"},    {57, "01011010"},    {58, "01011011"},    {59, "01001010"},
    {60, "01001011"},    {61, "00110010"},    {62, "00110011"},    {63, "00110100"},    {64, "11011"},
    {128, "10010"},      {192, "010111"},     {256, "0110111"},    {320, "00110110"},   {384, "00110111"},
    {448, "01100100"},   {512, "01100101"},   {576, "01101000"},   {640, "01100111"},   {704, "011001100"},
    {768, "011001101"},  {832, "011010010"},  {896, "011010011"},  {960, "011010100"},  {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"}, {1344, "011011010"},
    {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"}, {1600, "010011010"}, {1664, "011000"},
    {1728, "010011011"},
};

// Black needs a tree of its own because the two colours' codes clash: "10" is a complete black run
// of 3 but also the beginning of the white code "10010" for 128.
constexpr Code kBlackCodes[] = {
    {0, "0000110111"},       {1, "010"},              {2, "11"},               {3, "10"},
    {4, "011"},              {5, "0011"},             {6, "0010"},             {7, "00011"},
    {8, "000101"},           {9, "000100"},           {10, "0000100"},         {11, "0000101"},
    {12, "0000111"},         {13, "00000100"},        {14, "00000111"},        {15, "000011000"},
    {16, "0000010111"},      {17, "0000011000"},      {18, "0000001000"},      {19, "00001100111"},
    {20, "00001101000"},     {21, "00001101100"},     {22, "00000110111"},     {23, "00000101000"},
    {24, "00000010111"},     {25, "00000011000"},     {26, "000011001010"},    {27, "000011001011"},
    {28, "000011001100"},    {29, "000011001101"},    {30, "000001101000"},    {31, "000001101001"},
    {32, "000001101010"},    {33, "000001101011"},    {34, "000011010010"},    {35, "000011010011"},
    {36, "000011010100"},    {37, "000011010101"},    {38, "000011010110"},    {39, "000011010111"},
    {40, "000001101100"},    {41, "000001101101"},    {42, "000011011010"},    {43, "000011011011"},
    {44, "000001010100"},    {45, "000001010101"},    {46, "000001010110"},    {47, "000001010111"},
    {48, "000001100100"},    {49, "000001100101"},    {50, "000001010010"},    {51, "000001010011"},
    {52, "000000100100"},    {53, "000000110111"},    {54, "000000111000"},    {55, "000000100111"},
    {56, "000000101000"},    {57, "000001011000"},    {58, "000001011001"},    {59, "000000101011"},
    {60, "000000101100"},    {61, "000001011010"},    {62, "000001100110"},    {63, "000001100111"},
    {64, "0000001111"},      {128, "000011001000"},   {192, "000011001001"},   {256, "000001011011"},
    {320, "000000110011"},   {384, "000000110100"},   {448, "000000110101"},   {512, "0000001101100"},
    {576, "0000001101101"},  {640, "0000001001010"},  {704, "0000001001011"},  {768, "0000001001100"},
    {832, "0000001001101"},  {896, "0000001110010"},  {960, "0000001110011"},  {1024, "0000001110100"},
    {1088, "0000001110101"}, {1152, "0000001110110"}, {1216, "0000001110111"}, {1280, "0000001010010"},
    {1344, "0000001010011"}, {1408, "0000001010100"}, {1472, "0000001010101"}, {1536, "0000001011010"},
    {1600, "0000001011011"}, {1664, "0000001100100"}, {1728, "0000001100101"},
};

// Extended make-up codes 1792-2560, shared by both colours.
constexpr Code kSharedCodes[] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},  {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

// Exactly what each tree uses. A colour has 91 codes of its own and 13 shared ones, so 104 leaves;
// these need 103 nodes with two children, and one more node, "0000000", has a single child because
// no code begins with eight zeros. Add does not check the limit, so further codes need a larger
// number.
constexpr int kTreeNodes = 208;

struct Node {
  int16_t value = -1;  // the run at a leaf, -1 inside
  int16_t child[2] = {-1, -1};
};

// Nodes refer to each other by index, with node 0 as the root; used is the next free one.
struct Tree {
  std::array<Node, kTreeNodes> nodes;
  int16_t used = 1;

  // Follows the code's bits from the root and adds the nodes that are not there yet. In the black
  // tree, runs 0 and 1 have taken nodes 1 to 12, so "11" adds 13 and 14, and node 14 gets the
  // value 2. No code may be the beginning of another, or DecodeRun would stop at the shorter one.
  void Add(const Code& code) {
    int16_t at = 0;
    for (const char* bit = code.bits; *bit != 0; ++bit) {
      // A reference, so that storing the new index also links the node to its parent.
      int16_t& child = nodes[size_t(at)].child[*bit - '0'];
      if (child < 0) child = used++;
      at = child;
    }
    nodes[size_t(at)].value = code.run;
  }
};

Tree BuildTree(const Code* codes, size_t count) {
  Tree tree;
  for (size_t i = 0; i < count; ++i) tree.Add(codes[i]);
  for (const Code& code : kSharedCodes) tree.Add(code);
  return tree;
}

// Built on the first call and only read after that. The language makes threads that arrive
// together wait for the one build.
const Tree& WhiteTree() {
  static const Tree tree = BuildTree(kWhiteCodes, std::size(kWhiteCodes));
  return tree;
}

const Tree& BlackTree() {
  static const Tree tree = BuildTree(kBlackCodes, std::size(kBlackCodes));
  return tree;
}

// Reads bits from the highest of each byte down. It keeps only a pointer, so the data must outlive
// it; positions are 64-bit because a byte count times 8 can pass the 32-bit range.
class BitReader {
 public:
  BitReader(const uint8_t* data, int32_t bytes) : data_(data), bits_(int64_t(bytes) * 8) {}
  // -1 when the data has run out.
  int Next() {
    if (position_ >= bits_) return -1;
    // Position 10 is in byte 1, shifted right by 7 - 2 = 5.
    const int bit = (data_[position_ >> 3] >> (7 - (position_ & 7))) & 1;
    ++position_;
    return bit;
  }
  // Position 13 moves to 16, and 16 stays. As the data ends on a whole byte, this cannot pass its
  // end.
  void ToByteBoundary() { position_ = (position_ + 7) & ~int64_t(7); }

 private:
  const uint8_t* data_;
  int64_t bits_;
  int64_t position_ = 0;
};

// One code of the tree; -1 for a code the tree does not hold or when the
// data runs out.
int DecodeRun(const Tree& tree, BitReader& reader) {
  int16_t at = 0;
  while (tree.nodes[size_t(at)].value < 0) {
    const int bit = reader.Next();
    if (bit < 0) return -1;
    at = tree.nodes[size_t(at)].child[bit];
    // A branch that is missing, as after eight zero bits; an EOL code ends here too.
    if (at < 0) return -1;
  }
  return tree.nodes[size_t(at)].value;
}

// Fills single bits up to a byte boundary, then whole bytes, then the rest. From 5 with a count of
// 14: bits 5 to 7, byte 1, then bits 16 to 18. It only sets bits, so the row must have been
// cleared.
void SetBits(uint8_t* row, int64_t from, int64_t count) {
  while (count > 0 && (from & 7) != 0) {
    row[from >> 3] |= uint8_t(0x80 >> (from & 7));
    ++from;
    --count;
  }
  if (count >= 8) {
    std::memset(row + (from >> 3), 0xFF, size_t(count >> 3));
    from += count & ~int64_t(7);
    count &= 7;
  }
  for (; count > 0; ++from, --count) row[from >> 3] |= uint8_t(0x80 >> (from & 7));
}

}  // namespace

// output must hold rows times the row size rounded up to whole bytes. On false, the rows decoded
// before the error remain in it.
bool DefaultDecodeCCITTRows(const uint8_t* data, uint8_t* output, int32_t byteCount, int32_t rows, int32_t width) {
  if (byteCount < 0 || rows < 0 || width < 0) return false;
  const int64_t rowBytes = (int64_t(width) + 7) / 8;
  // White is 0, so clearing draws all the white runs at once and only black ones need SetBits.
  std::memset(output, 0, size_t(rowBytes * rows));
  const Tree* trees[2] = {&WhiteTree(), &BlackTree()};
  BitReader reader(data, byteCount);
  for (int32_t y = 0; y < rows; ++y) {
    core::CheckCancelAndRaise::Call();
    uint8_t* row = output + rowBytes * y;
    int64_t column = 0;
    int colour = 0;
    // A row that begins with black opens with a white run of 0. Such a run moves no column but
    // uses up bits, so the loop ends at the latest when the data does.
    while (column < width) {
      int64_t run = 0;
      int part = 0;
      // Values of 64 and up are make-up codes and must be followed by another code; one below 64
      // ends the run. White 200 is 192 and then 8, while white 64 is 64 and then the code for 0.
      do {
        part = DecodeRun(*trees[colour], reader);
        if (part < 0) return false;
        run += part;
      } while (part >= 64);
      // Tested before drawing, so SetBits stays inside the row.
      if (column + run > width) return false;
      if (colour == 1) SetBits(row, column, run);
      column += run;
      colour ^= 1;
    }
    reader.ToByteBoundary();
  }
  return true;
}
