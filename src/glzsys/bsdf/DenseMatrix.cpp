#include "glzsys/bsdf/DenseMatrix.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>

#include "reports/XmlWriter.h"

DenseMatrix::DenseMatrix(int rows, int columns)
{
    Resize(rows, columns);
}

void DenseMatrix::Resize(int rows, int columns)
{
    if (rows <= 0 || columns <= 0) {
        rows_ = columns_ = 0;
        std::vector<double>().swap(data_);
        return;
    }
    rows_ = rows;
    columns_ = columns;
    std::vector<double>(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)).swap(data_);
}

void DenseMatrix::Shape(DenseMatrix& out) const
{
    assert(&out != this);
    if (!out.HasStorage() || out.rows_ != rows_ || out.columns_ != columns_)
        out.Resize(rows_, columns_);
}

void DenseMatrix::Zero()
{
    std::fill(data_.begin(), data_.end(), 0.0);
}

void DenseMatrix::SetDiagonal(double value)
{
    Zero();
    const int n = rows_ < columns_ ? rows_ : columns_;
    for (int i = 0; i < n; ++i)
        (*this)[i][i] = value;
}

void DenseMatrix::SetFromArray(const double* source, bool rowMajor)
{
    for (int i = 0; i < rows_; ++i)
        for (int j = 0; j < columns_; ++j)
            (*this)[i][j] = rowMajor ? source[static_cast<std::size_t>(i) * columns_ + j]
                                     : source[i + static_cast<std::size_t>(j) * rows_];
}

void DenseMatrix::CopyTo(DenseMatrix& out) const
{
    Shape(out);
    std::copy(data_.begin(), data_.end(), out.data_.begin());
}

void DenseMatrix::Add(const DenseMatrix& other, DenseMatrix& out) const
{
    assert(other.rows_ == rows_ && other.columns_ == columns_);
    Shape(out);
    const std::size_t n = data_.size();
    const double* a = data_.data();
    const double* b = other.data_.data();
    double* c = out.data_.data();
    for (std::size_t i = 0; i < n; ++i)
        c[i] = a[i] + b[i];
}

void DenseMatrix::AddInPlace(const DenseMatrix& other)
{
    assert(other.rows_ == rows_ && other.columns_ == columns_);
    const std::size_t n = data_.size();
    const double* b = other.data_.data();
    double* a = data_.data();
    for (std::size_t i = 0; i < n; ++i)
        a[i] += b[i];
}

void DenseMatrix::Subtract(const DenseMatrix& other, DenseMatrix& out) const
{
    assert(other.rows_ == rows_ && other.columns_ == columns_);
    Shape(out);
    const std::size_t n = data_.size();
    const double* a = data_.data();
    const double* b = other.data_.data();
    double* c = out.data_.data();
    for (std::size_t i = 0; i < n; ++i)
        c[i] = a[i] - b[i];
}

void DenseMatrix::AddKeepDiagonal(const DenseMatrix& other, DenseMatrix& out) const
{
    assert(other.rows_ == rows_ && other.columns_ == columns_);
    Shape(out);
    for (int i = 0; i < rows_; ++i) {
        const double* a = (*this)[i];
        const double* b = other[i];
        double* c = out[i];
        for (int j = 0; j < columns_; ++j)
            c[j] = (i == j) ? a[j] : a[j] + b[j];
    }
}

void DenseMatrix::Blend(const DenseMatrix& other, double x)
{
    assert(other.rows_ == rows_ && other.columns_ == columns_);
    const std::size_t n = data_.size();
    const double* b = other.data_.data();
    double* a = data_.data();
    for (std::size_t i = 0; i < n; ++i)
        a[i] = x * b[i] + (1.0 - x) * a[i];
}

