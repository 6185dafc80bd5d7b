// Image and effect services: half-float conversion, DXT block decoding, image
// file reading and effect-file parsing. BM_HalfRatio times the table
// conversions and the processor's own (F16C, where the processor has it), one
// value at a time (cpu) and eight at a time (cpu8), on the same arrays in each
// iteration and reports table/processor per direction.
// Baselines in the same run: the array conversions against the processor's
// own, eight values at a time (skipped without F16C); the DXT5 decoding
// against turning the same number of plain RGBA bytes into floats; the TGA
// read against one copy of its pixel bytes with the red and blue bytes
// swapped into a new array; the effect parse against one pass of a plain
// tokenizer over the same text (words, numbers, strings, punctuation).
#include "platform/d3dx9/effect_source.h"
#include "platform/d3dx9/half.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/pixelformat.h"

#include <benchmark/benchmark.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The inputs run from -700 to about 815 in steps of 0.37, so both signs and many magnitudes occur.
// Both arrays are allocated before the timed loop, which leaves only the conversion in the
// measurement. BM_FloatToHalfArray_Baseline fills its input with the same formula; change both
// together or the two times stop being comparable.
void BM_FloatToHalfArray(benchmark::State& state) {
  std::vector<float> in(4096);
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = static_cast<float>(i) * 0.37f - 700.0f;
  std::vector<uint16_t> out(in.size());
  for (auto _ : state) {
    plat::dxx::FloatToHalfArray(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_FloatToHalfArray);

void BM_HalfToFloatArray(benchmark::State& state) {
  std::vector<uint16_t> in(4096);
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = static_cast<uint16_t>(i * 13);
  std::vector<float> out(in.size());
  for (auto _ : state) {
    plat::dxx::HalfToFloatArray(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_HalfToFloatArray);

#if defined(__x86_64__)
// The target attribute lets this one function use F16C without building the whole file for it. The
// processor must have the instructions, so callers check ProcessorHasHalfConversion first.
__attribute__((target("f16c"))) void ProcessorFloatToHalf(uint16_t* dst, const float* src, size_t count) {
  for (size_t i = 0; i < count; ++i)
    dst[i] = _cvtss_sh(src[i], 0); // round to nearest even
}

// Widening is exact, since a float can hold each finite half value; hence no rounding mode is
// passed here.
__attribute__((target("f16c"))) void ProcessorHalfToFloat(float* dst, const uint16_t* src, size_t count) {
  for (size_t i = 0; i < count; ++i)
    dst[i] = _cvtsh_ss(src[i]);
}

// The processor's conversion eight values at a time (the form vectorised code
// gets); the tail goes one by one.
__attribute__((target("avx,f16c"))) void ProcessorFloatToHalf8(uint16_t* dst, const float* src, size_t count) {
  size_t i = 0;
  // The test i + 8 <= count keeps each load and store inside the arrays: with count 10 one block
  // is converted and i stops at 8, leaving two values for the tail. The unaligned load and store
  // forms are needed because a std::vector's data need not sit on a 32-byte boundary.
  for (; i + 8 <= count; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm256_cvtps_ph(_mm256_loadu_ps(src + i), 0));
  ProcessorFloatToHalf(dst + i, src + i, count - i);
}

__attribute__((target("avx,f16c"))) void ProcessorHalfToFloat8(float* dst, const uint16_t* src, size_t count) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8)
    _mm256_storeu_ps(dst + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i))));
  // Between 0 and 7 values are left here; for the benchmarks' sizes, all multiples of 8, the call
  // has nothing to do.
  ProcessorHalfToFloat(dst + i, src + i, count - i);
}

// The processor's half conversion and the vector width its eight-value form
// needs, as its identification reports them.
bool ProcessorHasHalfConversion() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // __get_cpuid returns 0 when leaf 1 is not available, and the registers are then not looked at.
  // Both feature bits are in ecx, and both are required because the eight-value form works on
  // 256-bit AVX registers.
  return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_F16C) != 0 && (c & bit_AVX) != 0;
}

