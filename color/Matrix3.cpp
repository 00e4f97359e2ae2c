/*
 * Inverts 3 x 3 matrices and applies them to column vectors.
 */
#include "color/Matrix3.h"

#include <cmath>

#include "color/ColorErrors.h"
#include "toolbox/Failure.h"

void InvertMatrix3(const double m[3][3], double out[3][3]) {
  double adj[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The cofactor of m[j][i] lands at adj[i][j].
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      // The cyclic indices already carry the cofactor's sign, so no alternating factor is needed.
      adj[i][j] = m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
    }
  const double det = m[0][0] * adj[0][0] + m[0][1] * adj[1][0] + m[0][2] * adj[2][0];
  // Written as a negated comparison so that a NaN determinant fails too. Nothing is stored in out
  // before this point.
  if (!(std::fabs(det) > 1e-6)) RaiseFailure(kColorModelError, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = adj[i][j] / det;
}

Vector3 MultiplyMatrixVector3(const double m[3][3], double u, double v, double w) {
  Vector3 r;
  for (int i = 0; i < 3; ++i) r.v[i] = m[i][0] * u + m[i][1] * v + m[i][2] * w;
  return r;
}
