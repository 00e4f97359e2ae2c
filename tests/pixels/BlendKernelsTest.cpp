// The blend-mode kernels: their formulas on chosen pixels, their fast paths
// against their general loops, and the edge cases of the argument block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "pixels/BlendKernels.h"
#include "pixels/BlendSuite.h"
#include "pixels/BlendTables.h"
#include "tests/pixels/BlendTestSupport.h"

using namespace blendtest;

namespace {

// A rectangle of one channel laid out either packed (column step 1, the fast
// paths) or spread out with column step 2 and rows running upward (negative
// row bytes), which only the general loop accepts.
class Plane {
 public:
  // Both layouts leave filler after the last sample of a row, so a kernel that runs past its
  // columns hits bytes the tests can check. With 8 columns a packed row is 13 bytes, 5 of them
  // spare; a spread row is 19, where the last sample sits at byte 14 and 4 bytes follow it.
  Plane(int rows, int cols, bool spread) : rows_(rows), cols_(cols), spread_(spread) {
    rowBytes_ = spread ? 2 * cols + 3 : cols + 5;
    // The filler value has to match the one GapsUntouched counts.
    bytes_.assign(size_t(rows * rowBytes_), 0xA5);
  }
  // A spread plane starts at the last row in memory because its row bytes are negative. Row r then
  // begins at byte (rows_ - 1 - r) * rowBytes_, so rows 0 to rows_ - 1 stay inside the buffer.
  uint8_t* First() { return spread_ ? &bytes_[size_t((rows_ - 1) * rowBytes_)] : bytes_.data(); }
  int32_t RowBytes() const { return spread_ ? -rowBytes_ : rowBytes_; }
  int32_t Step() const { return spread_ ? 2 : 1; }
  uint8_t& At(int r, int c) { return First()[r * RowBytes() + c * Step()]; }
  // Values are row-major and tightly packed, whatever the layout, and there must be at least rows
  // * cols of them. Values() reads back in the same order, so results from the two layouts compare
  // directly.
  void Fill(const std::vector<uint8_t>& values) {
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < cols_; ++c) At(r, c) = values[size_t(r * cols_ + c)];
  }
  std::vector<uint8_t> Values() {
    std::vector<uint8_t> v(size_t(rows_ * cols_));
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < cols_; ++c) v[size_t(r * cols_ + c)] = At(r, c);
    return v;
  }
  // Bytes between and after the samples keep their filler.
  bool GapsUntouched() {
    // A sample may itself happen to hold 0xA5, so the count over the whole buffer is reduced by
    // the samples that do. What remains must equal the number of gap bytes. For a spread 8 by 8
    // plane that is 152 - 64 = 88: with two samples at 0xA5 the sums are 90 - 2. A gap byte
    // overwritten with 0xA5 itself goes unnoticed.
    int samples = 0, filler = 0;
    for (uint8_t b : bytes_) filler += b == 0xA5;
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < cols_; ++c) samples += At(r, c) == 0xA5;
    return filler - samples == int(bytes_.size()) - rows_ * cols_;
  }

 private:
  int rows_, cols_, rowBytes_;
  bool spread_;
  std::vector<uint8_t> bytes_;
};

// One set of inputs for RunKernel. All three vectors need rows * cols values even when withSource
// or withMask is false, because RunKernel copies them into planes before it looks at the flags.
struct Inputs {
  std::vector<uint8_t> src, dst, mask;
  bool withSource = true, withMask = true;
  uint8_t colour = 0, opacity = 255;
};

