/*
 * Does the arithmetic on row-major matrices and offers two separate routes to solving a linear
 * system. Multiply, Invert and ScaledLu pass raw storage to the kernel table in use, while
 * LuDecompose and LuBackSubstitute are plain loops that don't depend on it. Operations with an
 * output matrix first give it the right shape through Shape, then overwrite its elements. A solve
 * needs a successful Factor before it, and LuBackSubstitute needs both the matrix and the
 * permutation that LuDecompose left.
 */
#include "glzsys/bsdf/DenseMatrix.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>

#include "glzsys/bsdf/DenseKernels.h"
#include "base/xml/XmlWriter.h"
#include "platform/paths/OutputFileCheck.h"

DenseMatrix::DenseMatrix(int rows, int columns)
{
    Resize(rows, columns);
}

void DenseMatrix::Resize(int rows, int columns)
{
    if (rows <= 0 || columns <= 0) {
        rows_ = columns_ = 0;
        // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
        std::vector<double>().swap(data_);
        return;
    }
    rows_ = rows;
    columns_ = columns;
    // The storage a matrix has is used again: a matrix resized on every wavelength would
    // otherwise take fresh memory from the system each time, which costs more than zeroing it.
    data_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0.0);
}

// An output that already has the right shape keeps its old contents, so every caller must write
// all elements afterwards.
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
    // A matrix that is not square has a diagonal as long as its shorter side: 2 x 3 sets [0][0]
    // and [1][1].
    const int n = rows_ < columns_ ? rows_ : columns_;
    for (int i = 0; i < n; ++i)
        (*this)[i][i] = value;
}

void DenseMatrix::SetFromArray(const double* source, bool rowMajor)
{
    // The matrix must already have its size, and source must hold rows x columns values. In a 2 x
    // 3 matrix, [0][1] comes from source[1] in row-major order and from source[2] otherwise.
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
    // Taken only after Shape, which may have moved the output's storage.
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

// x is not clamped. With x = 0.25, an element 2 here and 4 in other becomes 0.25 * 4 + 0.75 * 2 =
// 2.5.
void DenseMatrix::Blend(const DenseMatrix& other, double x)
{
    assert(other.rows_ == rows_ && other.columns_ == columns_);
    const std::size_t n = data_.size();
    const double* b = other.data_.data();
    double* a = data_.data();
    for (std::size_t i = 0; i < n; ++i)
        a[i] = x * b[i] + (1.0 - x) * a[i];
}

void DenseMatrix::Multiply(const DenseMatrix& other, DenseMatrix& out) const
{
    assert(other.rows_ == columns_ && other.columns_ == columns_);
    // The kernel writes the product straight into out without a temporary, so an operand used as
    // output would be overwritten while still being read.
    assert(&out != &other);
    Shape(out);
    if (rows_ == 0)
        return;
    ActiveDenseKernels().multiply(data_.data(), other.data_.data(), out.data_.data(), rows_, columns_);
}

// Works column by column. Afterwards U stands on and above the diagonal and L below it, with L's
// unit diagonal implied. permutation[j] is the row exchanged with row j at step j, not a final row
// order. A refusal at a pivot leaves a partly overwritten.
bool LuDecompose(DenseMatrix& a, std::vector<int>& permutation)
{
    const int n = a.Rows();
    permutation.assign(static_cast<std::size_t>(n), 0);
    std::vector<double> scale(static_cast<std::size_t>(n));
    const double singular = n * std::numeric_limits<double>::epsilon();
    // All rows are checked before any is changed, so a zero row or a non-finite element is refused
    // with a still intact.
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
            // Row i's multipliers left of the diagonal and column j's entries above row i are
            // final by now, which is why i must run upwards.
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
            // Scaling makes candidates comparable: a 1 in the row (1, 1000) counts as 0.001 and
            // loses to a 1 in the row (1, 1).
            const double figure = scale[static_cast<std::size_t>(i)] * std::fabs(sum);
            if (figure >= largest) {
                largest = figure;
                pivot = i;
            }
        }
        if (pivot != j) {
            // Whole rows are exchanged, including the multipliers already stored, so L stays
            // consistent with the final row order.
            double* rp = a[pivot];
            double* rj = a[j];
            for (int k = 0; k < n; ++k)
                std::swap(rp[k], rj[k]);
            // Row j is finished and its scale is not read again, so only the displaced row's scale
            // has to move.
            scale[static_cast<std::size_t>(pivot)] = scale[static_cast<std::size_t>(j)];
        }
        permutation[static_cast<std::size_t>(j)] = pivot;
        const double diagonal = a[j][j];
        // The scaled pivot is relative to its row's largest element: at rounding-error size
        // the matrix is singular and its "inverse" would be noise of huge magnitude.
        if (largest <= singular || !std::isfinite(diagonal))
            return false;
        if (j != n - 1) {
            // Dividing by the pivot turns the column into L's multipliers; the last column has
            // nothing below it.
            const double inverse = 1.0 / diagonal;
            for (int i = j + 1; i < n; ++i)
                a[i][j] *= inverse;
        }
    }
    return true;
}

