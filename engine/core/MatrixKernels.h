// The four-lane float kernels every matrix product, scalar product,
// transpose, vector transform and cross product runs through. Two sets exist:
// SSE (x86-64) and a portable scalar one; `MatrixKernels` names the set chosen
// at compile time (define MOSAIC_SCALAR_MATRIX_KERNELS to force the portable
// set), and both stay visible so tests and benchmarks can compare them.
// Pure functions on raw column-major floats; safe from any thread.
//
// Every kernel loads all its inputs before it stores anything, so an output
// may alias an input (in-place products need no copy). They are inline
// because they run for every node visit and batched vertex.
#pragma once

#if !defined(MOSAIC_SCALAR_MATRIX_KERNELS) && (defined(__SSE__) || defined(__x86_64__) || defined(_M_X64))
#define MOSAIC_MATRIX_KERNELS_SSE 1
#include <xmmintrin.h>
#endif

namespace mosaic {

struct MatrixKernelsScalar {
    // dst = m1 x m2; each output column is accumulated over the columns of m1
    // in the order 0, 1, 2, 3, the same order as the vector set.
    static void multiply(const float* m1, const float* m2, float* dst) {
        float a[16];
        float b[16];
        for (int i = 0; i < 16; ++i) {
            a[i] = m1[i];
            b[i] = m2[i];
        }
        for (int col = 0; col < 4; ++col) {
            for (int row = 0; row < 4; ++row) {
                float sum = a[row] * b[4 * col];
                sum = a[4 + row] * b[4 * col + 1] + sum;
                sum = a[8 + row] * b[4 * col + 2] + sum;
                sum = a[12 + row] * b[4 * col + 3] + sum;
                dst[4 * col + row] = sum;
            }
        }
    }

    // dst = m1 x m2 for an m2 that moves within its xy plane (a 2D node's
    // transform): its first two columns have no z or w part, its third is
    // (0, 0, s, 0) and its fourth ends in 1. The terms that would be zero
    // are skipped; the others are summed in multiply's order, so the result
    // is multiply's.
    static void multiplyPlanar(const float* m1, const float* m2, float* dst) {
        float a[16];
        for (int i = 0; i < 16; ++i) a[i] = m1[i];
        const float b0 = m2[0], b1 = m2[1], b4 = m2[4], b5 = m2[5];
        const float b10 = m2[10], b12 = m2[12], b13 = m2[13], b14 = m2[14];
        for (int row = 0; row < 4; ++row) {
            dst[row] = a[4 + row] * b1 + a[row] * b0;
            dst[4 + row] = a[4 + row] * b5 + a[row] * b4;
            dst[8 + row] = a[8 + row] * b10;
            dst[12 + row] = a[12 + row] + (a[8 + row] * b14 + (a[4 + row] * b13 + a[row] * b12));
        }
    }

    static void multiplyByScalar(const float* m, float scalar, float* dst) {
        for (int i = 0; i < 16; ++i) dst[i] = m[i] * scalar;
    }

    static void transpose(const float* m, float* dst) {
        float t[16];
        for (int i = 0; i < 16; ++i) t[i] = m[i];
        for (int col = 0; col < 4; ++col) {
            for (int row = 0; row < 4; ++row) dst[4 * col + row] = t[4 * row + col];
        }
    }

    // The first three components of M (x, y, z, w).
    static void transformComponents(const float* m, float x, float y, float z, float w, float* dst) {
        const float rx = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
        const float ry = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
        const float rz = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
        dst[0] = rx;
        dst[1] = ry;
        dst[2] = rz;
    }

    // All four components of M v.
    static void transformVector(const float* m, const float* v, float* dst) {
        const float x = v[0], y = v[1], z = v[2], w = v[3];
        const float rx = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
        const float ry = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
        const float rz = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
        const float rw = m[3] * x + m[7] * y + m[11] * z + m[15] * w;
        dst[0] = rx;
        dst[1] = ry;
        dst[2] = rz;
        dst[3] = rw;
    }

    static void cross(const float* p, const float* q, float* dst) {
        const float x = p[1] * q[2] - p[2] * q[1];
        const float y = p[2] * q[0] - p[0] * q[2];
        const float z = p[0] * q[1] - p[1] * q[0];
        dst[0] = x;
        dst[1] = y;
        dst[2] = z;
    }
};

#if MOSAIC_MATRIX_KERNELS_SSE

struct MatrixKernelsSSE {
    static void multiply(const float* m1, const float* m2, float* dst) {
        const __m128 c0 = _mm_loadu_ps(m1);
        const __m128 c1 = _mm_loadu_ps(m1 + 4);
        const __m128 c2 = _mm_loadu_ps(m1 + 8);
        const __m128 c3 = _mm_loadu_ps(m1 + 12);
        const __m128 b0 = _mm_loadu_ps(m2);
        const __m128 b1 = _mm_loadu_ps(m2 + 4);
        const __m128 b2 = _mm_loadu_ps(m2 + 8);
        const __m128 b3 = _mm_loadu_ps(m2 + 12);
        _mm_storeu_ps(dst, column(c0, c1, c2, c3, b0));
        _mm_storeu_ps(dst + 4, column(c0, c1, c2, c3, b1));
        _mm_storeu_ps(dst + 8, column(c0, c1, c2, c3, b2));
        _mm_storeu_ps(dst + 12, column(c0, c1, c2, c3, b3));
    }