// Runs a kernel over the inputs, packed or spread, and answers the result.
std::vector<uint8_t> RunKernel(BlendKernel* kernel, const Inputs& in, int rows, int cols,
                               bool spread, const uint8_t* table = nullptr,
                               bool* gapsUntouched = nullptr) {
  // The three planes share one layout, so a run has either packed steps throughout or step 2 and
  // negative row bytes throughout. A mix of the two is not covered here.
  Plane src(rows, cols, spread), dst(rows, cols, spread), mask(rows, cols, spread);
  src.Fill(in.src);
  dst.Fill(in.dst);
  mask.Fill(in.mask);
  BlendParams p;
  // The block holds 16-bit sizes, so rows and cols must fit in int16_t; the largest used here is
  // 64.
  p.rows = int16_t(rows);
  p.columns = int16_t(cols);
  // Without a source the block's source fields keep their defaults, and constantColour is what the
  // kernel has to work with. The mask below is left out the same way.
  if (in.withSource) {
    p.source = src.First();
    p.sourceRowBytes = src.RowBytes();
    p.sourceColumnStep = src.Step();
  }
  p.constantColour = in.colour;
  p.destination = dst.First();
  p.destinationRowBytes = dst.RowBytes();
  p.destinationColumnStep = dst.Step();
  if (in.withMask) {
    p.mask = mask.First();
    p.maskRowBytes = mask.RowBytes();
    p.maskColumnStep = mask.Step();
  }
  p.opacity = in.opacity;
  p.blendTable = table;
  kernel(&p);
  // The gaps are examined after the kernel has run and on the destination only. The pointer is
  // optional; callers that just want the pixels leave it null.
  if (gapsUntouched) *gapsUntouched = dst.GapsUntouched();
  return dst.Values();
}

// Lift, Drop and Dodge read the library's own tables, so the formulas built on them test how a
// kernel uses an entry and not whether the entry itself is right.
int Lift(int d) { return SoftLightLiftTable[d]; }
int Drop(int d) { return SoftLightDropTable[d]; }
int Dodge(int m) { return DodgeScaleTable[m]; }
// From 128 up this is ScreenFormula with the source stretched to 2 * (s - 128), below it is
// MultiplyFormula with 2 * s. For s = 200 the screen source is 144; for s = 100 the multiply
// source is 200, which leaves the weight 255 - 200 = 55 on d.
int HardLightFormula(int s, int d, int m) {
  return s >= 128 ? d + M(M(2 * (s - 128), 255 - d), m) : d - M(M(255 - 2 * s, d), m);
}
int ScreenFormula(int s, int d, int m) { return d + M(M(s, 255 - d), m); }
int MultiplyFormula(int s, int d, int m) { return d - M(M(255 - s, d), m); }

// Holds 256 results for each of 256 sources, found at s * 256 + d. The fixed seed gives the same
// table on every run, and the static keeps its address valid for all the kernels that are handed
// it.
const std::vector<uint8_t>& TestTable() {
  static const std::vector<uint8_t> table = RandomBytes(65536, 77);
  return table;
}

// One kernel with its expected result. The formula works in int and its result is compared without
// a cast to a byte, so an expectation outside 0 to 255 would fail instead of wrapping.
struct KernelCase {
  const char* name;
  BlendKernel* kernel;
  std::function<int(int s, int d, int m)> formula;  // the general loop's, with m = mul1(o, k)
};

