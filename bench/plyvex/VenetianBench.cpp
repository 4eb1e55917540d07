// One venetian device call on the full basis: with the slat cell computed afresh (the first
// band of a run) and with it taken from the view-factor buffer (every later band).
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/plyvex/Plyvex.h"

namespace {

struct FullBasis {
    std::vector<double> thetas{0, 10, 20, 30, 40, 50, 60, 70, 82.5};
    std::vector<int> counts{1, 8, 16, 20, 24, 24, 24, 16, 12};
    std::vector<double> phis;
    int n = 0;
    FullBasis()
    {
        for (int c : counts) {
            for (int k = 0; k < c; ++k)
                phis.push_back(std::floor(360.0 * k / c));
            n += c;
        }
    }
};

void Call(const FullBasis& b, std::vector<double>* m, ViewFactorBufferHandle buffer, int mode, double rTop)
{
    double tir[4];
    const int result = venetian(25.4, 20.0, 45.0, 0.0, 40.0, 5, rTop, 0.5, 0.05, 0.9, 0.9, 0.0,
                                static_cast<int>(b.thetas.size()), b.counts.data(), b.thetas.data(),
                                b.phis.data(), m[0].data(), m[1].data(), m[2].data(), m[3].data(), &tir[0],
                                &tir[1], &tir[2], &tir[3], 0, 0, 0, 0, 0, 0, 0, 0, mode, 1, 2, 0, 0, buffer, 0,
                                "", "", 0, 0);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(m[0].data());
}

// The basis, four result arrays and a view-factor buffer for one benchmark.
struct Bench {
    FullBasis basis;
    std::vector<double> m[4];
    ViewFactorBufferHandle buffer = createvfbuffer();
    Bench()
    {
        for (auto& x : m)
            x.resize(static_cast<std::size_t>(basis.n) * basis.n);
    }
    ~Bench() { freevfbuffer(buffer); }
};

void BM_VenetianFullBasisNewGeometry(benchmark::State& state)
{
    Bench b;
    for (auto _ : state)
        Call(b.basis, b.m, b.buffer, 1, 0.7);
}

void BM_VenetianFullBasisReusedGeometry(benchmark::State& state)
{
    Bench b;
    Call(b.basis, b.m, b.buffer, 1, 0.7);
    double r = 0.5;
    for (auto _ : state) {
        Call(b.basis, b.m, b.buffer, 2, r);
        r = r > 0.8 ? 0.5 : r + 0.01; // another band each time
    }
}

} // namespace

BENCHMARK(BM_VenetianFullBasisNewGeometry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VenetianFullBasisReusedGeometry)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
