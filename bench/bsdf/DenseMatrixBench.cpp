// 145 x 145 multiply and inverse: DenseMatrix against Eigen on the same matrices, in one run.
#include <random>

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include "glzsys/bsdf/DenseMatrix.h"

namespace {

// Rows and columns of every matrix here; Operands and the result matrices must agree on it, or the
// products no longer fit.
constexpr int kN = 145;

// Holds the same two matrices in both libraries' types. Each off-diagonal entry of a is below
// 1/145, so the 144 of them in a row sum to less than 1 while the diagonal is at least 1: a always
// has an inverse.
struct Operands {
    DenseMatrix a, b;
    Eigen::MatrixXd ea, eb;
    Operands() : a(kN, kN), b(kN, kN), ea(kN, kN), eb(kN, kN)
    {
        // The fixed seed gives the same matrices in every run, so times from different runs
        // compare.
        std::mt19937 random(145);
        std::uniform_real_distribution<double> value(0.0, 1.0);
        for (int i = 0; i < kN; ++i)
            for (int j = 0; j < kN; ++j) {
                // Diagonally dominant, like I - R1 R2 of the inter-reflection series.
                a[i][j] = value(random) / kN + (i == j ? 1.0 : 0.0);
                b[i][j] = value(random) / kN;
                ea(i, j) = a[i][j];
                eb(i, j) = b[i][j];
            }
    }
};

const Operands& Data()
{
    // Filled on the first call, ahead of the caller's timed loop, and shared as const; each
    // benchmark writes to its own out.
    static const Operands data;
    return data;
}

void BM_DenseMatrixMultiply(benchmark::State& state)
{
    const Operands& d = Data();
    DenseMatrix out;
    for (auto _ : state) {
        d.a.Multiply(d.b, out);
        benchmark::DoNotOptimize(out.Data());
        benchmark::ClobberMemory();
    }
}

void BM_EigenMultiply(benchmark::State& state)
{
    const Operands& d = Data();
    Eigen::MatrixXd out(kN, kN);
    for (auto _ : state) {
        // noalias writes the product straight into out without a temporary, which is right only
        // because out is neither operand.
        out.noalias() = d.ea * d.eb;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_DenseMatrixInvert(benchmark::State& state)
{
    const Operands& d = Data();
    DenseMatrix out;
    for (auto _ : state) {
        const bool ok = d.a.Invert(out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.Data());
        benchmark::ClobberMemory();
    }
}

void BM_EigenInvert(benchmark::State& state)
{
    const Operands& d = Data();
    Eigen::MatrixXd out(kN, kN);
    // Sized once here, so compute can reuse the storage in every pass.
    Eigen::PartialPivLU<Eigen::MatrixXd> lu(kN);
    for (auto _ : state) {
        lu.compute(d.ea);
        out.noalias() = lu.inverse();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// Eigen with row-major storage, the layout DenseMatrix keeps, factorised in place.
void BM_EigenInvertRowMajor(benchmark::State& state)
{
    using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    const Operands& d = Data();
    const RowMajor a = d.ea;
    RowMajor work(kN, kN), out(kN, kN);
    for (auto _ : state) {
        // The factorisation through Ref overwrites work, so each pass needs a fresh copy of a; the
        // copy is part of the measured time.
        work = a;
        const Eigen::PartialPivLU<Eigen::Ref<RowMajor>> lu(work);
        out.noalias() = lu.inverse();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_DenseMatrixMultiply);
BENCHMARK(BM_EigenMultiply);
BENCHMARK(BM_DenseMatrixInvert);
BENCHMARK(BM_EigenInvert);
BENCHMARK(BM_EigenInvertRowMajor);

BENCHMARK_MAIN();
