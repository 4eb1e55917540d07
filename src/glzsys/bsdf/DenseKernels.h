#pragma once
// The dense products and factorisations behind DenseMatrix and ScaledLu, as one table of
// functions on row-major storage. The same source is built twice: for the baseline processor
// into this library, and for processors with 256-bit vector and fused multiply-add units into a
// shared library of its own, whose symbols stay inside it. The table of the wider build is used
// when the processor has those units; both give the same results to rounding error.

struct DenseKernels {
    const char* name;
    // out (rows x n) = a (rows x n) * b (n x n).
    void (*multiply)(const double* a, const double* b, double* out, int rows, int n);
    // out = inverse of a (n x n), factorised with its rows scaled to a largest element of 1.
    // False for a non-finite element, a zero row or a pivot no larger than n x machine epsilon;
    // out is then not written.
    bool (*invert)(const double* a, double* out, int n);
    // A factorisation's working state, owned by the table that made it.
    void* (*luCreate)();
    void (*luDestroy)(void* lu);
    // Factorises m (n x n) as invert does; false for the matrices invert refuses.
    bool (*luFactor)(void* lu, const double* m, int n);
    // x (rows x n) = x inverse(M), in place.
    void (*luSolveRight)(void* lu, double* x, int rows, int n);
    // x (n x columns) = inverse(M) x, in place.
    void (*luSolveLeft)(void* lu, double* x, int n, int columns);
};

// The baseline build, on every processor.
const DenseKernels& BaselineDenseKernels();
// The wider build, or null when it is not built or the processor lacks its units.
const DenseKernels* WideDenseKernels();
// The table in use: the wider build where there is one, else the baseline.
const DenseKernels& ActiveDenseKernels();
// Makes kernels the table in use, for comparisons of the two builds; factorisations made
// before keep the table that made them.
void SetActiveDenseKernels(const DenseKernels& kernels);
