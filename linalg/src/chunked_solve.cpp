// The tridiagonal elimination and back substitution on several threads, with the serial
// bits: speculative chunks, each checked bit for bit where it meets the one before.
//
// Why the bits are the serial ones
//
// Each pass is a recurrence: row i is a fixed sequence of IEEE operations on the state the
// row before hands on and on inputs of row i alone (the band's entries, and what row i held
// before the elimination overwrote it). Nothing else enters a row, so two runs of rows
// i .. j that enter row i with the same state, bit for bit, give the same bits in every row
// and hand on the same state. The state carried is
//   - elimination, entering row i: the eliminated diagonal d[i-1] and right-hand side
//     r[i-1], and the zero-products flag F_i, set once some pivot row q <= i - 2 gave a -0
//     product (zero_products.hpp). The flag lags one row behind: row i adds row i - 1's
//     product to it, after using it, from d[i-1] and r[i-1], which the state holds;
//   - back substitution, entering row i: x[i+1], and the flag N_i, set once some x[k],
//     k >= i + 2, has its sign bit set (row i adds x[i+1]'s sign after using it).
//
// Phase 1 (forEachChunk, in parallel). The rows are cut into chunks. A chunk that does not
// begin the pass guesses its entry state: a warm-up runs the true recurrence over the W
// rows before it, writing nothing, from an arbitrary state (the first of those rows taken
// as if it began the pass: the elimination's row as its own pivot row, the flag clear; the
// substitution's as the last row). The recurrences forget their start (the factor
// lower / pivot is below 1/2 for a diagonally dominant band), so after W rows the guess is
// usually the true state to the last bit; where it began inside the W rows, it is the true
// state. Then the chunk runs its rows in place with the bare serial step, its carried values
// in locals, and records the state it hands on, and, for the flag rule below, the first row
// whose own products set the flag, and the first row where a flag could act.
//
// Phase 2 (in chunk order, on the calling thread). The state entering a chunk is the state
// the chunk before hands on, already final. Its doubles are compared with the chunk's guess
// by their bits (as memcmp compares them, never ==: -0 == +0, and NaN != NaN, either of
// which would be wrong). Equal, with equal flags: every row of the chunk is the serial row,
// by the argument above. Not equal: the chunk's rows are recomputed from the true state (the
// elimination's inputs from RowInputs, as the chunk overwrote them), comparing the whole
// state after each row with the one the speculative run had there, and the recomputation
// stops at the first agreement: from there on the speculative rows are the serial rows.
// A fix-up that never agrees ends at the chunk's end and hands on its own state, which is
// then the true state.
//
// The flag rule. Comparing the flags as strictly as the doubles is exact, but a flag set far
// before, and clear in the warm-up's guess, would make every chunk recompute its rows to its
// end where nothing sets it (convex data with one dip). A flag acts only on a -0: F on a -0
// input right-hand side, N on a -0 eliminated right-hand side (the sum r - u x is -0 only
// when r is). Where the doubles agree and only the entry flags differ, the two runs keep the
// same doubles and differ only in the entry flag, until the first row at which the chunk's
// own products set the flag in both (after which both are set), or a flag acts. So the
// chunk is exact, with the true flag handed on (the entry flag or'ed with the chunk's own),
// unless its first -0 comes before its own products set the flag; then the fix-up starts at
// that row, from the true state there: the final doubles of the row before, and the true
// entry flag.
//
// The cost. The speculative loop is the serial loop with a test for -0 beside it; the warm-
// ups add W rows a chunk, and phase 2 a comparison a chunk, and for ordinary inputs no
// fix-up, or a few rows (two at most a boundary for the flag cases above). The worst case, a
// fix-up that never agrees (an infinite right-hand side that never decays, which the
// program refuses before it solves), recomputes every chunk after the first: the serial time
// times about 1 + 1/T on T threads.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "last_pivot.hpp"
#include "linalg/tridiagonal.hpp"
#include "platform/parallel.hpp"
#include "zero_products.hpp"

