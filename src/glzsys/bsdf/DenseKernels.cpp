// The Eigen side of DenseMatrix and ScaledLu. Built into the glazing-system library for the
// baseline processor and, with FENRIK_DENSE_KERNELS_WIDE, into a shared library of its own
// for processors with AVX2 and FMA (the build gives that library only its entry point).
#include "glzsys/bsdf/DenseKernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include <Eigen/Core>
#include <Eigen/LU>

namespace {

using RowMajorMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ConstMap = Eigen::Map<const RowMajorMatrix>;
using Map = Eigen::Map<RowMajorMatrix>;

// Eigen blocks its products and triangular solves by the cache sizes it reads from the
// processor, and the block along the summed dimension sets the order of the sums: with the
// processor's sizes the last bits of the results would depend on the machine. Every kernel
// first puts these fixed sizes (a processor's with a 48 KiB first-level data cache) in place,
// again if anything changed them since; under a lock, as the kernels run on many threads.
constexpr std::ptrdiff_t kBlockingL1 = 48 * 1024;
constexpr std::ptrdiff_t kBlockingL2 = 1024 * 1024;
constexpr std::ptrdiff_t kBlockingL3 = 32 * 1024 * 1024;

void UseFixedBlocking()
{
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    if (Eigen::l1CacheSize() != kBlockingL1 || Eigen::l2CacheSize() != kBlockingL2 ||
        Eigen::l3CacheSize() != kBlockingL3)
        Eigen::setCpuCacheSizes(kBlockingL1, kBlockingL2, kBlockingL3);
}

void Multiply(const double* a, const double* b, double* out, int rows, int n)
{
    UseFixedBlocking();
    Map(out, rows, n).noalias() = ConstMap(a, rows, n) * ConstMap(b, n, n);
}

// The scaling that makes every row's largest element 1; false for a non-finite element or a
// zero row.
bool RowScale(const ConstMap& a, Eigen::VectorXd& scale)
{
    // One pass over the (row-major) storage: each row's largest magnitude, and whether every
    // element is finite (an infinite or NaN element fails the comparison).
    const Eigen::Index rows = a.rows(), columns = a.cols();
    scale.resize(rows);
    bool finite = true;
    for (Eigen::Index i = 0; i < rows; ++i) {
        const double* row = a.data() + i * columns;
        double largest = 0.0;
        for (Eigen::Index j = 0; j < columns; ++j) {
            const double v = std::fabs(row[j]);
            finite &= v <= std::numeric_limits<double>::max();
            largest = v > largest ? v : largest;
        }
        scale[i] = largest;
    }
    if (!finite)
        return false;
    if ((scale.array() == 0.0).any())
        return false; // a zero row
    scale = scale.cwiseInverse();
    return true;
}

// The scaled pivot is relative to its row's largest element: at rounding-error size the matrix
// is singular and its "inverse" would be noise of huge magnitude.
template <typename Lu>
bool PivotsAreSound(const Lu& lu, int n)
{
    const double singular = n * std::numeric_limits<double>::epsilon();
    const auto diagonal = lu.matrixLU().diagonal();
    for (int j = 0; j < n; ++j)
        if (!(std::fabs(diagonal[j]) > singular))
            return false;
    return true;
}

bool Invert(const double* data, double* out, int n)
{
    UseFixedBlocking();
    // Partial pivoting on the matrix whose rows are scaled to a largest element of 1 is the
    // factorisation with implicit row scaling: A^-1 = (D A)^-1 D. Work buffers are kept per
    // thread between calls, so repeated inversions of one basis allocate little.
    thread_local RowMajorMatrix scaled;
    thread_local RowMajorMatrix inverse;
    thread_local Eigen::VectorXd rowScale;
    const ConstMap a(data, n, n);
    if (!RowScale(a, rowScale))
        return false;
    scaled.noalias() = rowScale.asDiagonal() * a;
    const Eigen::PartialPivLU<Eigen::Ref<RowMajorMatrix>> lu(scaled);
    if (!PivotsAreSound(lu, n))
        return false;
    inverse.noalias() = lu.inverse();
    if (!inverse.allFinite())
        return false;
    Map(out, n, n).noalias() = inverse * rowScale.asDiagonal();
    return true;
}

struct LuWork {
    Eigen::PartialPivLU<RowMajorMatrix> lu;
    Eigen::VectorXd rowScale;
    RowMajorMatrix permuted;
};

void* LuCreate()
{
    return new LuWork;
}

void LuDestroy(void* lu)
{
    delete static_cast<LuWork*>(lu);
}

bool LuFactor(void* work, const double* m, int n)
{
    UseFixedBlocking();
    LuWork& w = *static_cast<LuWork*>(work);
    const ConstMap a(m, n, n);
    if (!RowScale(a, w.rowScale))
        return false;
    w.lu.compute(w.rowScale.asDiagonal() * a);
    return PivotsAreSound(w.lu, n);
}

// x = x inverse(M) for M = D^-1 P^-1 L U (D the row scaling): x inverse(U) inverse(L) P D.
void LuSolveRight(void* work, double* data, int rows, int n)
{
    UseFixedBlocking();
    LuWork& w = *static_cast<LuWork*>(work);
    Map x(data, rows, n);
    w.lu.matrixLU().triangularView<Eigen::Upper>().solveInPlace<Eigen::OnTheRight>(x);
    w.lu.matrixLU().triangularView<Eigen::UnitLower>().solveInPlace<Eigen::OnTheRight>(x);
    // x P D in one pass: column c of x P is column indices[c] of x.
    const auto& indices = w.lu.permutationP().indices();
    thread_local std::vector<double> row;
    row.resize(static_cast<std::size_t>(n));
    for (int r = 0; r < rows; ++r) {
        double* xr = data + static_cast<std::size_t>(r) * static_cast<std::size_t>(n);
        std::copy(xr, xr + n, row.begin());
        for (int c = 0; c < n; ++c)
            xr[c] = row[static_cast<std::size_t>(indices[c])] * w.rowScale[c];
    }
}

// inverse(M) b = inverse(U) inverse(L) P D b.
void LuSolveLeft(void* work, double* data, int n, int columns)
{
    UseFixedBlocking();
    LuWork& w = *static_cast<LuWork*>(work);
    Map b(data, n, columns);
    w.permuted.noalias() = w.lu.permutationP() * (w.rowScale.asDiagonal() * b);
    w.lu.matrixLU().triangularView<Eigen::UnitLower>().solveInPlace(w.permuted);
    w.lu.matrixLU().triangularView<Eigen::Upper>().solveInPlace(w.permuted);
    b = w.permuted;
}

#ifdef FENRIK_DENSE_KERNELS_WIDE
constexpr const char* kName = "AVX2+FMA";
#else
constexpr const char* kName = "baseline";
#endif

const DenseKernels kKernels{kName, Multiply, Invert, LuCreate, LuDestroy, LuFactor, LuSolveRight, LuSolveLeft};

} // namespace

