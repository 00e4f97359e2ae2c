#pragma once
// 3 x 3 matrices of doubles, row-major.

struct Vector3 {
  double v[3];
};

// The inverse by cofactors; a determinant of magnitude 1e-6 or less raises
// 40266.
void InvertMatrix3(const double m[3][3], double out[3][3]);
Vector3 MultiplyMatrixVector3(const double m[3][3], double u, double v, double w);