// The toning entries leave the source unnamed since their result rests on d and m alone, and
// Saturate passes d as both source and destination. DodgeShadows is a screen with 128 and
// BurnHighlights a multiply with 127, which is why the fast-path test groups them with the
// constant multiply and screen.
const std::vector<KernelCase>& Kernels() {
  static const std::vector<KernelCase> kernels = {
      {"Normal", &NormalKernel, [](int s, int d, int m) { return Toward(d, s, m); }},
      {"Multiply", &MultiplyKernel, MultiplyFormula},
      {"Screen", &ScreenKernel, ScreenFormula},
      {"Overlay", &OverlayKernel,
       [](int s, int d, int m) {
         // The remainder never changes a value: d is at most 127 in the first branch and 255 - d
         // at most 127 in the second, so the doubled number stops at 254.
         const int t = d < 128 ? M(s, (2 * d) % 256) : 255 - M(255 - s, (2 * (255 - d)) % 256);
         return Toward(d, t, m);
       }},
      {"HardLight", &HardLightKernel, HardLightFormula},
      {"SoftLight", &SoftLightKernel,
       [](int s, int d, int m) {
         // Same split as HardLightFormula, with Lift(d) in place of 255 - d and Drop(d) in place
         // of d. At s = 128 the weight 2 * (s - 128) is 0.
         return s >= 128 ? d + M(M(2 * (s - 128), Lift(d)), m) : d - M(M(255 - 2 * s, Drop(d)), m);
       }},
      {"Difference", &DifferenceKernel, [](int s, int d, int m) { return Toward(d, std::abs(s - d), m); }},
      {"Darken", &DarkenKernel, [](int s, int d, int m) { return s < d ? d - M(d - s, m) : d; }},
      {"Lighten", &LightenKernel, [](int s, int d, int m) { return s > d ? d + M(s - d, m) : d; }},
      {"Dissolve", &DissolveKernel, [](int s, int d, int m) { return m >= 128 ? s : d; }},
      {"DodgeHighlights", &DodgeHighlightsKernel,
       [](int, int d, int m) { return std::min(255, Dodge(m) * d / 32768); }},
      {"DodgeMidtones", &DodgeMidtonesKernel, [](int, int d, int m) { return d + M(Lift(d), m); }},
      {"DodgeShadows", &DodgeShadowsKernel,
       [](int, int d, int m) { return ScreenFormula(128, d, m); }},
      {"BurnHighlights", &BurnHighlightsKernel,
       [](int, int d, int m) { return MultiplyFormula(127, d, m); }},
      {"BurnMidtones", &BurnMidtonesKernel, [](int, int d, int m) { return d - M(Drop(d), m); }},
      {"BurnShadows", &BurnShadowsKernel,
       [](int, int d, int m) { return 255 - std::min(255, Dodge(m) * (255 - d) / 32768); }},
      {"Saturate", &SaturateKernel, [](int, int d, int m) { return HardLightFormula(d, d, m); }},
      {"Desaturate", &DesaturateKernel,
       [](int, int d, int m) { return d >= 128 ? d - M(d / 2 - 64, m) : d + M((128 - d) / 2, m); }},
      {"Table", &TableBlendKernel,
       [](int s, int d, int m) { return Toward(d, TestTable()[size_t(s * 256 + d)], m); }},
  };
  return kernels;
}

}  // namespace

class BlendKernels : public ::testing::Test {
 protected:
  // googletest calls this before each test of the fixture, so the preparation has to stand being
  // run repeatedly in one process.
  void SetUp() override { PrepareBlendRoutines(); }
};

// Every mode on chosen pixels, through the general loop, against its formula.
TEST_F(BlendKernels, EachModeMatchesItsFormula) {
  // 127 and 128 lie on either side of the point where overlay, hard light, soft light and
  // desaturate change branch; 0 and 255 are the ends of the range.
  const int sources[] = {0, 60, 127, 128, 200, 255};
  const int dests[] = {0, 30, 127, 128, 250, 255};
  // In each pair the mask value comes first and the opacity second.
  const int masksAndOpacities[][2] = {{255, 255}, {128, 255}, {255, 100}, {77, 200}, {1, 1}};
  for (const KernelCase& kc : Kernels()) {
    SCOPED_TRACE(kc.name);
    for (const auto& ko : masksAndOpacities) {
      Inputs in;
      for (int s : sources)
        for (int d : dests) {
          in.src.push_back(uint8_t(s));
          in.dst.push_back(uint8_t(d));
          in.mask.push_back(uint8_t(ko[0]));
        }
      in.opacity = uint8_t(ko[1]);
      const int n = int(in.dst.size());
      bool gaps = false;
      // The spread layout forces the general loop. All 36 source and destination pairs lie in a
      // single row, so this run exercises the column step but not the step from row to row.
      const auto out = RunKernel(kc.kernel, in, 1, n, true, TestTable().data(), &gaps);
      EXPECT_TRUE(gaps);
      // Mask and opacity are combined into one strength before the formula is applied. At strength
      // 0 the destination itself is expected, so a formula need not reduce to d there; the dodge
      // and burn ones would otherwise depend on the table entry for 0.
      const int m = M(ko[1], ko[0]);
      for (int i = 0; i < n; ++i)
        EXPECT_EQ(out[i], m == 0 ? in.dst[i] : kc.formula(in.src[i], in.dst[i], m))
            << "s " << int(in.src[i]) << " d " << int(in.dst[i]) << " k " << ko[0] << " o "
            << ko[1];
    }
  }
}