namespace {

// out rows [i0, i0 + 4) = a rows times b, for an n x n b; the four output rows stay in
// registers column block by column block, so b is streamed once per four rows.
void MultiplyFourRows(const double* a, const double* b, double* out, int n, int i0)
{
    const double* a0 = a + static_cast<std::size_t>(i0) * n;
    const double* a1 = a0 + n;
    const double* a2 = a1 + n;
    const double* a3 = a2 + n;
    double* o0 = out + static_cast<std::size_t>(i0) * n;
    double* o1 = o0 + n;
    double* o2 = o1 + n;
    double* o3 = o2 + n;
    constexpr int kBlock = 4;
    int j = 0;
    for (; j + kBlock <= n; j += kBlock) {
        double c0[kBlock] = {}, c1[kBlock] = {}, c2[kBlock] = {}, c3[kBlock] = {};
        for (int k = 0; k < n; ++k) {
            const double* bk = b + static_cast<std::size_t>(k) * n + j;
            const double x0 = a0[k], x1 = a1[k], x2 = a2[k], x3 = a3[k];
            for (int t = 0; t < kBlock; ++t) {
                c0[t] += x0 * bk[t];
                c1[t] += x1 * bk[t];
                c2[t] += x2 * bk[t];
                c3[t] += x3 * bk[t];
            }
        }
        for (int t = 0; t < kBlock; ++t) {
            o0[j + t] = c0[t];
            o1[j + t] = c1[t];
            o2[j + t] = c2[t];
            o3[j + t] = c3[t];
        }
    }
    for (; j < n; ++j) {
        double c0 = 0, c1 = 0, c2 = 0, c3 = 0;
        for (int k = 0; k < n; ++k) {
            const double bkj = b[static_cast<std::size_t>(k) * n + j];
            c0 += a0[k] * bkj;
            c1 += a1[k] * bkj;
            c2 += a2[k] * bkj;
            c3 += a3[k] * bkj;
        }
        o0[j] = c0;
        o1[j] = c1;
        o2[j] = c2;
        o3[j] = c3;
    }
}

void MultiplyOneRow(const double* a, const double* b, double* out, int n, int i)
{
    const double* ai = a + static_cast<std::size_t>(i) * n;
    double* oi = out + static_cast<std::size_t>(i) * n;
    for (int j = 0; j < n; ++j)
        oi[j] = 0.0;
    for (int k = 0; k < n; ++k) {
        const double x = ai[k];
        const double* bk = b + static_cast<std::size_t>(k) * n;
        for (int j = 0; j < n; ++j)
            oi[j] += x * bk[j];
    }
}

} // namespace

void DenseMatrix::Multiply(const DenseMatrix& other, DenseMatrix& out) const
{
    assert(other.rows_ == columns_ && other.columns_ == columns_);
    assert(&out != &other);
    Shape(out);
    if (rows_ == 0)
        return;
    if (rows_ == columns_) {
        const int n = columns_;
        int i = 0;
        for (; i + 4 <= n; i += 4)
            MultiplyFourRows(data_.data(), other.data_.data(), out.data_.data(), n, i);
        for (; i < n; ++i)
            MultiplyOneRow(data_.data(), other.data_.data(), out.data_.data(), n, i);
        return;
    }
    // Rectangular left operand: plain row loop.
    for (int i = 0; i < rows_; ++i) {
        const double* ai = (*this)[i];
        double* oi = out[i];
        for (int j = 0; j < columns_; ++j)
            oi[j] = 0.0;
        for (int k = 0; k < columns_; ++k) {
            const double x = ai[k];
            const double* bk = other[k];
            for (int j = 0; j < columns_; ++j)
                oi[j] += x * bk[j];
        }
    }
}

bool LuDecompose(DenseMatrix& a, std::vector<int>& permutation)
{
    const int n = a.Rows();
    permutation.assign(static_cast<std::size_t>(n), 0);
    std::vector<double> scale(static_cast<std::size_t>(n));
    const double singular = n * std::numeric_limits<double>::epsilon();
    for (int i = 0; i < n; ++i) {
        double largest = 0.0;
        const double* row = a[i];
        for (int j = 0; j < n; ++j) {
            if (!std::isfinite(row[j]))
                return false;
            largest = std::fmax(largest, std::fabs(row[j]));
        }
        if (largest == 0.0)
            return false; // a zero row
        scale[static_cast<std::size_t>(i)] = 1.0 / largest;
    }
    for (int j = 0; j < n; ++j) {
        // Upper triangle of column j, rows above the diagonal.
        for (int i = 0; i < j; ++i) {
            double* ai = a[i];
            double sum = ai[j];
            for (int k = 0; k < i; ++k)
                sum -= ai[k] * a[k][j];
            ai[j] = sum;
        }
        // Pivot candidates of rows j and below; the largest scaled one wins, a later row on ties.
        double largest = 0.0;
        int pivot = j;
        for (int i = j; i < n; ++i) {
            double* ai = a[i];
            double sum = ai[j];
            for (int k = 0; k < j; ++k)
                sum -= ai[k] * a[k][j];
            ai[j] = sum;
            const double figure = scale[static_cast<std::size_t>(i)] * std::fabs(sum);
            if (figure >= largest) {
                largest = figure;
                pivot = i;
            }
        }
        if (pivot != j) {
            double* rp = a[pivot];
            double* rj = a[j];
            for (int k = 0; k < n; ++k)
                std::swap(rp[k], rj[k]);
            scale[static_cast<std::size_t>(pivot)] = scale[static_cast<std::size_t>(j)];
        }
        permutation[static_cast<std::size_t>(j)] = pivot;
        const double diagonal = a[j][j];
        // The scaled pivot is relative to its row's largest element: at rounding-error size
        // the matrix is singular and its "inverse" would be noise of huge magnitude.
        if (largest <= singular || !std::isfinite(diagonal))
            return false;
        if (j != n - 1) {
            const double inverse = 1.0 / diagonal;
            for (int i = j + 1; i < n; ++i)
                a[i][j] *= inverse;
        }
    }
    return true;
}