    static void multiplyPlanar(const float* m1, const float* m2, float* dst) {
        const __m128 c0 = _mm_loadu_ps(m1);
        const __m128 c1 = _mm_loadu_ps(m1 + 4);
        const __m128 c2 = _mm_loadu_ps(m1 + 8);
        const __m128 c3 = _mm_loadu_ps(m1 + 12);
        const __m128 r0 = _mm_add_ps(_mm_mul_ps(c1, _mm_set1_ps(m2[1])), _mm_mul_ps(c0, _mm_set1_ps(m2[0])));
        const __m128 r1 = _mm_add_ps(_mm_mul_ps(c1, _mm_set1_ps(m2[5])), _mm_mul_ps(c0, _mm_set1_ps(m2[4])));
        const __m128 r2 = _mm_mul_ps(c2, _mm_set1_ps(m2[10]));
        __m128 r3 = _mm_mul_ps(c0, _mm_set1_ps(m2[12]));
        r3 = _mm_add_ps(_mm_mul_ps(c1, _mm_set1_ps(m2[13])), r3);
        r3 = _mm_add_ps(_mm_mul_ps(c2, _mm_set1_ps(m2[14])), r3);
        r3 = _mm_add_ps(c3, r3);
        _mm_storeu_ps(dst, r0);
        _mm_storeu_ps(dst + 4, r1);
        _mm_storeu_ps(dst + 8, r2);
        _mm_storeu_ps(dst + 12, r3);
    }

    static void multiplyByScalar(const float* m, float scalar, float* dst) {
        const __m128 s = _mm_set1_ps(scalar);
        const __m128 c0 = _mm_loadu_ps(m);
        const __m128 c1 = _mm_loadu_ps(m + 4);
        const __m128 c2 = _mm_loadu_ps(m + 8);
        const __m128 c3 = _mm_loadu_ps(m + 12);
        _mm_storeu_ps(dst, _mm_mul_ps(c0, s));
        _mm_storeu_ps(dst + 4, _mm_mul_ps(c1, s));
        _mm_storeu_ps(dst + 8, _mm_mul_ps(c2, s));
        _mm_storeu_ps(dst + 12, _mm_mul_ps(c3, s));
    }

    static void transpose(const float* m, float* dst) {
        __m128 c0 = _mm_loadu_ps(m);
        __m128 c1 = _mm_loadu_ps(m + 4);
        __m128 c2 = _mm_loadu_ps(m + 8);
        __m128 c3 = _mm_loadu_ps(m + 12);
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        _mm_storeu_ps(dst, c0);
        _mm_storeu_ps(dst + 4, c1);
        _mm_storeu_ps(dst + 8, c2);
        _mm_storeu_ps(dst + 12, c3);
    }

    static void transformComponents(const float* m, float x, float y, float z, float w, float* dst) {
        const __m128 r = combine(m, _mm_set1_ps(x), _mm_set1_ps(y), _mm_set1_ps(z), _mm_set1_ps(w));
        // Exactly three floats: dst is often a Vec3.
        _mm_storel_pi(reinterpret_cast<__m64*>(dst), r);
        _mm_store_ss(dst + 2, _mm_movehl_ps(r, r));
    }

    static void transformVector(const float* m, const float* v, float* dst) {
        const __m128 in = _mm_loadu_ps(v);
        const __m128 r = combine(m, _mm_shuffle_ps(in, in, _MM_SHUFFLE(0, 0, 0, 0)),
                                 _mm_shuffle_ps(in, in, _MM_SHUFFLE(1, 1, 1, 1)),
                                 _mm_shuffle_ps(in, in, _MM_SHUFFLE(2, 2, 2, 2)),
                                 _mm_shuffle_ps(in, in, _MM_SHUFFLE(3, 3, 3, 3)));
        _mm_storeu_ps(dst, r);
    }

    static void cross(const float* p, const float* q, float* dst) {
        // Three-float inputs: a four-float load could read past a Vec3.
        const __m128 a = _mm_set_ps(0.0f, p[2], p[1], p[0]);
        const __m128 b = _mm_set_ps(0.0f, q[2], q[1], q[0]);
        const __m128 aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 aZXY = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 bZXY = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 r = _mm_sub_ps(_mm_mul_ps(aYZX, bZXY), _mm_mul_ps(aZXY, bYZX));
        _mm_storel_pi(reinterpret_cast<__m64*>(dst), r);
        _mm_store_ss(dst + 2, _mm_movehl_ps(r, r));
    }

private:
    // m1 times one column of m2, accumulated over m1's columns 0..3.
    static __m128 column(__m128 c0, __m128 c1, __m128 c2, __m128 c3, __m128 b) {
        __m128 r = _mm_mul_ps(c0, _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 0, 0, 0)));
        r = _mm_add_ps(_mm_mul_ps(c1, _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 1, 1))), r);
        r = _mm_add_ps(_mm_mul_ps(c2, _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 2, 2, 2))), r);
        r = _mm_add_ps(_mm_mul_ps(c3, _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 3, 3))), r);
        return r;
    }

    static __m128 combine(const float* m, __m128 x, __m128 y, __m128 z, __m128 w) {
        __m128 r = _mm_mul_ps(_mm_loadu_ps(m), x);
        r = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m + 4), y), r);
        r = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m + 8), z), r);
        r = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m + 12), w), r);
        return r;
    }
};

using MatrixKernels = MatrixKernelsSSE;

#else

using MatrixKernels = MatrixKernelsScalar;

#endif

}  // namespace mosaic