namespace spline::linalg {
namespace {

using detail::isNegativeZero;

constexpr std::size_t kNone = SIZE_MAX;

// The fewest rows a chunk has when the chunking is not given: the warm-up and the
// comparison must stay small beside the chunk's own rows.
constexpr std::size_t kFewestChunkRows = 4096;

// The same bits: memcmp's comparison of the two doubles, never ==.
bool sameDoubles(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool differentSigns(double a, double b) { return std::signbit(a) != std::signbit(b); }

// Entering elimination row i: d[i-1], r[i-1] and F_i.
struct Pivot {
  double diagonal;
  double rhs;
  bool products;
};

bool same(const Pivot& a, const Pivot& b) {
  return sameDoubles(a.diagonal, b.diagonal) && sameDoubles(a.rhs, b.rhs) &&
         a.products == b.products;
}

// Serial elimination row i from its original inputs: eliminateTridiagonal's step.
Pivot eliminateRow(const Pivot& state, double lower, double upperAbove, RowInput input) {
  double rhs = input.rhs;
  if (state.products && isNegativeZero(rhs)) {
    rhs = 0.0;
  }
  const double factor = lower / state.diagonal;
  return {input.diagonal - upperAbove * factor, rhs - state.rhs * factor,
          state.products || differentSigns(state.rhs, state.diagonal)};
}

struct EliminationChunk {
  std::size_t begin = 0;
  std::size_t end = 0;
  Pivot entry{};                          // guessed by the warm-up
  Pivot exit{};                           // entering row end, as the speculative run left it
  bool own = false;                       // some row q in [begin - 1, end - 2] gave a -0 product
  std::size_t ownFrom = kNone;            // the first row i whose own products are set
  std::size_t firstNegativeZero = kNone;  // the first row whose input right-hand side is -0
};

// Entering row begin, from the row W before it taken as row 0 (or from row 0 itself).
Pivot warmUpElimination(std::span<const double> lower, std::span<const double> upper,
                        const RowInputs& inputs, std::size_t begin, std::size_t warmUp) {
  const std::size_t rows = warmUp > 0 ? warmUp : 1;  // the row before, at the least
  const std::size_t start = begin > rows ? begin - rows : 0;
  const RowInput first = inputs(start);
  Pivot state{first.diagonal, first.rhs, false};
  for (std::size_t i = start + 1; i < begin; ++i) {
    state = eliminateRow(state, lower[i], upper[i - 1], inputs(i));
  }
  return state;
}

// The speculative run: the bare serial step, in place.
void eliminateChunk(std::span<const double> lower, std::span<double> diagonal,
                    std::span<const double> upper, std::span<double> rhs, EliminationChunk& c) {
  double d = c.entry.diagonal;
  double r = c.entry.rhs;
  const bool entered = c.entry.products;
  bool own = false;
  std::size_t ownFrom = kNone;
  std::size_t firstNegativeZero = kNone;
  for (std::size_t i = c.begin; i < c.end; ++i) {
    double input = rhs[i];
    if (isNegativeZero(input)) {
      firstNegativeZero = firstNegativeZero == kNone ? i : firstNegativeZero;
      input = entered || own ? 0.0 : input;
    }
    const bool negativeProduct = differentSigns(r, d);
    const double factor = lower[i] / d;
    r = input - r * factor;
    d = diagonal[i] - upper[i - 1] * factor;
    rhs[i] = r;
    diagonal[i] = d;
    if (negativeProduct && !own) {
      own = true;
      ownFrom = i + 1;
    }
  }
  c.exit = {d, r, entered || own};
  c.own = own;
  c.ownFrom = ownFrom;
  c.firstNegativeZero = firstNegativeZero;
}

// Rows [from, c.end) recomputed from the true state entering row from, until the first
// agreement with the speculative run; returns the true state entering row c.end.
Pivot fixUpElimination(std::span<const double> lower, std::span<double> diagonal,
                       std::span<const double> upper, std::span<double> rhs,
                       const RowInputs& inputs, const EliminationChunk& c, std::size_t from,
                       Pivot state) {
  for (std::size_t i = from; i < c.end; ++i) {
    const Pivot next = eliminateRow(state, lower[i], upper[i - 1], inputs(i));
    const Pivot guessed{diagonal[i], rhs[i], c.entry.products || (c.own && i + 1 >= c.ownFrom)};
    diagonal[i] = next.diagonal;
    rhs[i] = next.rhs;
    if (same(next, guessed)) {
      return c.exit;
    }
    state = next;
  }
  return state;
}

// Entering back substitution row i: x[i+1] and N_i.
struct Unknown {
  double x;
  bool negativeBeyond;
};

bool same(const Unknown& a, const Unknown& b) {
  return sameDoubles(a.x, b.x) && a.negativeBeyond == b.negativeBeyond;
}

// Serial back substitution row i (i <= m - 2): backSubstituteTridiagonal's step.
Unknown substituteRow(const Unknown& state, double diagonal, double upper, double rhs) {
  double acc = rhs - upper * state.x;
  if (state.negativeBeyond && isNegativeZero(acc)) {
    acc = 0.0;
  }
  return {acc / diagonal, state.negativeBeyond || std::signbit(state.x)};
}

struct SubstitutionChunk {
  std::size_t begin = 0;
  std::size_t end = 0;  // rows end - 1 down to begin
  Unknown entry{};
  Unknown exit{};
  bool own = false;                    // some x[k], k in [begin + 1, end], has its sign bit set
  std::size_t ownAbove = 0;            // with own: the rows below it have their own flag set
  std::size_t negativeZeroAt = kNone;  // the highest row whose right-hand side is -0
};

// Entering row end - 1, from the row W above taken as the last row (or the last row
// itself).
Unknown warmUpSubstitution(std::span<const double> diagonal, std::span<const double> upper,
                           std::span<const double> rhs, std::size_t end, std::size_t warmUp) {
  const std::size_t m = diagonal.size();
  const std::size_t rows = warmUp > 0 ? warmUp : 1;  // the row above, at the least
  const std::size_t start = end - 1 + rows < m - 1 ? end - 1 + rows : m - 1;
  Unknown state{rhs[start] / diagonal[start], false};
  for (std::size_t i = start; i-- > end;) {
    state = substituteRow(state, diagonal[i], upper[i], rhs[i]);
  }
  return state;
}

void substituteChunk(std::span<const double> diagonal, std::span<const double> upper,
                     std::span<const double> rhs, std::span<double> solution,
                     SubstitutionChunk& c) {
  double x = c.entry.x;
  const bool entered = c.entry.negativeBeyond;
  bool own = false;
  std::size_t ownAbove = 0;
  std::size_t negativeZeroAt = kNone;
  for (std::size_t i = c.end; i-- > c.begin;) {
    const double r = rhs[i];
    double acc = r - upper[i] * x;
    if (isNegativeZero(r)) {
      negativeZeroAt = negativeZeroAt == kNone ? i : negativeZeroAt;
      acc = (entered || own) && isNegativeZero(acc) ? 0.0 : acc;
    }
    const bool negative = std::signbit(x);
    x = acc / diagonal[i];
    solution[i] = x;
    if (negative && !own) {
      own = true;
      ownAbove = i;
    }
  }
  c.exit = {x, entered || own};
  c.own = own;
  c.ownAbove = ownAbove;
  c.negativeZeroAt = negativeZeroAt;
}

// Rows from down to c.begin recomputed from the true state entering row from; returns the
// true state entering row c.begin - 1.
Unknown fixUpSubstitution(std::span<const double> diagonal, std::span<const double> upper,
                          std::span<const double> rhs, std::span<double> solution,
                          const SubstitutionChunk& c, std::size_t from, Unknown state) {
  for (std::size_t i = from + 1; i-- > c.begin;) {
    const Unknown next = substituteRow(state, diagonal[i], upper[i], rhs[i]);
    // The speculative flag entering row i - 1: N_(i-1).
    const Unknown guessed{solution[i], c.entry.negativeBeyond || (c.own && i <= c.ownAbove)};
    solution[i] = next.x;
    if (same(next, guessed)) {
      return c.exit;
    }
    state = next;
  }
  return state;
}

// Rows a chunk, for count rows on these threads.
std::size_t chunkRows(std::size_t count, const platform::Resources& resources,
                      const Chunking& chunking) {
  if (chunking.rows > 0) {
    return chunking.rows;
  }
  const std::size_t chunks = static_cast<std::size_t>(resources.threads()) * 4;
  const std::size_t rows = (count + chunks - 1) / chunks;
  return rows > kFewestChunkRows ? rows : kFewestChunkRows;
}

bool serial(std::size_t m, const platform::Resources& resources, const Chunking& chunking) {
  return m < 3 || m < chunking.serialBelow || resources.threads() == 1;
}

}  // namespace

bool eliminateTridiagonal(std::span<const double> lower, std::span<double> diagonal,
                          std::span<const double> upper, std::span<double> rhs,
                          const RowInputs& inputs, const platform::Resources& resources,
                          const Chunking& chunking) {
  const std::size_t m = diagonal.size();
  if (serial(m, resources, chunking)) {
    return eliminateTridiagonal(lower, diagonal, upper, rhs);
  }
  // Rows [1, m), row 0 being its own pivot row.
  const std::size_t rows = chunkRows(m - 1, resources, chunking);
  std::vector<EliminationChunk> chunks((m - 1 + rows - 1) / rows);
  platform::forEachChunk(resources, chunks.size(), [&](std::size_t k) {
    EliminationChunk& c = chunks[k];
    c.begin = 1 + k * rows;
    c.end = c.begin + rows < m ? c.begin + rows : m;
    c.entry = k == 0 ? Pivot{diagonal[0], rhs[0], false}
                     : warmUpElimination(lower, upper, inputs, c.begin, chunking.warmUp);
    eliminateChunk(lower, diagonal, upper, rhs, c);
  });
  Pivot truth = chunks[0].exit;
  for (std::size_t k = 1; k < chunks.size(); ++k) {
    const EliminationChunk& c = chunks[k];
    if (!sameDoubles(truth.diagonal, c.entry.diagonal) || !sameDoubles(truth.rhs, c.entry.rhs)) {
      truth = fixUpElimination(lower, diagonal, upper, rhs, inputs, c, c.begin, truth);
    } else if (truth.products == c.entry.products) {
      truth = c.exit;
    } else {
      const std::size_t f = c.firstNegativeZero;
      if (f == kNone || (c.own && f >= c.ownFrom)) {
        truth = {c.exit.diagonal, c.exit.rhs, truth.products || c.own};
      } else {
        // Rows [begin, f) are the serial rows; row f is the first a flag acts on.
        truth = fixUpElimination(lower, diagonal, upper, rhs, inputs, c, f,
                                 {diagonal[f - 1], rhs[f - 1], truth.products});
      }
    }
  }
  return truth.products;
}

bool eliminateTridiagonalLastPivoted(std::span<const double> lower, std::span<double> diagonal,
                                     std::span<double> upper, std::span<double> rhs,
                                     const RowInputs& inputs, const platform::Resources& resources,
                                     const Chunking& chunking) {
  const std::size_t m = diagonal.size();
  if (serial(m, resources, chunking)) {
    return eliminateTridiagonalLastPivoted(lower, diagonal, upper, rhs);
  }
  // The flag the first m - 1 rows hand on is the one that reaches the last row.
  const bool products =
      eliminateTridiagonal(lower.first(m - 1), diagonal.first(m - 1), upper.first(m - 1),
                           rhs.first(m - 1), inputs, resources, chunking);
  return detail::eliminateLastPivoted(lower, diagonal, upper, rhs, products);
}

void backSubstituteTridiagonal(std::span<const double> diagonal, std::span<const double> upper,
                               std::span<const double> rhs, std::span<double> solution,
                               const platform::Resources& resources, const Chunking& chunking) {
  const std::size_t m = diagonal.size();
  if (serial(m, resources, chunking)) {
    backSubstituteTridiagonal(diagonal, upper, rhs, solution);
    return;
  }
  // The last row on its own; then rows [0, m - 1), from the top.
  solution[m - 1] = rhs[m - 1] / diagonal[m - 1];
  const std::size_t rows = chunkRows(m - 1, resources, chunking);
  std::vector<SubstitutionChunk> chunks((m - 1 + rows - 1) / rows);
  const std::size_t top = chunks.size() - 1;
  platform::forEachChunk(resources, chunks.size(), [&](std::size_t k) {
    SubstitutionChunk& c = chunks[k];
    c.begin = k * rows;
    c.end = c.begin + rows < m - 1 ? c.begin + rows : m - 1;
    c.entry = k == top ? Unknown{solution[m - 1], false}
                       : warmUpSubstitution(diagonal, upper, rhs, c.end, chunking.warmUp);
    substituteChunk(diagonal, upper, rhs, solution, c);
  });
  Unknown truth = chunks[top].exit;
  for (std::size_t k = top; k-- > 0;) {
    const SubstitutionChunk& c = chunks[k];
    if (!sameDoubles(truth.x, c.entry.x)) {
      truth = fixUpSubstitution(diagonal, upper, rhs, solution, c, c.end - 1, truth);
    } else if (truth.negativeBeyond == c.entry.negativeBeyond) {
      truth = c.exit;
    } else {
      const std::size_t f = c.negativeZeroAt;
      if (f == kNone || (c.own && f < c.ownAbove)) {
        truth = {c.exit.x, truth.negativeBeyond || c.own};
      } else {
        // Rows above f are the serial rows; row f is the first a flag may act on.
        truth = fixUpSubstitution(diagonal, upper, rhs, solution, c, f,
                                  {solution[f + 1], truth.negativeBeyond});
      }
    }
  }
}

}  // namespace spline::linalg