// The fast paths may group the arithmetic differently, by at most one.
TEST_F(BlendKernels, FastPathsAgreeWithTheGeneralLoop) {
  constexpr int kSize = 64;
  uint32_t seed = 100;
  for (const KernelCase& kc : Kernels()) {
    // The bits of kase choose the inputs: 4 gives a source, 2 a mask and 1 a partial opacity. Case
    // 5, for example, has a source, no mask and an opacity below 255.
    for (int kase = 0; kase < 8; ++kase) {
      for (int colourPick = 0; colourPick < 4; ++colourPick) {
        Inputs in;
        in.src = RandomBytes(kSize * kSize, ++seed);
        in.dst = RandomBytes(kSize * kSize, ++seed);
        in.mask = RandomMask(kSize * kSize, ++seed);
        in.withSource = kase & 4;
        in.withMask = kase & 2;
        // 1 + seed % 254 lies between 1 and 254, so the partial cases never fall on the two ends,
        // where an opacity of 0 does nothing and 255 is full strength.
        in.opacity = kase & 1 ? uint8_t(1 + seed % 254) : 255;
        const uint8_t colours[4] = {uint8_t(seed % 256), 0, 128, 255};
        in.colour = colours[colourPick];
        // With a source one colour is enough, so the other three picks are dropped. The skip comes
        // after the random draws, so seed advances by 3 in every round and the data of later cases
        // does not depend on how many were skipped.
        if (in.withSource && colourPick > 0) continue;
        SCOPED_TRACE(std::string(kc.name) + " case " + std::to_string(kase) + " colour " +
                     std::to_string(in.colour) + " opacity " + std::to_string(in.opacity));
        const auto fast = RunKernel(kc.kernel, in, kSize, kSize, false, TestTable().data());
        bool gaps = false;
        // Same inputs in the layout that only the general loop accepts; any difference from the
        // packed run comes from the path taken.
        const auto general =
            RunKernel(kc.kernel, in, kSize, kSize, true, TestTable().data(), &gaps);
        EXPECT_TRUE(gaps);
        // Largest difference over the 4096 samples, so a failure reports a single number per case.
        int worst = 0;
        for (size_t i = 0; i < fast.size(); ++i)
          worst = std::max(worst, std::abs(fast[i] - general[i]));
        // A constant multiply or screen under a mask with partial opacity
        // folds the opacity into the colour first; that extra rounding step
        // can reach two. The kernels that hand a constant over to them
        // (hard light without a source, dodge shadows and burn highlights
        // always) inherit it; nothing else may differ by more than one.
        const bool maskWithOpacity = in.withMask && in.opacity != 255;
        const bool constantMultiplyOrScreen =
            ((kc.kernel == &MultiplyKernel || kc.kernel == &ScreenKernel ||
              kc.kernel == &HardLightKernel) && !in.withSource) ||
            kc.kernel == &DodgeShadowsKernel || kc.kernel == &BurnHighlightsKernel;
        const bool foldsOpacity = maskWithOpacity && constantMultiplyOrScreen;
        EXPECT_LE(worst, foldsOpacity ? 2 : 1);
      }
    }
  }
}

TEST_F(BlendKernels, EmptyBlocksDoNothing) {
  const std::vector<uint8_t> before = RandomBytes(16, 5);
  const std::vector<uint8_t> src = RandomBytes(16, 6);
  // Starts from a valid 4 by 4 block and lets the caller spoil one field. All the kernels then run
  // on the same block and destination, so one write by any of them shows in the comparison. No
  // blend table is set.
  auto check = [&](const char* what, auto change) {
    std::vector<uint8_t> dst = before;
    BlendParams p;
    p.rows = 4;
    p.columns = 4;
    p.source = src.data();
    p.sourceRowBytes = 4;
    p.destination = dst.data();
    p.destinationRowBytes = 4;
    // The change comes last so that it overrides the valid values set above.
    change(p);
    for (const KernelCase& kc : Kernels()) kc.kernel(&p);
    EXPECT_EQ(dst, before) << what;
  };
  check("version 2", [](BlendParams& p) { p.version = 2; });
  // The comparison reads the local vector, which the kernels cannot reach here; what counts in
  // this case is that they return without writing through the null pointer.
  check("null destination", [](BlendParams& p) { p.destination = nullptr; });
  check("no rows", [](BlendParams& p) { p.rows = 0; });
  check("no columns", [](BlendParams& p) { p.columns = 0; });
  check("opacity 0", [](BlendParams& p) { p.opacity = 0; });
}