// Table conversion against the processor's, both directions, same arrays:
// finite floats over the half range and beyond, and every half pattern.
void BM_HalfRatio(benchmark::State& state) {
  // This has to come before any Processor* call: on a processor without F16C those functions would
  // stop the program with an illegal instruction.
  if (!ProcessorHasHalfConversion()) {
    state.SkipWithError("the processor has no half-float conversion");
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<float> floats(4096);
  for (size_t i = 0; i < floats.size(); ++i)
    floats[i] = static_cast<float>(i) * 0.37f - 700.0f + static_cast<float>(i % 7) * 1e-4f;
  std::vector<uint16_t> halves(65536);
  // 40503 is odd, so multiplying by it modulo 65536 maps the 65536 indices one to one onto the
  // patterns: 1 gives 40503, 2 gives 81006 - 65536 = 15470. An even factor would repeat some
  // patterns and miss others.
  for (size_t i = 0; i < halves.size(); ++i)
    halves[i] = static_cast<uint16_t>(i * 40503u); // every pattern once, scattered
  std::vector<uint16_t> halfOut(floats.size());
  std::vector<float> floatOut(halves.size());
  Clock::duration toHalf{}, toHalfCpu{}, toFloat{}, toFloatCpu{}, toHalfCpu8{}, toFloatCpu8{};
  for (auto _ : state) {
    // Neighbouring intervals share a time stamp, so each conversion is bracketed by two stamps
    // with nothing else between them but DoNotOptimize, which keeps the compiler from dropping the
    // output.
    auto t0 = Clock::now();
    plat::dxx::FloatToHalfArray(halfOut.data(), floats.data(), floats.size());
    benchmark::DoNotOptimize(halfOut.data());
    auto t1 = Clock::now();
    ProcessorFloatToHalf(halfOut.data(), floats.data(), floats.size());
    benchmark::DoNotOptimize(halfOut.data());
    auto t2 = Clock::now();
    plat::dxx::HalfToFloatArray(floatOut.data(), halves.data(), halves.size());
    benchmark::DoNotOptimize(floatOut.data());
    auto t3 = Clock::now();
    ProcessorHalfToFloat(floatOut.data(), halves.data(), halves.size());
    benchmark::DoNotOptimize(floatOut.data());
    auto t4 = Clock::now();
    ProcessorFloatToHalf8(halfOut.data(), floats.data(), floats.size());
    benchmark::DoNotOptimize(halfOut.data());
    auto t5 = Clock::now();
    ProcessorHalfToFloat8(floatOut.data(), halves.data(), halves.size());
    benchmark::DoNotOptimize(floatOut.data());
    toHalfCpu8 += t5 - t4;
    // The last interval has no stored end stamp and closes at this call, so anything added above
    // this line counts towards toFloatCpu8. The other sums use stored stamps and can wait until
    // afterwards.
    toFloatCpu8 += Clock::now() - t5;
    toHalf += t1 - t0;
    toHalfCpu += t2 - t1;
    toFloat += t3 - t2;
    toFloatCpu += t4 - t3;
  }
  const double runs = double(state.iterations());
  // Turns a total over all iterations into nanoseconds per value: 4,096,000 ns over 10 runs of
  // 4096 values gives 100. The floating-point duration avoids truncating small results.
  auto ns = [runs](Clock::duration d, size_t n) {
    return std::chrono::duration<double, std::nano>(d).count() / runs / double(n);
  };
  state.counters["to_half_ns"] = ns(toHalf, floats.size());
  state.counters["to_half_cpu_ns"] = ns(toHalfCpu, floats.size());
  state.counters["to_float_ns"] = ns(toFloat, halves.size());
  state.counters["to_float_cpu_ns"] = ns(toFloatCpu, halves.size());
  // Both totals cover the same iterations and the same number of values, so these cancel out and
  // raw clock ticks are enough. A ratio above 1 means the processor's form was faster.
  state.counters["to_half/cpu"] = double(toHalf.count()) / double(toHalfCpu.count());
  state.counters["to_float/cpu"] = double(toFloat.count()) / double(toFloatCpu.count());
  state.counters["to_half/cpu8"] = double(toHalf.count()) / double(toHalfCpu8.count());
  state.counters["to_float/cpu8"] = double(toFloat.count()) / double(toFloatCpu8.count());
}
BENCHMARK(BM_HalfRatio);

void BM_FloatToHalfArray_Baseline(benchmark::State& state) {
  if (!ProcessorHasHalfConversion()) {
    state.SkipWithError("the processor has no half-float conversion");
    return;
  }
  std::vector<float> in(4096);
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = static_cast<float>(i) * 0.37f - 700.0f;
  std::vector<uint16_t> out(in.size());
  for (auto _ : state) {
    ProcessorFloatToHalf8(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_FloatToHalfArray_Baseline);

void BM_HalfToFloatArray_Baseline(benchmark::State& state) {
  if (!ProcessorHasHalfConversion()) {
    state.SkipWithError("the processor has no half-float conversion");
    return;
  }
  std::vector<uint16_t> in(4096);
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = static_cast<uint16_t>(i * 13);
  std::vector<float> out(in.size());
  for (auto _ : state) {
    ProcessorHalfToFloat8(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_HalfToFloatArray_Baseline);
#endif

void BM_DecodeDxt5Surface(benchmark::State& state) {
  const uint32_t size = 256;
  // DXT5 stores each 4x4 texel block in 16 bytes, so 64 * 64 blocks take 65,536 bytes. The row
  // pitch passed to the decoder is likewise that of a row of blocks, 64 * 16 = 1024 bytes, not of
  // a row of texels.
  std::vector<uint8_t> blocks((size / 4) * (size / 4) * 16);
  for (size_t i = 0; i < blocks.size(); ++i)
    blocks[i] = static_cast<uint8_t>(i * 31);
  std::vector<float> rgba(size * size * 4);
  for (auto _ : state) {
    plat::dxx::DecodeToFloat4(plat::gfx::Format::Dxt5, blocks.data(), (size / 4) * 16, size, size, rgba.data());
    benchmark::DoNotOptimize(rgba.data());
  }
  // Items are texels, as in the baseline, although this input is a quarter of the baseline's size
  // in bytes.
  state.SetItemsProcessed(state.iterations() * size * size);
}
BENCHMARK(BM_DecodeDxt5Surface);

void BM_DecodeDxt5Surface_Baseline(benchmark::State& state) {
  const uint32_t size = 256;
  std::vector<uint8_t> texels(size * size * 4);
  for (size_t i = 0; i < texels.size(); ++i)
    texels[i] = static_cast<uint8_t>(i * 31);
  std::vector<float> rgba(size * size * 4);
  for (auto _ : state) {
    for (size_t i = 0; i < texels.size(); ++i)
      rgba[i] = static_cast<float>(texels[i]) * (1.0f / 255.0f);
    benchmark::DoNotOptimize(rgba.data());
  }
  state.SetItemsProcessed(state.iterations() * size * size);
}
BENCHMARK(BM_DecodeDxt5Surface_Baseline);

void BM_ReadTga(benchmark::State& state) {
  const uint32_t w = 256, h = 256;
  std::vector<uint8_t> file(18 + w * h * 4, 0x55);
  // Zeroing the header also sets the identifier length and colour map fields to 0, so the pixels
  // start directly at byte 18.
  std::memset(file.data(), 0, 18);
  // Type 2 is uncompressed true colour. Sizes are little-endian, so 256 is stored as 0 and then 1;
  // 32 is the bits per pixel, and the 8 in the last byte declares eight alpha bits.
  file[2] = 2;
  file[12] = static_cast<uint8_t>(w), file[13] = static_cast<uint8_t>(w >> 8);
  file[14] = static_cast<uint8_t>(h), file[15] = static_cast<uint8_t>(h >> 8);
  file[16] = 32;
  file[17] = 8;
  for (auto _ : state) {
    plat::dxx::Image image;
    benchmark::DoNotOptimize(plat::dxx::ReadImage(file.data(), file.size(), &image));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_ReadTga);

void BM_ReadTga_Baseline(benchmark::State& state) {
  const uint32_t w = 256, h = 256;
  std::vector<uint8_t> file(18 + w * h * 4, 0x55);
  for (auto _ : state) {
    // The array is created inside the loop on purpose, so that allocating and freeing it is part
    // of the measured cost.
    std::vector<uint8_t> pixels(w * h * 4);
    const uint8_t* src = file.data() + 18;
    for (size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = src[i + 2];
      pixels[i + 1] = src[i + 1];
      pixels[i + 2] = src[i];
      pixels[i + 3] = src[i + 3];
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  // Counts the 18 header bytes too, though the loop skips them, so that the rate has the same base
  // as BM_ReadTga.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_ReadTga_Baseline);

// Both parse benchmarks build their input here and so see identical bytes. The pieces refer to
// each other by name: the sampler to T, the shaders to M0 and S, the techniques to V and F; rename
// them together.
std::string EffectText() {
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "float4x4 M" + std::to_string(i) + " : SEM" + std::to_string(i) + " < string Name = \"m\"; >;\n";
  text += "texture T; sampler2D S = sampler_state { Texture = <T>; MinFilter = Linear; };\n";
  text += "vertex_shader V { void main() { gl_Position = M0 * vix_Position; } }\n";
  text += "fragment_shader F { void main() { vix_FragColor = texture(S, vec2(0.0)); } }\n";
  for (int i = 0; i < 8; ++i)
    text += "technique t" + std::to_string(i) +
            " { pass p < string tessor_rq_sortpass = \"post\"; > { VertexShader = V; PixelShader = F; "
            "CullMode = None; ZEnable = true; } }\n";
  return text;
}

void BM_ParseEffect(benchmark::State& state) {
  const std::string text = EffectText();
  for (auto _ : state) {
    plat::dxx::EffectSource fx;
    benchmark::DoNotOptimize(plat::dxx::ParseEffect(text.data(), text.size(), "bench.fx", &fx, nullptr));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseEffect);

void BM_ParseEffect_Baseline(benchmark::State& state) {
  const std::string text = EffectText();
  // The views point into text, which must outlive them. Clearing keeps the capacity, so after the
  // first pass the vector no longer grows.
  std::vector<std::string_view> tokens;
  for (auto _ : state) {
    tokens.clear();
    size_t i = 0;
    while (i < text.size()) {
      // The character functions are undefined for negative values, which a plain char may hold,
      // hence the cast.
      const unsigned char c = static_cast<unsigned char>(text[i]);
      // Starting one past i makes any other character a token of its own: 0.0 becomes three
      // tokens, 0, the point and 0.
      size_t j = i + 1;
      if (std::isspace(c)) {
        ++i;
        continue;
      }
      if (std::isalnum(c) || c == '_') {
        while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
          ++j;
      } else if (c == '"') {
        while (j < text.size() && text[j] != '"')
          ++j;
        // Steps over the closing quote, so "m" is one token of three characters. If the quote is
        // never closed, j ends one past the text; the std::min below trims the token and the outer
        // loop ends.
        ++j;
      }
      tokens.emplace_back(text.data() + i, std::min(j, text.size()) - i);
      i = j;
    }
    benchmark::DoNotOptimize(tokens.data());
  }
  state.counters["tokens"] = double(tokens.size());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseEffect_Baseline);

} // namespace

BENCHMARK_MAIN();