#ifdef FENRIK_DENSE_KERNELS_WIDE

// The wide library's only exported symbol. Called only where the processor has its units.
extern "C" __attribute__((visibility("default"))) const DenseKernels* FenrikWideDenseKernels()
{
    return &kKernels;
}

#else

#ifdef FENRIK_HAVE_WIDE_DENSE_KERNELS
extern "C" const DenseKernels* FenrikWideDenseKernels();
#endif

const DenseKernels& BaselineDenseKernels()
{
    return kKernels;
}

const DenseKernels* WideDenseKernels()
{
#ifdef FENRIK_HAVE_WIDE_DENSE_KERNELS
    // The processor test reads the operating system's support of the wide registers too.
    static const DenseKernels* const wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? FenrikWideDenseKernels()
                                                                              : nullptr;
    }();
    return wide;
#else
    return nullptr;
#endif
}

namespace {
std::atomic<const DenseKernels*>& Active()
{
    static std::atomic<const DenseKernels*> active{WideDenseKernels() ? WideDenseKernels() : &BaselineDenseKernels()};
    return active;
}
} // namespace

const DenseKernels& ActiveDenseKernels()
{
    return *Active().load(std::memory_order_relaxed);
}

void SetActiveDenseKernels(const DenseKernels& kernels)
{
    Active().store(&kernels, std::memory_order_relaxed);
}

#endif