TEST_F(BlendKernels, NormalCopiesOrFillsWithAnyColumnSteps) {
  Inputs in;
  in.src = RandomBytes(12 * 9, 1);
  in.dst = RandomBytes(12 * 9, 2);
  in.mask = in.dst;
  in.withMask = false;
  for (bool spread : {false, true}) {
    Plane src(9, 12, spread), dst(9, 12, spread);
    src.Fill(in.src);
    dst.Fill(in.dst);
    BlendParams p;
    p.rows = 9;
    p.columns = 3;  // every fourth sample: three columns with steps of 4
    p.source = src.First();
    p.sourceRowBytes = src.RowBytes();
    // The step is in bytes, so taking every fourth sample means 4 in a packed plane and 8 in a
    // spread one.
    p.sourceColumnStep = 4 * src.Step();
    p.destination = dst.First();
    p.destinationRowBytes = dst.RowBytes();
    p.destinationColumnStep = 4 * dst.Step();
    NormalKernel(&p);
    // Columns 0, 4 and 8 must hold the source; the nine between and after them must keep the old
    // destination, which shows that the copy honours the step instead of moving whole rows.
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 12; ++c)
        EXPECT_EQ(dst.At(r, c), c % 4 == 0 ? src.At(r, c) : in.dst[size_t(r * 12 + c)]);
    // The same block run again without a source must fill along the same steps. Checking column 8,
    // the last of the three, is enough to show that the fill reaches the end of each row.
    p.source = nullptr;
    p.constantColour = 42;
    NormalKernel(&p);
    for (int r = 0; r < 9; ++r) EXPECT_EQ(dst.At(r, 8), 42);
  }
}

TEST_F(BlendKernels, ConstantColourShortcuts) {
  Inputs in;
  in.src = RandomBytes(64, 1);
  in.dst = RandomBytes(64, 2);
  in.mask = RandomMask(64, 3);
  in.withSource = false;
  struct Case {
    const char* name;
    BlendKernel* kernel;
    uint8_t colour, opacity;
    bool withMask;
  };
  // Settings that must leave the destination exactly as it was. Difference with colour 1 moves a
  // sample by 1, and 100 / 255 of that is about 0.39, which rounds away. Dissolve at 127 stays one
  // below the 128 its formula asks for.
  const Case untouched[] = {
      {"Overlay 128", &OverlayKernel, 128, 255, true},
      {"SoftLight 128", &SoftLightKernel, 128, 90, false},
      {"Multiply 255", &MultiplyKernel, 255, 255, false},
      {"Screen 0", &ScreenKernel, 0, 255, true},
      {"Darken 255", &DarkenKernel, 255, 255, false},
      {"Lighten 0", &LightenKernel, 0, 255, true},
      {"Difference 0", &DifferenceKernel, 0, 255, false},
      {"Difference 1 at 100", &DifferenceKernel, 1, 100, false},
      {"Dissolve at 127", &DissolveKernel, 9, 127, false},
  };
  for (const Case& c : untouched) {
    in.colour = c.colour;
    in.opacity = c.opacity;
    in.withMask = c.withMask;
    // Both layouts must match exactly here; the tolerance of one between the paths does not apply
    // to these colours.
    for (bool spread : {false, true})
      EXPECT_EQ(RunKernel(c.kernel, in, 8, 8, spread), in.dst) << c.name;
  }

  // At full strength these colours replace every sample with a constant. Dissolve already does so
  // at opacity 128, the lowest that reaches its threshold.
  const Case filled[] = {
      {"Multiply 0", &MultiplyKernel, 0, 255, false},
      {"Screen 255", &ScreenKernel, 255, 255, false},
      {"Darken 0", &DarkenKernel, 0, 255, false},
      {"Lighten 255", &LightenKernel, 255, 255, false},
      {"Dissolve at 128", &DissolveKernel, 9, 128, false},
  };
  for (const Case& c : filled) {
    in.colour = c.colour;
    in.opacity = c.opacity;
    in.withMask = c.withMask;
    const uint8_t fill = c.kernel == &DissolveKernel ? 9 : c.colour;
    for (bool spread : {false, true})
      EXPECT_EQ(RunKernel(c.kernel, in, 8, 8, spread), std::vector<uint8_t>(64, fill)) << c.name;
  }

  // The threshold again, now with a source: opacity 128 without a mask must copy the source
  // unchanged through the general loop.
  in.withSource = true;
  in.withMask = false;
  in.opacity = 128;
  EXPECT_EQ(RunKernel(&DissolveKernel, in, 8, 8, true), in.src);
}