void LuBackSubstitute(const DenseMatrix& lu, const std::vector<int>& permutation, double* b)
{
    const int n = lu.Rows();
    int first = -1; // first nonzero entry of b; the forward sums skip the zeros before it
    for (int i = 0; i < n; ++i) {
        const int p = permutation[static_cast<std::size_t>(i)];
        double sum = b[p];
        b[p] = b[i];
        if (first >= 0) {
            const double* row = lu[i];
            for (int k = first; k < i; ++k)
                sum -= row[k] * b[k];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
        const double* row = lu[i];
        double sum = b[i];
        for (int k = i + 1; k < n; ++k)
            sum -= row[k] * b[k];
        b[i] = sum / row[i];
    }
}

bool DenseMatrix::Invert(DenseMatrix& out) const
{
    assert(rows_ == columns_);
    assert(&out != this);
    const int n = rows_;
    if (n == 0 || rows_ != columns_)
        return false;
    // Work buffers are kept per thread between calls, so repeated inversions of one basis
    // allocate nothing.
    thread_local DenseMatrix work;
    thread_local DenseMatrix result;
    thread_local std::vector<int> permutation;
    thread_local std::vector<double> column;
    CopyTo(work);
    if (!LuDecompose(work, permutation))
        return false;
    Shape(result);
    column.resize(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) {
        std::fill(column.begin(), column.end(), 0.0);
        column[static_cast<std::size_t>(c)] = 1.0;
        LuBackSubstitute(work, permutation, column.data());
        for (int i = 0; i < n; ++i) {
            if (!std::isfinite(column[static_cast<std::size_t>(i)]))
                return false;
            result[i][c] = column[static_cast<std::size_t>(i)];
        }
    }
    result.CopyTo(out);
    return true;
}

double DenseMatrix::WeightedColumnSum(int column, const DenseMatrix& weights) const
{
    double sum = 0.0;
    for (int k = 0; k < rows_; ++k)
        sum += (*this)[k][column] * weights[k][k];
    return sum;
}

double DenseMatrix::ColumnDot(int column, const DenseMatrix& other) const
{
    double sum = 0.0;
    for (int k = 0; k < rows_; ++k)
        sum += (*this)[k][column] * other[k][column];
    return sum;
}

std::string DenseMatrix::FormatRows() const
{
    std::string text;
    text.reserve(static_cast<std::size_t>(rows_) * columns_ * 11);
    for (int i = 0; i < rows_; ++i) {
        const double* row = (*this)[i];
        for (int j = 0; j < columns_; ++j) {
            text += XmlFormatDouble(row[j]);
            text += ", ";
        }
        text += '\n';
    }
    return text;
}

bool DenseMatrix::Dump(const std::string& path, const std::string& title, bool append) const
{
    if (path.empty())
        return true;
    std::FILE* file = std::fopen(path.c_str(), append ? "a" : "w");
    if (!file)
        return false;
    std::string text;
    if (append)
        text += '\n';
    text += '"';
    text += title;
    text += '"';
    for (int i = 0; i < rows_; ++i) {
        text += '\n';
        const double* row = (*this)[i];
        for (int j = 0; j < columns_; ++j) {
            text += XmlFormatDouble(row[j]);
            text += ", ";
        }
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

void BsdfMatrixSet::CopyTo(BsdfMatrixSet& out) const
{
    Tf.CopyTo(out.Tf);
    Tb.CopyTo(out.Tb);
    Rf.CopyTo(out.Rf);
    Rb.CopyTo(out.Rb);
}
