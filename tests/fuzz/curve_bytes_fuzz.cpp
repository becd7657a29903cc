// libFuzzer target for curves as bytes (Curve::fromBytes, spline::smoothedFromBytes): any
// bytes give a curve or a refusal (InvalidBytes) and never a crash, a leak or undefined
// behaviour (the build adds AddressSanitizer and UBSan). Each input is read as it is, and
// again with its last eight bytes replaced by the checksum of the others, so that the
// fuzzer reaches the fields behind the checksum; a curve taken writes back the same bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "spline/curve.hpp"
#include "spline/smoothing.hpp"

namespace {

void require(bool condition) {
  if (!condition) {
    __builtin_trap();
  }
}

// FNV-1a of 64 bits, as the form's checksum (docs/library.md).
std::uint64_t fnv1a(std::span<const std::byte> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::byte b : bytes) {
    hash = (hash ^ static_cast<std::uint8_t>(b)) * 0x100000001b3ULL;
  }
  return hash;
}

void readBack(std::span<const std::byte> bytes) {
  const bool fit = bytes.size() > 12 && bytes[12] == std::byte{2};
  try {
    const spline::Curve curve = spline::Curve::fromBytes(bytes);
    if (!fit) {
      const std::vector<std::byte> again = curve.toBytes();
      require(std::vector<std::byte>(bytes.begin(), bytes.end()) == again);
    }
    if (curve.segmentCount() > 0) {
      (void)curve.value(curve.xMin());
      (void)curve.value(curve.xMax(), spline::Extrapolate::cubic());
    }
  } catch (const spline::InvalidBytes& refusal) {
    require(refusal.offset() <= bytes.size());
  }
  try {
    const spline::SmoothedCurve fitted = spline::smoothedFromBytes(bytes);
    require(spline::toBytes(fitted) == std::vector<std::byte>(bytes.begin(), bytes.end()));
  } catch (const spline::InvalidBytes& refusal) {
    require(refusal.offset() <= bytes.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::byte> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::byte>(data[i]);
  }
  readBack(bytes);
  if (size >= 8) {
    const std::uint64_t hash = fnv1a(std::span(bytes).first(size - 8));
    for (std::size_t i = 0; i < 8; ++i) {
      bytes[size - 8 + i] = static_cast<std::byte>(hash >> (8 * i));
    }
    readBack(bytes);
  }
  return 0;
}
