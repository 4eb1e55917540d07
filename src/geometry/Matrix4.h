#pragma once
// A square matrix of at most 4 x 4, row-major, transforming column vectors (v' = M v); only the
// first n rows and columns take part. The product A B applies B first.

class CMatrix4 {
 public:
  CMatrix4() { SetIdentity(); }
  // The n x n identity (n from 1 to 4).
  explicit CMatrix4(int size);
  virtual ~CMatrix4() = default;
  CMatrix4(const CMatrix4&) = default;
  CMatrix4& operator=(const CMatrix4&) = default;

  void SetSize(int size);
  int GetSize() const { return n_; }
  void SetIdentity();
  // Row i from n values.
  void SetRow(int i, const double* values);
  // Element (i, j) from values[i n + j], the layout GetElements writes.
  void SetFromArray(const double* values);
  // out[i n + j] = element (i, j).
  void GetElements(double* out) const;
  double Get(int i, int j) const { return m_[i][j]; }
  void Set(int i, int j, double v) { m_[i][j] = v; }

  CMatrix4 Multiply(const CMatrix4& b) const;
  // out[i] = sum over j of M[i][j] v[j], n values each.
  void Transform(const double* v, double* out) const;
  // Gauss-Jordan elimination, skipping exact zeros only; a singular matrix gives non-finite
  // elements.
  CMatrix4 Inverse() const;

  void SwapRows(int i, int j);
  void ScaleRow(int i, double factor);
  // target row += factor x source row.
  void AddRowMultiple(int source, int target, double factor);

 private:
  int n_ = 4;
  double m_[4][4] = {};
};