TEST_F(BlendKernels, ConstantHardLightIsScreenOrMultiply) {
  Inputs in;
  in.src = RandomBytes(256, 1);
  in.dst = RandomBytes(256, 2);
  in.mask = RandomMask(256, 3);
  in.withSource = false;
  // The third number is the colour the simpler mode needs for the same result: 2 * (200 - 128) =
  // 144 for screen and 2 * 100 = 200 for multiply. The results must be identical, not merely
  // close, in both layouts.
  for (auto [colour, kernel, twice] :
       {std::tuple{200, &ScreenKernel, 144}, std::tuple{100, &MultiplyKernel, 200}})
    for (bool spread : {false, true}) {
      in.colour = uint8_t(colour);
      const auto hard = RunKernel(&HardLightKernel, in, 16, 16, spread);
      in.colour = uint8_t(twice);
      EXPECT_EQ(hard, RunKernel(kernel, in, 16, 16, spread)) << colour;
    }
}

TEST_F(BlendKernels, ToningAtFullEffect) {
  // A mask and opacity of 255 give full strength. The source is filled just because RunKernel
  // copies it.
  Inputs in;
  in.dst = {0, 1, 40, 100, 127, 128, 200, 254, 255};
  in.src = in.dst;
  in.mask.assign(in.dst.size(), 255);
  const int n = int(in.dst.size());
  for (bool spread : {false, true}) {
    EXPECT_EQ(RunKernel(&DodgeHighlightsKernel, in, 1, n, spread),
              (std::vector<uint8_t>{0, 1, 79, 199, 253, 255, 255, 255, 255}));
    // Burn shadows mirrors dodge highlights: 128 is inverted to 127, dodged to 253 and inverted
    // back to 2.
    EXPECT_EQ(RunKernel(&BurnShadowsKernel, in, 1, n, spread),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 2, 146, 254, 255}));
    // Desaturation halves the distance to 128. 200 loses 200 / 2 - 64 = 36 and becomes 164; 40
    // gains (128 - 40) / 2 = 44 and becomes 84; 127 stays, since 1 / 2 is 0 in whole numbers.
    EXPECT_EQ(RunKernel(&DesaturateKernel, in, 1, n, spread),
              (std::vector<uint8_t>{64, 64, 84, 114, 127, 128, 164, 191, 192}));
  }
}

// A null table must be noticed before any lookup, on the packed path as well as in the general
// loop.
TEST_F(BlendKernels, TableModeWithoutATableDoesNothing) {
  Inputs in;
  in.src = RandomBytes(64, 1);
  in.dst = RandomBytes(64, 2);
  in.mask = RandomMask(64, 3);
  for (bool spread : {false, true})
    EXPECT_EQ(RunKernel(&TableBlendKernel, in, 8, 8, spread, nullptr), in.dst);
}

TEST_F(BlendKernels, KernelsAreReachedThroughTheSuite) {
  const SuiteDescriptor* blend = FindSuiteDescriptor(FourCC("blnd"));
  // Fatal on purpose, as the lines below read through the pointer.
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->slotCount, 124);
  // The slot numbers are part of what is tested: adding or removing a slot ahead of these moves
  // them and breaks whoever finds a kernel by its position. The cast is there because the cells
  // are not stored as BlendKernel pointers.
  EXPECT_EQ(reinterpret_cast<BlendKernel*>(blend->firstCell[91]), &NormalKernel);
  EXPECT_EQ(reinterpret_cast<BlendKernel*>(blend->firstCell[115]), &TableBlendKernel);
  EXPECT_EQ(blnd::BlendSuiteLimit::Call(), 1024);
}