// For the rows (0, 2) and (4, 0), LuDecompose leaves (4, 0) and (0, 2) with permutation (1, 1). b
// = (6, 8) becomes (8, 6) in the forward pass, then 6 / 2 = 3 and 8 / 4 = 2, so x = (2, 3).
void LuBackSubstitute(const DenseMatrix& lu, const std::vector<int>& permutation, double* b)
{
    const int n = lu.Rows();
    int first = -1; // first nonzero entry of b; the forward sums skip the zeros before it
    for (int i = 0; i < n; ++i) {
        // The exchanges are replayed in the order they were made. p is never less than i, so
        // solved entries before i stay in place.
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
    // Runs upwards because row i needs the unknowns after it. The divisor is not zero, as
    // LuDecompose refuses such a pivot.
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
    // Repeats the shape test as a refusal, since the assert disappears in release builds.
    if (n == 0 || rows_ != columns_)
        return false;
    // Written into a buffer first: a refused matrix leaves out as it was.
    thread_local std::vector<double> inverse;
    // Kept per thread, so repeated inversions of one size reuse the memory.
    inverse.resize(data_.size());
    if (!ActiveDenseKernels().invert(data_.data(), inverse.data(), n))
        return false;
    Shape(out);
    std::copy(inverse.begin(), inverse.end(), out.data_.begin());
    return true;
}

// The factorisation's state, made and freed by the kernels that work on it.
struct ScaledLu::Work {
    // Bound once at construction: the state goes back to the table that made it, even if another
    // table has become active since.
    const DenseKernels& kernels = ActiveDenseKernels();
    // Must stay declared after kernels, because members are initialised in declaration order and
    // this one calls through it.
    void* lu = kernels.luCreate();
    Work() = default;
    // A copy would free the same state twice.
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    ~Work() { kernels.luDestroy(lu); }
};

// These are defaulted here because unique_ptr needs the complete Work type to destroy it.
ScaledLu::ScaledLu() = default;
ScaledLu::~ScaledLu() = default;
ScaledLu::ScaledLu(ScaledLu&&) noexcept = default;
ScaledLu& ScaledLu::operator=(ScaledLu&&) noexcept = default;

bool ScaledLu::Factor(const DenseMatrix& m)
{
    assert(m.Rows() == m.Columns());
    // Cleared first, so a refused matrix leaves Size() at 0 and the solves' asserts catch its use.
    size_ = 0;
    const int n = m.Rows();
    if (n == 0 || m.Rows() != m.Columns())
        return false;
    // Made anew when the kernels in use changed since: the state is theirs.
    if (!work_ || &work_->kernels != &ActiveDenseKernels())
        work_ = std::make_unique<Work>();
    if (!work_->kernels.luFactor(work_->lu, m.Data(), n))
        return false;
    size_ = n;
    return true;
}

void ScaledLu::SolveRight(DenseMatrix& x) const
{
    assert(size_ > 0 && x.Columns() == size_);
    if (x.Rows() == 0)
        return;
    // Goes through the table that made the factorisation, not the one active now.
    work_->kernels.luSolveRight(work_->lu, x.Data(), x.Rows(), size_);
}

void ScaledLu::SolveRight(std::vector<double>& v) const
{
    assert(size_ > 0 && v.size() == static_cast<std::size_t>(size_));
    // The vector is passed as a matrix of one row.
    work_->kernels.luSolveRight(work_->lu, v.data(), 1, size_);
}

void ScaledLu::SolveLeft(DenseMatrix& x) const
{
    assert(size_ > 0 && x.Rows() == size_);
    if (x.Columns() == 0)
        return;
    // Although this method is const, the kernel writes to a buffer inside the factorisation's
    // state, so threads must not share one ScaledLu for simultaneous solves.
    work_->kernels.luSolveLeft(work_->lu, x.Data(), size_, x.Columns());
}

// Only the diagonal of weights is read; it needs at least as many rows and columns as this matrix
// has rows.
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
    std::FILE* file = OpenOutputFile(path, append ? "a" : "w");
    if (!file)
        return false;
    std::string text;
    if (append)
        text += '\n';
    text += '"';
    text += title;
    text += '"';
    for (int i = 0; i < rows_; ++i) {
        // The break comes before each row, which ends the title line and leaves none after the
        // last row.
        text += '\n';
        const double* row = (*this)[i];
        for (int j = 0; j < columns_; ++j) {
            text += XmlFormatDouble(row[j]);
            text += ", ";
        }
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // because buffered data may fail to reach the file only then.
    return std::fclose(file) == 0 && written;
}

void BsdfMatrixSet::CopyTo(BsdfMatrixSet& out) const
{
    Tf.CopyTo(out.Tf);
    Tb.CopyTo(out.Tb);
    Rf.CopyTo(out.Rf);
    Rb.CopyTo(out.Rb);
}
