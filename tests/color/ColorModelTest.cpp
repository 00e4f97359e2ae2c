/*
 * Checks two pieces of colour arithmetic against worked values: pulling three channels back into
 * the range 0 to 4096, and inverting 3 by 3 matrices, with refusal when the determinant is zero or
 * very small. The tests share no state.
 */
#include <gtest/gtest.h>

#include <array>

#include "color/ColorModel.h"
#include "color/ColorErrors.h"
#include "color/Matrix3.h"
#include "tests/support/FailureTesting.h"

namespace {

TEST(ColorModel, ClipToGamutKeepsTheRatiosOfDifferences) {
  // Each row is the input, then the result. A channel beyond a limit stops at that limit and the
  // middle one keeps its relative place: {6000, 5000, 1000} gives 1000 + 4000 x 3096 / 5000, cut
  // to 3476.
  const std::array<std::array<int16_t, 3>, 2> cases[] = {
      {{{5000, 2048, 0}, {4096, 1677, 0}}},
      {{{-100, 2048, 4096}, {0, 2097, 4096}}},
      {{{-100, 2048, 5000}, {0, 1725, 4096}}},
      {{{0, 2048, 4096}, {0, 2048, 4096}}},
      {{{-5, -1, -300}, {0, 0, 0}}},
      {{{4096, 5000, 9000}, {4096, 4096, 4096}}},
      {{{6000, 5000, 1000}, {4096, 3476, 1000}}},
  };
  for (const auto& c : cases) {
    int16_t v[3] = {c[0][0], c[0][1], c[0][2]};
    ClipToGamut(v);
    EXPECT_EQ(v[0], c[1][0]) << c[0][0] << " " << c[0][1] << " " << c[0][2];
    EXPECT_EQ(v[1], c[1][1]) << c[0][0] << " " << c[0][1] << " " << c[0][2];
    EXPECT_EQ(v[2], c[1][2]) << c[0][0] << " " << c[0][1] << " " << c[0][2];
  }
}

TEST(Matrix3, InverseOfTheIdentityAndOfAFullMatrix) {
  const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double out[3][3];
  InvertMatrix3(identity, out);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(out[i][j], i == j ? 1.0 : 0.0);

  const double m[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
  InvertMatrix3(m, out);
  for (int i = 0; i < 3; ++i) {
    // Column i of the inverse goes in as the vector, so the product must be column i of the
    // identity.
    Vector3 column = MultiplyMatrixVector3(m, out[0][i], out[1][i], out[2][i]);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(column.v[j], i == j ? 1.0 : 0.0, 1e-12);
  }
}

TEST(Matrix3, SingularMatricesAreRefused) {
  const double twoEqualRows[3][3] = {{1, 2, 3}, {1, 2, 3}, {0, 1, 5}};
  double out[3][3];
  EXPECT_FAILURE(kColorModelError, InvertMatrix3(twoEqualRows, out));
  const double tiny[3][3] = {{1e-3, 0, 0}, {0, 1e-3, 0}, {0, 0, 1e-3}};  // determinant 1e-9
  EXPECT_FAILURE(kColorModelError, InvertMatrix3(tiny, out));
}

}  // namespace
