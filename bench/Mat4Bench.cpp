// Mat4 products and point transforms through the four-lane kernels against
// the portable scalar kernels, on batches like a frame's node visits and
// batched vertices.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/Mat4.h"
#include "core/MatrixKernels.h"

namespace {

using mosaic::Mat4;

constexpr int kBatch = 1024;

std::vector<Mat4> randomMatrices(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
    std::vector<Mat4> out(kBatch);
    for (Mat4& m : out) {
        for (float& v : m.m) v = dist(rng);
    }
    return out;
}

// The kernels inlined into a tight loop over independent products. At -O3 the
// compiler vectorises the scalar kernels across neighbouring iterations here,
// so this shows the best case of the portable code rather than its usual
// cost.
template <typename Kernels>
void BM_Multiply(benchmark::State& state) {
    const std::vector<Mat4> a = randomMatrices(1);
    const std::vector<Mat4> b = randomMatrices(2);
    std::vector<Mat4> dst(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) Kernels::multiply(a[i].m, b[i].m, dst[i].m);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// One product per out-of-line call, as the engine makes them (Mat4::multiply
// is not inline): the compiler cannot interleave neighbouring products.
template <typename Kernels>
__attribute__((noinline)) void multiplyOnce(const float* a, const float* b, float* dst) {
    Kernels::multiply(a, b, dst);
}

template <typename Kernels>
__attribute__((noinline)) void transformOnce(const float* m, float x, float y, float z, float* dst) {
    Kernels::transformComponents(m, x, y, z, 1.0f, dst);
}

template <typename Kernels>
void BM_MultiplyPerCall(benchmark::State& state) {
    const std::vector<Mat4> a = randomMatrices(1);
    const std::vector<Mat4> b = randomMatrices(2);
    std::vector<Mat4> dst(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) multiplyOnce<Kernels>(a[i].m, b[i].m, dst[i].m);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

template <typename Kernels>
void BM_TransformPointPerCall(benchmark::State& state) {
    const Mat4 m = randomMatrices(4)[0];
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
    std::vector<float> in(3 * kBatch);
    for (float& v : in) v = dist(rng);
    std::vector<float> out(3 * kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) transformOnce<Kernels>(m.m, in[3 * i], in[3 * i + 1], in[3 * i + 2], &out[3 * i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Chained in place, as a node's model-view is built from its parent's.
template <typename Kernels>
void BM_MultiplyInPlaceChain(benchmark::State& state) {
    const std::vector<Mat4> b = randomMatrices(3);
    Mat4 acc;
    for (auto _ : state) {
        acc.assignIdentity();
        for (int i = 0; i < kBatch; ++i) Kernels::multiply(acc.m, b[i].m, acc.m);
        benchmark::DoNotOptimize(acc.m);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// One matrix, many points, inlined into the loop (see BM_Multiply).
template <typename Kernels>
void BM_TransformPoint(benchmark::State& state) {
    const Mat4 m = randomMatrices(4)[0];
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
    std::vector<float> in(3 * kBatch);
    for (float& v : in) v = dist(rng);
    std::vector<float> out(3 * kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            Kernels::transformComponents(m.m, in[3 * i], in[3 * i + 1], in[3 * i + 2], 1.0f, &out[3 * i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK_TEMPLATE(BM_Multiply, mosaic::MatrixKernels)->Name("MultiplyBatchInlined/kernels");
BENCHMARK_TEMPLATE(BM_Multiply, mosaic::MatrixKernelsScalar)->Name("MultiplyBatchInlined/scalar");
BENCHMARK_TEMPLATE(BM_MultiplyPerCall, mosaic::MatrixKernels)->Name("MultiplyPerCall/kernels");
BENCHMARK_TEMPLATE(BM_MultiplyPerCall, mosaic::MatrixKernelsScalar)->Name("MultiplyPerCall/scalar");
BENCHMARK_TEMPLATE(BM_TransformPointPerCall, mosaic::MatrixKernels)->Name("TransformPointPerCall/kernels");
BENCHMARK_TEMPLATE(BM_TransformPointPerCall, mosaic::MatrixKernelsScalar)->Name("TransformPointPerCall/scalar");
BENCHMARK_TEMPLATE(BM_MultiplyInPlaceChain, mosaic::MatrixKernels)->Name("MultiplyInPlaceChain/kernels");
BENCHMARK_TEMPLATE(BM_MultiplyInPlaceChain, mosaic::MatrixKernelsScalar)->Name("MultiplyInPlaceChain/scalar");
BENCHMARK_TEMPLATE(BM_TransformPoint, mosaic::MatrixKernels)->Name("TransformPointBatchInlined/kernels");
BENCHMARK_TEMPLATE(BM_TransformPoint, mosaic::MatrixKernelsScalar)->Name("TransformPointBatchInlined/scalar");

// The public Mat4 entry points (which use the compile-time choice).
void BM_Mat4Multiply(benchmark::State& state) {
    const std::vector<Mat4> a = randomMatrices(6);
    const std::vector<Mat4> b = randomMatrices(7);
    std::vector<Mat4> dst(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) Mat4::multiply(a[i], b[i], &dst[i]);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Mat4Multiply)->Name("Mat4::multiply");

void BM_Mat4TransformPoint(benchmark::State& state) {
    const Mat4 m = randomMatrices(8)[0];
    std::vector<mosaic::Vec3> points(kBatch, mosaic::Vec3(1, 2, 3));
    for (auto _ : state) {
        for (auto& p : points) m.transformPoint(&p);
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Mat4TransformPoint)->Name("Mat4::transformPoint");

}  // namespace

BENCHMARK_MAIN();
