#pragma once

// Advice to the system about large arrays; it changes no result, only how the memory is
// given.

#include <cstddef>
#include <vector>

namespace spline::platform {

// Asks for huge pages (where the system gives them only when asked) for the bytes from
// data on, for an array that is about to be filled: one page fault then brings 2 MiB
// instead of 4 KiB. Only the whole huge pages inside the range are advised; a small array,
// or a system that refuses, is left as it is.
void adviseHugePages(void* data, std::size_t bytes);

// Makes room for count elements in an empty vector, advised as above.
template <typename T>
void reserveAdvised(std::vector<T>& array, std::size_t count) {
  array.reserve(count);
  adviseHugePages(array.data(), count * sizeof(T));
}

// Resizes an empty vector to count value-initialised elements, advised before the first
// touch.
template <typename T>
void resizeAdvised(std::vector<T>& array, std::size_t count) {
  reserveAdvised(array, count);
  array.resize(count);
}

}  // namespace spline::platform
