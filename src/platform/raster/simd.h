// The vector instructions of the raster kernels: SSE2 everywhere (the web build's compiler
// maps it onto WebAssembly SIMD) and, on x86-64, AVX2 kernels chosen at run time where the
// processor has them.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>
#define STACKEL_AVX2_KERNELS 1
#else
#include <emmintrin.h>
#define STACKEL_AVX2_KERNELS 0
#endif

namespace stackel {

inline bool ProcessorHasAvx2() {
#if STACKEL_AVX2_KERNELS
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace stackel
