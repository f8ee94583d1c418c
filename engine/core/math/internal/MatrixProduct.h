#pragma once
// The portable path of the 4x4 product, for tests that compare it with the vector path.
class Matrix4x4f;

void MultiplyMatrices4x4Scalar(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* result);
