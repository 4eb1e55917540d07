/*
 * Runs the matrix arithmetic on fixed 4 x 4 storage, with n_ limiting the loops. Inverse is built
 * from the row operations, applied in step to a copy of the matrix and to an identity that becomes
 * the result.
 */
#include "geometry/Matrix4.h"

#include <stdexcept>
#include <utility>

CMatrix4::CMatrix4(int size) {
  SetSize(size);
  SetIdentity();
}

// Changes only the limit; the stored elements stay as they are.
void CMatrix4::SetSize(int size) {
  if (size < 1 || size > 4) throw std::invalid_argument("CMatrix4: size must be 1 to 4");
  n_ = size;
}

void CMatrix4::SetIdentity() {
  // Covers all 16 elements, so rows outside the current size are also reset.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m_[i][j] = i == j ? 1.0 : 0.0;
}

void CMatrix4::SetRow(int i, const double* values) {
  for (int j = 0; j < n_; ++j) m_[i][j] = values[j];
}

void CMatrix4::SetFromArray(const double* values) {
  for (int i = 0; i < n_; ++i)
    for (int j = 0; j < n_; ++j) m_[i][j] = values[i * n_ + j];
}

void CMatrix4::GetElements(double* out) const {
  for (int i = 0; i < n_; ++i)
    for (int j = 0; j < n_; ++j) out[i * n_ + j] = m_[i][j];
}

CMatrix4 CMatrix4::Multiply(const CMatrix4& b) const {
  CMatrix4 r(n_);
  for (int i = 0; i < n_; ++i)
    for (int j = 0; j < n_; ++j) {
      double s = 0;
      for (int k = 0; k < n_; ++k) s += m_[i][k] * b.m_[k][j];
      r.m_[i][j] = s;
    }
  return r;
}

// out must not overlap v, because out[0] is written before the later rows read v[0].
void CMatrix4::Transform(const double* v, double* out) const {
  for (int i = 0; i < n_; ++i) {
    double s = 0;
    for (int j = 0; j < n_; ++j) s += m_[i][j] * v[j];
    out[i] = s;
  }
}

void CMatrix4::SwapRows(int i, int j) {
  for (int k = 0; k < n_; ++k) std::swap(m_[i][k], m_[j][k]);
}

void CMatrix4::ScaleRow(int i, double factor) {
  for (int k = 0; k < n_; ++k) m_[i][k] *= factor;
}

void CMatrix4::AddRowMultiple(int source, int target, double factor) {
  for (int k = 0; k < n_; ++k) m_[target][k] += factor * m_[source][k];
}

CMatrix4 CMatrix4::Inverse() const {
  CMatrix4 a = *this;
  CMatrix4 r(n_);
  // The forward pass leaves ones on the diagonal and zeros below it.
  for (int c = 0; c < n_; ++c) {
    int row = c;
    while (row < n_ && a.m_[row][c] == 0) ++row;
    if (row < n_ && row != c) {
      a.SwapRows(row, c);
      r.SwapRows(row, c);
    }
    const double pivot = 1.0 / a.m_[c][c];
    a.ScaleRow(c, pivot);
    r.ScaleRow(c, pivot);
    for (int e = c + 1; e < n_; ++e) {
      const double f = -a.m_[e][c];
      a.AddRowMultiple(c, e, f);
      r.AddRowMultiple(c, e, f);
    }
  }
  // Going from the last column back, row c is already zero right of its diagonal, so cleared
  // columns stay cleared.
  for (int c = n_ - 1; c >= 1; --c)
    for (int row = c - 1; row >= 0; --row) {
      const double f = -a.m_[row][c];
      a.AddRowMultiple(c, row, f);
      r.AddRowMultiple(c, row, f);
    }
  return r;
}
