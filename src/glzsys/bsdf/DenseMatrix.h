#pragma once
// Small dense matrix of doubles for the BSDF optics: one matrix per layer and direction on the
// N x N patches of an angle basis, their sums and products, and the inverse that closes every
// inter-reflection series. Products and the factorisation run on Eigen over the same storage.
//
// Storage is one contiguous row-major block. Operations with an output matrix resize the output
// to this matrix's shape when it has no storage or another shape, and reuse it otherwise; the
// output must not be an operand. Shapes of operands are the caller's business (N x N of one
// basis); they are checked only in debug builds.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class DenseMatrix {
public:
    DenseMatrix() = default;
    // Contents are zero (the storage is value-initialised).
    DenseMatrix(int rows, int columns);

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    bool HasStorage() const { return !data_.empty(); }

    double* operator[](int row) { return data_.data() + static_cast<std::size_t>(row) * columns_; }
    const double* operator[](int row) const
    {
        return data_.data() + static_cast<std::size_t>(row) * columns_;
    }
    double& At(int row, int column) { return (*this)[row][column]; }
    double At(int row, int column) const { return (*this)[row][column]; }
    double* Data() { return data_.data(); }
    const double* Data() const { return data_.data(); }

    // Keeps the storage it has when that is large enough; the contents are zero afterwards.
    void Resize(int rows, int columns);
    void Zero();
    // value on the diagonal, 0 elsewhere (1 gives the identity).
    void SetDiagonal(double value);
    // Row-major: [i][j] = source[i * columns + j]; otherwise [i][j] = source[i + j * rows].
    void SetFromArray(const double* source, bool rowMajor);

    void CopyTo(DenseMatrix& out) const;
    void Add(const DenseMatrix& other, DenseMatrix& out) const;
    void AddInPlace(const DenseMatrix& other);
    void Subtract(const DenseMatrix& other, DenseMatrix& out) const;
    // out = this + other off the diagonal, out = this on the diagonal.
    void AddKeepDiagonal(const DenseMatrix& other, DenseMatrix& out) const;
    // this = x * other + (1 - x) * this.
    void Blend(const DenseMatrix& other, double x);
    // out = this * other; other must be square with this matrix's column count.
    void Multiply(const DenseMatrix& other, DenseMatrix& out) const;
    // out = inverse of this (square); this is not changed. Returns false for a singular
    // matrix (a zero row, a pivot that is zero to rounding error relative to its row, or a
    // non-finite element) and then leaves out as it was.
    [[nodiscard]] bool Invert(DenseMatrix& out) const;
    // Sum over k of this[k][c] * W[k][k].
    double WeightedColumnSum(int column, const DenseMatrix& weights) const;
    // Sum over k of this[k][c] * other[k][c].
    double ColumnDot(int column, const DenseMatrix& other) const;

    // Text dump: an optional line break (when appending), the quoted title, then each row on
    // a line of its own as "%f, " per element; no final line break. An empty path does
    // nothing. Returns false when the file cannot be written.
    bool Dump(const std::string& path, const std::string& title, bool append) const;
    // The row lines of the dump, each ending with '\n': what a BSDF XML file holds as its
    // ScatteringData text.
    std::string FormatRows() const;

private:
    void Shape(DenseMatrix& out) const;

    int rows_ = 0;
    int columns_ = 0;
    std::vector<double> data_;
};

// The factorisation of a square matrix M with its rows scaled to a largest element of 1, for
// products with M's inverse without forming it: a solve costs what one product does, where the
// inverse costs two. Factor refuses the matrices Invert refuses, by the same tests.
class ScaledLu {
public:
    ScaledLu();
    ~ScaledLu();
    ScaledLu(ScaledLu&&) noexcept;
    ScaledLu& operator=(ScaledLu&&) noexcept;

    [[nodiscard]] bool Factor(const DenseMatrix& m);
    int Size() const { return size_; }
    // x = x inverse(M), in place (x has M's size as its column count, any number of rows).
    void SolveRight(DenseMatrix& x) const;
    // The same for a row vector.
    void SolveRight(std::vector<double>& v) const;
    // x = inverse(M) x, in place (x has M's size as its row count).
    void SolveLeft(DenseMatrix& x) const;

private:
    struct Work;
    std::unique_ptr<Work> work_;
    int size_ = 0;
};

// LU decomposition in place with implicit row scaling (Crout). permutation receives the row
// swaps. Returns false when the matrix is singular (a zero row, or a pivot no larger than
// n x machine epsilon relative to the largest element of its row).
bool LuDecompose(DenseMatrix& a, std::vector<int>& permutation);
// Solves A x = b for the decomposition made by LuDecompose; b is overwritten by x.
void LuBackSubstitute(const DenseMatrix& lu, const std::vector<int>& permutation, double* b);

// The four matrices of one layer or system at one wavelength.
struct BsdfMatrixSet {
    DenseMatrix Tf; // front transmittance
    DenseMatrix Tb; // back transmittance
    DenseMatrix Rf; // front reflectance
    DenseMatrix Rb; // back reflectance

    void CopyTo(BsdfMatrixSet& out) const;
};
