// Time of one band of a cell's BSDF (both sides, the full Klems basis) per ray count: from the
// lowest count the cellular-shade settings take to the default of 1000 and beyond. The smoke run
// (FENRIK_BENCH_SMOKE) times the lowest two only.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "CellTracer.h"
#include "base/HoneycombRayFloor.h"

namespace {

// A cell of one period (x and y from -0.5 to 0.5, depth 1): two crossed walls of a fabric that
// reflects half and passes a quarter of what reaches it, diffusely.
const lvxscat::CellScene& Cell()
{
    static const lvxscat::CellScene scene = [] {
        lvxscat::CellScene s;
        lvxscat::ReadMgfText("m wall =\nrd 0.5\ntd 0.25\nm\nm wall\n"
                             "v a =\np 0 -0.5 0\nv b =\np 0 0.5 0\nv c =\np 0 0.5 -1\nv d =\np 0 -0.5 -1\n"
                             "f a b c d\n"
                             "v e =\np -0.5 0 0\nv f =\np 0.5 0 0\nv g =\np 0.5 0 -1\nv h =\np -0.5 0 -1\n"
                             "f e f g h\n",
                             "cell.mgf", s);
        return s;
    }();
    return scene;
}

void BM_TraceCellPerRayCount(benchmark::State& state)
{
    const AngleBasis basis = lvxscat::FullKlemsBasis();
    lvxscat::TraceOptions options;
    options.raysPerPatch = static_cast<int>(state.range(0));
    options.seed = 5;
    for (auto _ : state) {
        const lvxscat::TraceResult r = lvxscat::TraceCell(Cell(), lvxscat::SampleBox{}, basis, options);
        benchmark::DoNotOptimize(r.bsdf.Tf.HasStorage());
    }
    state.counters["rays per direction"] = static_cast<double>(options.raysPerPatch);
}

void RayCounts(benchmark::internal::Benchmark* b)
{
    const bool smoke = std::getenv("FENRIK_BENCH_SMOKE") != nullptr;
    const int floor = kMinHoneycombRayCount;
    for (const int rays : {floor, 2 * floor, 4 * floor}) {
        if (smoke && rays > 2 * floor)
            break;
        b->Arg(rays);
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_TraceCellPerRayCount)->Apply(RayCounts);
BENCHMARK_MAIN();
