// The smoothing spline (spline/smoothing.hpp), every operation in the order written here and
// in docs/formulas.md.
//
// For the n merged points, with h[i] = x[i + 1] - x[i], v[i] = 1 / h[i] and, at an inner point
// j (1 <= j <= n - 2, unknown u = j - 1), s[j] = -v[j-1] - v[j]:
//
//   R:       Rd[u] = (h[j-1] + h[j]) / 3,   Re[u] = h[j] / 6                 (u and u + 1)
//   Q'W^-1Q: Qd[u] = ((v[j-1] * v[j-1]) / w[j-1] + (s[j] * s[j]) / w[j]) + (v[j] * v[j]) / w[j+1]
//            Qe[u] = (s[j] * v[j]) / w[j] + (v[j] * s[j+1]) / w[j+1]         (u and u + 1)
//            Qf[u] = (v[j] * v[j+1]) / w[j+1]                                (u and u + 2)
//   Q'y:     z[u] = (y[j+1] - y[j]) / h[j] - (y[j] - y[j-1]) / h[j-1]
//
// and for a lambda the five-diagonal matrix d = Rd + lambda * Qd, e = Re + lambda * Qe,
// f = lambda * Qf is factorised as L D L' and solved, its inverse's three central bands are
// found from the factors, and the fitted values follow: see the functions below.

#include "spline/smoothing_fit.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "band.hpp"
#include "spline/smoothing_statistics.hpp"
#include "platform/number_format.hpp"
#include "platform/parallel.hpp"
#include "spline/build.hpp"
#include "spline/curve.hpp"
#include "spline/interpolate.hpp"

namespace spline::detail {
namespace {

using platform::exactText;

// 2^(j/8) for j = 0 .. 8, each the double nearest to it.
constexpr std::array<double, 9> kEighths{
    0x1.0000000000000p+0, 0x1.172b83c7d517bp+0, 0x1.306fe0a31b715p+0,
    0x1.4bfdad5362a27p+0, 0x1.6a09e667f3bcdp+0, 0x1.8ace5422aa0dbp+0,
    0x1.ae89f995ad3adp+0, 0x1.d5818dcfba487p+0, 0x1.0000000000000p+1};

// The golden section's ratio, (sqrt(5) - 1) / 2, the double nearest to it.
constexpr double kGolden = 0x1.3c6ef372fe94fp-1;

// The working memory of one lambda's score, a point, at the most (ten arrays of doubles),
// and the most that the lambdas scored at once may take together.
constexpr std::size_t kBytesPerPoint = 10 * sizeof(double);
constexpr std::size_t kScoringBytes = std::size_t{256} << 20;

// Steps of the refinements between the finest grid's neighbours.
constexpr int kRefinements = 40;

// What one lambda gives.
struct Score {
  double lambda = 0.0;
  bool definite = false;  // the system was positive definite in doubles
  double degreesOfFreedom = 0.0;
  double rss = 0.0;
  double gcv = std::numeric_limits<double>::infinity();
  double cv = std::numeric_limits<double>::infinity();
  double criterion = std::numeric_limits<double>::infinity();  // what the search minimises
};

// The parts of the system that do not depend on lambda, and the steps for one lambda.
class System {
 public:
  // The system of the merged points (every weight above 0); given, the points as given, and
  // whether the search minimises leave-one-out CV rather than GCV.
  System(const MergedPoints& merged, const Observations& given, bool crossValidation)
      : points_(merged.points),
        w_(merged.weights),
        n_(points_.size()),
        m_(n_ - 2),
        given_(&given),
        crossValidation_(crossValidation) {
    h_.resize(n_ - 1);
    v_.resize(n_ - 1);
    for (std::size_t i = 0; i + 1 < n_; ++i) {
      h_[i] = points_[i + 1].x - points_[i].x;
      v_[i] = 1 / h_[i];
    }
    const auto s = [&](std::size_t j) { return -v_[j - 1] - v_[j]; };
    rd_.resize(m_);
    re_.resize(m_);
    qd_.resize(m_);
    qe_.resize(m_);
    qf_.resize(m_);
    z_.resize(m_);
    for (std::size_t u = 0; u < m_; ++u) {
      const std::size_t j = u + 1;
      const double sj = s(j);
      rd_[u] = (h_[j - 1] + h_[j]) / 3;
      qd_[u] =
          ((v_[j - 1] * v_[j - 1]) / w_[j - 1] + (sj * sj) / w_[j]) + (v_[j] * v_[j]) / w_[j + 1];
      if (u + 1 < m_) {
        re_[u] = h_[j] / 6;
        qe_[u] = (sj * v_[j]) / w_[j] + (v_[j] * s(j + 1)) / w_[j + 1];
      }
      if (u + 2 < m_) {
        qf_[u] = (v_[j] * v_[j + 1]) / w_[j + 1];
      }
      const Point& left = points_[j - 1];
      const Point& middle = points_[j];
      const Point& right = points_[j + 1];
      z_[u] = (right.y - middle.y) / h_[j] - (middle.y - left.y) / h_[j - 1];
    }
  }

  [[nodiscard]] std::size_t pointCount() const { return n_; }

  // The scale of lambda: tr R / tr Q'W^-1Q, each sum from the first unknown on. A lambda of
  // this size weighs roughness and misfit alike, whatever the units of x and y.
  [[nodiscard]] double scale() const {
    double traceR = 0.0;
    double traceQ = 0.0;
    for (std::size_t u = 0; u < m_; ++u) {
      traceR = traceR + rd_[u];
      traceQ = traceQ + qd_[u];
    }
    return traceR / traceQ;
  }

  // The fit for lambda, its degrees of freedom and, with residuals, its rss and score; the
  // second derivatives S (at every point, 0 at both ends) and fitted values g when asked.
  Score score(double lambda, bool residuals, std::vector<double>* S = nullptr,
              std::vector<double>* g = nullptr) const {
    Score result;
    result.lambda = lambda;
    Work work(m_);
    if (!factorise(lambda, work)) {
      return result;
    }
    result.definite = true;
    std::vector<double> leverage;
    result.degreesOfFreedom =
        static_cast<double>(n_) - lambda * hatTrace(work, crossValidation_ ? &leverage : nullptr);
    if (crossValidation_) {
      for (std::size_t i = 0; i < n_; ++i) {
        leverage[i] = 1 - lambda * leverage[i];
      }
    }
    if (!residuals) {
      return result;
    }
    std::vector<double> second(n_, 0.0);
    solve(work, second);
    std::vector<double> fitted(n_);
    double rss = 0.0;
    for (std::size_t i = 0; i < n_; ++i) {
      // (Q gamma)[i], the differences that fall beyond the ends left out.
      double p = 0.0;
      if (i + 1 < n_ && i > 0) {
        p = (second[i + 1] - second[i]) / h_[i] - (second[i] - second[i - 1]) / h_[i - 1];
      } else if (i + 1 < n_) {
        p = (second[i + 1] - second[i]) / h_[i];
      } else {
        p = -((second[i] - second[i - 1]) / h_[i - 1]);
      }
      fitted[i] = points_[i].y - (lambda * p) / w_[i];
      const double residual = points_[i].y - fitted[i];
      rss = rss + w_[i] * (residual * residual);
    }
    result.rss = rss;
    result.gcv = gcvScore(rss, result.degreesOfFreedom, n_, *given_);
    result.criterion = result.gcv;
    if (crossValidation_) {
      result.cv = cvScore(points_, fitted, w_, leverage, *given_);
      result.criterion = result.cv;
    }
    if (S != nullptr) {
      *S = std::move(second);
    }
    if (g != nullptr) {
      *g = std::move(fitted);
    }
    return result;
  }

 private:
  // The factors of L D L' (l1 below the diagonal, l2 two below), the right-hand side as it is
  // worked, and the bands of the inverse.
  struct Work {
    explicit Work(std::size_t m) : pivot(m), l1(m), l2(m), t(m), s0(m), s1(m), s2(m) {}
    std::vector<double> pivot, l1, l2, t, s0, s1, s2;  // pivot: D
  };

  // L D L' of d, e, f for lambda, row by row:
  //   D[0] = d[0]
  //   u = 1:   q = e[0], l1[1] = q / D[0], D[1] = d[1] - l1[1] * q
  //   u >= 2:  l2[u] = f[u-2] / D[u-2], q = e[u-1] - l1[u-1] * f[u-2], l1[u] = q / D[u-1],
  //            D[u] = (d[u] - l1[u] * q) - l2[u] * f[u-2]
  // Returns false unless every D[u] is positive and finite.
  bool factorise(double lambda, Work& work) const {
    const auto d = [&](std::size_t u) { return rd_[u] + lambda * qd_[u]; };
    const auto e = [&](std::size_t u) { return re_[u] + lambda * qe_[u]; };
    const auto f = [&](std::size_t u) { return lambda * qf_[u]; };
    for (std::size_t u = 0; u < m_; ++u) {
      if (u == 0) {
        work.pivot[0] = d(0);
      } else if (u == 1) {
        const double q = e(0);
        work.l1[1] = q / work.pivot[0];
        work.pivot[1] = d(1) - work.l1[1] * q;
      } else {
        const double fu = f(u - 2);
        work.l2[u] = fu / work.pivot[u - 2];
        const double q = e(u - 1) - work.l1[u - 1] * fu;
        work.l1[u] = q / work.pivot[u - 1];
        work.pivot[u] = (d(u) - work.l1[u] * q) - work.l2[u] * fu;
      }
      if (!(work.pivot[u] > 0.0 && work.pivot[u] < std::numeric_limits<double>::infinity())) {
        return false;
      }
    }
    return true;
  }

  // The second derivatives at the inner points, S[u + 1] = gamma[u], from the factors:
  //   forward:   t[0] = z[0], t[1] = z[1] - l1[1] * t[0],
  //              t[u] = (z[u] - l1[u] * t[u-1]) - l2[u] * t[u-2]
  //   diagonal:  t[u] = t[u] / D[u]
  //   backward:  gamma[m-1] = t[m-1], gamma[m-2] = t[m-2] - l1[m-1] * gamma[m-1],
  //              gamma[u] = (t[u] - l1[u+1] * gamma[u+1]) - l2[u+2] * gamma[u+2]
  void solve(Work& work, std::vector<double>& S) const {
    std::vector<double>& t = work.t;
    for (std::size_t u = 0; u < m_; ++u) {
      t[u] = z_[u];
      if (u >= 1) {
        t[u] = t[u] - work.l1[u] * t[u - 1];
      }
      if (u >= 2) {
        t[u] = t[u] - work.l2[u] * t[u - 2];
      }
    }
    for (std::size_t u = 0; u < m_; ++u) {
      t[u] = t[u] / work.pivot[u];
    }
    for (std::size_t u = m_; u-- > 0;) {
      double gamma = t[u];
      if (u + 1 < m_) {
        gamma = gamma - work.l1[u + 1] * S[u + 2];
      }
      if (u + 2 < m_) {
        gamma = gamma - work.l2[u + 2] * S[u + 3];
      }
      S[u + 1] = gamma;
    }
  }

  // tr(W^-1 Q M^-1 Q'), from the three central bands of M^-1 (Hutchinson and de Hoog):
  // from the last row up, s2[u] = M^-1(u, u + 2), s1[u] = M^-1(u, u + 1), s0[u] = M^-1(u, u),
  //   s2[u] = -(l1[u+1] * s1[u+1]) - l2[u+2] * s0[u+2]
  //   s1[u] = -(l1[u+1] * s0[u+1]) - l2[u+2] * s1[u+1]
  //   s0[u] = (1 / D[u] - l1[u+1] * s1[u]) - l2[u+2] * s2[u]
  // (a term whose factor lies beyond the last row left out); then for every point i, with
  // the entries c of row i of Q in increasing column order,
  //   q = sum over a of c[a] * (sum over b of M^-1(a, b) * c[b]),  trace = sum of q / w[i].
  // With each, also each point's q / w[i] into (*each)[i].
  double hatTrace(Work& work, std::vector<double>* each = nullptr) const {
    std::vector<double>& s0 = work.s0;
    std::vector<double>& s1 = work.s1;
    std::vector<double>& s2 = work.s2;
    for (std::size_t u = m_; u-- > 0;) {
      s2[u] = 0.0;
      s1[u] = 0.0;
      if (u + 2 < m_) {
        s2[u] = -(work.l1[u + 1] * s1[u + 1]) - work.l2[u + 2] * s0[u + 2];
        s1[u] = -(work.l1[u + 1] * s0[u + 1]) - work.l2[u + 2] * s1[u + 1];
      } else if (u + 1 < m_) {
        s1[u] = -(work.l1[u + 1] * s0[u + 1]);
      }
      s0[u] = 1 / work.pivot[u];
      if (u + 1 < m_) {
        s0[u] = s0[u] - work.l1[u + 1] * s1[u];
      }
      if (u + 2 < m_) {
        s0[u] = s0[u] - work.l2[u + 2] * s2[u];
      }
    }
    const auto inverse = [&](std::size_t a, std::size_t b) {
      const std::size_t low = std::min(a, b);
      const std::size_t gap = std::max(a, b) - low;
      return gap == 0 ? s0[low] : gap == 1 ? s1[low] : s2[low];
    };
    double trace = 0.0;
    for (std::size_t i = 0; i < n_; ++i) {
      // Row i of Q: column i - 1 holds v[i-1], column i holds s[i], column i + 1 holds v[i],
      // for the columns that are inner points 1 .. n - 2 (unknowns 0 .. m - 1).
      std::array<std::size_t, 3> column{};
      std::array<double, 3> entry{};
      std::size_t count = 0;
      if (i >= 2) {
        column[count] = i - 2;
        entry[count++] = v_[i - 1];
      }
      if (i >= 1 && i + 1 < n_) {
        column[count] = i - 1;
        entry[count++] = -v_[i - 1] - v_[i];
      }
      if (i + 2 < n_) {
        column[count] = i;
        entry[count++] = v_[i];
      }
      double q = 0.0;
      for (std::size_t a = 0; a < count; ++a) {
        double row = 0.0;
        for (std::size_t b = 0; b < count; ++b) {
          row = row + inverse(column[a], column[b]) * entry[b];
        }
        q = q + entry[a] * row;
      }
      trace = trace + q / w_[i];
      if (each != nullptr) {
        each->push_back(q / w_[i]);
      }
    }
    return trace;
  }


 public:
  // The leverage of every point, a[i] = 1 - lambda * q[i] / w[i] (q as in hatTrace), and the
  // posterior covariance over sigma^2 of each segment's (g[k], g[k + 1], S[k], S[k + 1])
  // (spline/smoothing_statistics.hpp), for a lambda above 0 whose system is positive
  // definite. With Z = M^-1 (its bands s0 .. s3, s3[u] = -(l1[u+1] * s2[u+1]) -
  // l2[u+2] * s1[u+2]), the posterior covariance sigma^2 P of the fitted values, the
  // inverse of W + lambda Q R^-1 Q', and of the second derivatives are
  //   P(i, j)      = [i = j] / w[i] - (lambda * (Q Z Q')(i, j)) / (w[i] * w[j])
  //   Cov(S_j, g_i) = (Z Q')(j - 1, i) / w[i]
  //   Cov(S_j, S_l) = (R^-1(j - 1, l - 1) - Z(j - 1, l - 1)) / lambda
  // (0 for the second derivatives at the ends), each product summed over the entries of
  // Q's rows in increasing column order; R^-1's two central bands come from R's own L D L',
  //   p[0] = Rd[0], l[u] = Re[u-1] / p[u-1], p[u] = Rd[u] - l[u] * Re[u-1],
  //   r0[m-1] = 1 / p[m-1], r1[u] = -(l[u+1] * r0[u+1]), r0[u] = 1 / p[u] - l[u+1] * r1[u].
  void statistics(double lambda, std::vector<double>& leverages,
                  std::vector<SegmentCovariance>& covariances) const {
    Work work(m_);
    factorise(lambda, work);
    std::vector<double> each;
    hatTrace(work, &each);
    leverages.resize(n_);
    for (std::size_t i = 0; i < n_; ++i) {
      leverages[i] = 1 - lambda * each[i];
    }
    std::vector<double> s3(m_, 0.0);
    for (std::size_t u = 0; u + 3 < m_; ++u) {
      s3[u] = -(work.l1[u + 1] * work.s2[u + 1]) - work.l2[u + 2] * work.s1[u + 2];
    }
    const auto inverse = [&](std::size_t a, std::size_t b) {
      const std::size_t low = std::min(a, b);
      const std::size_t gap = std::max(a, b) - low;
      return gap == 0   ? work.s0[low]
             : gap == 1 ? work.s1[low]
             : gap == 2 ? work.s2[low]
             : gap == 3 ? s3[low]
                        : 0.0;
    };
    std::vector<double> p(m_);
    std::vector<double> l(m_, 0.0);
    for (std::size_t u = 0; u < m_; ++u) {
      if (u == 0) {
        p[0] = rd_[0];
      } else {
        l[u] = re_[u - 1] / p[u - 1];
        p[u] = rd_[u] - l[u] * re_[u - 1];
      }
    }
    std::vector<double> r0(m_);
    std::vector<double> r1(m_, 0.0);
    for (std::size_t u = m_; u-- > 0;) {
      r0[u] = 1 / p[u];
      if (u + 1 < m_) {
        r1[u] = -(l[u + 1] * r0[u + 1]);
        r0[u] = r0[u] - l[u + 1] * r1[u];
      }
    }
    const auto valueCovariance = [&](std::size_t i, std::size_t j) {
      const Row a = row(i);
      const Row b = row(j);
      double qzq = 0.0;
      for (std::size_t x = 0; x < a.count; ++x) {
        double inner = 0.0;
        for (std::size_t y = 0; y < b.count; ++y) {
          inner = inner + inverse(a.column[x], b.column[y]) * b.entry[y];
        }
        qzq = qzq + a.entry[x] * inner;
      }
      const double own = i == j ? 1 / w_[i] : 0.0;
      return own - (lambda * qzq) / (w_[i] * w_[j]);
    };
    const auto crossCovariance = [&](std::size_t j, std::size_t i) {
      if (j == 0 || j + 1 == n_) {
        return 0.0;
      }
      const Row b = row(i);
      double zq = 0.0;
      for (std::size_t y = 0; y < b.count; ++y) {
        zq = zq + inverse(j - 1, b.column[y]) * b.entry[y];
      }
      return zq / w_[i];
    };
    const auto secondCovariance = [&](std::size_t j, std::size_t k) {
      if (j == 0 || j + 1 == n_ || k == 0 || k + 1 == n_) {
        return 0.0;
      }
      const double ofR = j == k ? r0[j - 1] : r1[std::min(j, k) - 1];
      return (ofR - inverse(j - 1, k - 1)) / lambda;
    };
    covariances.resize(n_ - 1);
    for (std::size_t k = 0; k + 1 < n_; ++k) {
      covariances[k] = {valueCovariance(k, k),        valueCovariance(k, k + 1),
                        crossCovariance(k, k),        crossCovariance(k + 1, k),
                        valueCovariance(k + 1, k + 1), crossCovariance(k, k + 1),
                        crossCovariance(k + 1, k + 1), secondCovariance(k, k),
                        secondCovariance(k, k + 1),    secondCovariance(k + 1, k + 1)};
    }
  }

 private:
  // Row i of Q: its entries, in increasing column (unknown) order.
  struct Row {
    std::array<std::size_t, 3> column{};
    std::array<double, 3> entry{};
    std::size_t count = 0;
  };
  [[nodiscard]] Row row(std::size_t i) const {
    Row r;
    if (i >= 2) {
      r.column[r.count] = i - 2;
      r.entry[r.count++] = v_[i - 1];
    }
    if (i >= 1 && i + 1 < n_) {
      r.column[r.count] = i - 1;
      r.entry[r.count++] = -v_[i - 1] - v_[i];
    }
    if (i + 2 < n_) {
      r.column[r.count] = i;
      r.entry[r.count++] = v_[i];
    }
    return r;
  }

  std::span<const Point> points_;
  std::span<const double> w_;
  std::size_t n_;
  std::size_t m_;
  std::vector<double> h_, v_, rd_, re_, qd_, qe_, qf_, z_;
  const Observations* given_;
  bool crossValidation_;
};

// lambda = scale * 2^(k + j / 8): the scale times a power of two, exactly, and an eighth
// from the table, rounded once.
double gridLambda(double scale, int k, int j) {
  return std::ldexp(scale * kEighths[static_cast<std::size_t>(j)], k);
}

// The search's coarse grid, k = kLowest .. highestPower(n): wide enough that its ends are
// the interpolating spline and the least-squares line in doubles.
constexpr int kLowest = -24;
int highestPower(std::size_t n) { return 4 * static_cast<int>(std::bit_width(n)) + 24; }

// Whether a is a better score than b: a lower criterion (gcv or cv), or an equal one at a
// smaller lambda.
bool better(const Score& a, const Score& b) {
  return a.definite && (!b.definite || a.criterion < b.criterion ||
                        (a.criterion == b.criterion && a.lambda < b.lambda));
}

// The lambda that minimises gcv: the best of the coarse grid, then of the eighths between
// its neighbours, then a golden-section search between the best eighth's neighbours; the
// best of every lambda scored.
Score searchGcv(const System& system, const platform::Resources& resources) {
  const double scale = system.scale();
  const int highest = highestPower(system.pointCount());
  const auto count = static_cast<std::size_t>(highest - kLowest) + 1;
  std::vector<Score> coarse(count);
  // Each lambda is scored on its own, so they are shared out over the run's threads, as many
  // as keep the working memory of those scored at once within kScoringBytes.
  const std::size_t perScore = system.pointCount() * kBytesPerPoint;
  const platform::Resources scoring =
      resources.atMost(static_cast<int>(std::max<std::size_t>(kScoringBytes / perScore, 1)));
  platform::parallelFor(scoring, {count, 8, scoring},
                        [&](std::size_t, std::size_t first, std::size_t last) {
                          for (std::size_t c = first; c < last; ++c) {
                            const int k = kLowest + static_cast<int>(c);
                            coarse[c] = system.score(gridLambda(scale, k, 0), true);
                          }
                        });
  std::size_t at = 0;
  for (std::size_t c = 1; c < count; ++c) {
    if (better(coarse[c], coarse[at])) {
      at = c;
    }
  }
  Score best = coarse[at];
  const int k = kLowest + static_cast<int>(at);
  // The eighths from 2^(k-1) to 2^(k+1), the coarse neighbours among them.
  std::vector<Score> fine;
  for (int power = k - 1; power <= k; ++power) {
    for (int j = 0; j < 8; ++j) {
      fine.push_back(system.score(gridLambda(scale, power, j), true));
    }
  }
  fine.push_back(system.score(gridLambda(scale, k + 1, 0), true));
  std::size_t f = 0;
  for (std::size_t i = 1; i < fine.size(); ++i) {
    if (better(fine[i], fine[f])) {
      f = i;
    }
  }
  if (better(fine[f], best)) {
    best = fine[f];
  }
  // Golden sections of [a, b] around the best eighth.
  double a = fine[f == 0 ? 0 : f - 1].lambda;
  double b = fine[std::min(f + 1, fine.size() - 1)].lambda;
  double c = b - (b - a) * kGolden;
  double d = a + (b - a) * kGolden;
  Score sc = system.score(c, true);
  Score sd = system.score(d, true);
  for (int step = 0; step < kRefinements; ++step) {
    for (const Score& s : {sc, sd}) {
      if (better(s, best)) {
        best = s;
      }
    }
    if (better(sc, sd)) {
      b = d;
      d = c;
      sd = sc;
      c = b - (b - a) * kGolden;
      sc = system.score(c, true);
    } else {
      a = c;
      c = d;
      sc = sd;
      d = a + (b - a) * kGolden;
      sd = system.score(d, true);
    }
  }
  for (const Score& s : {sc, sd}) {
    if (better(s, best)) {
      best = s;
    }
  }
  return best;
}

// The lambda whose degrees of freedom are target (which decrease as lambda grows): a bisection
// over the coarse grid's powers, then over the eighths of the bracket, then over lambda itself
// for a fixed number of steps; the end of the last bracket whose degrees of freedom are
// nearer the target (the smaller lambda when they are as near).
double searchDegreesOfFreedom(const System& system, double target) {
  const auto n = static_cast<double>(system.pointCount());
  if (target == n) {
    return 0.0;
  }
  const double scale = system.scale();
  const auto dof = [&](double lambda) {
    const Score s = system.score(lambda, false);
    // A system that is not positive definite is taken as the end of the range it lies at.
    return s.definite ? s.degreesOfFreedom : lambda < scale ? n : 2.0;
  };
  // The largest grid lambda whose degrees of freedom are at least the target, 0 below all.
  int low = kLowest;
  int high = highestPower(system.pointCount());
  double lo = 0.0;
  double hi = gridLambda(scale, kLowest, 0);
  if (dof(hi) < target) {
    // The target lies between the interpolating spline (lambda 0) and the grid's first.
  } else if (dof(gridLambda(scale, high, 0)) >= target) {
    return gridLambda(scale, high, 0);  // beyond the grid: its largest lambda
  } else {
    while (high - low > 1) {
      const int middle = low + (high - low) / 2;
      (dof(gridLambda(scale, middle, 0)) >= target ? low : high) = middle;
    }
    int below = 0;
    int above = 8;
    while (above - below > 1) {
      const int middle = (below + above) / 2;
      (dof(gridLambda(scale, low, middle)) >= target ? below : above) = middle;
    }
    lo = gridLambda(scale, low, below);
    hi = gridLambda(scale, low, above);
  }
  for (int step = 0; step < kRefinements; ++step) {
    const double middle = lo + (hi - lo) * 0.5;
    (dof(middle) >= target ? lo : hi) = middle;
  }
  const double gapLo = dof(lo) - target;
  const double gapHi = target - dof(hi);
  return gapHi < gapLo ? hi : lo;
}

}  // namespace

namespace {

// The value and second derivative at x of the curve through the points with second
// derivatives S (0 at both ends), x within segment k or beyond the end it belongs to: the
// weights of segmentVariance's (spline/smoothing_statistics.hpp) on g and S.
std::pair<double, double> curveAt(std::span<const Point> points, std::span<const double> S,
                                  std::size_t k, double x) {
  const Point& left = points[k];
  const Point& right = points[k + 1];
  const double h = right.x - left.x;
  const double t = (x - left.x) / h;
  const double hh = h * h;
  if (k == 0 && t < 0.0) {
    return {((1 - t) * left.y + t * right.y) + (-((hh * t) / 6)) * S[k + 1], 0.0};
  }
  if (k + 2 == points.size() && t > 1.0) {
    const double d = t - 1;
    return {((-d) * left.y + (1 + d) * right.y) + ((hh * d) / 6) * S[k], 0.0};
  }
  const double u = 1 - t;
  const double b = (hh * (t * u)) / 6;
  const double value =
      ((u * left.y + t * right.y) + (-(b * (1 + u))) * S[k]) + (-(b * (1 + t))) * S[k + 1];
  return {value, u * S[k] + t * S[k + 1]};
}

}  // namespace

SmoothingFit fitSmoothing(const MergedPoints& merged, std::span<const Point> points,
                          std::span<const double> weights, const Smoothing& how,
                          int samplesPerSegment, const platform::Resources& resources) {
  const Observations given = observationsOf(points, weights, merged);
  // The system is made of the points that pull: those of weight above 0. A point of weight
  // 0 is a knot of the curve where it takes the others' curve's value.
  const bool allPull = std::all_of(merged.weights.begin(), merged.weights.end(),
                                   [](double w) { return w > 0.0; });
  MergedPoints pulling;
  if (!allPull) {
    for (std::size_t i = 0; i < merged.points.size(); ++i) {
      if (merged.weights[i] > 0.0) {
        pulling.points.push_back(merged.points[i]);
        pulling.weights.push_back(merged.weights[i]);
      }
    }
  }
  const MergedPoints& active = allPull ? merged : pulling;
  const std::size_t n = active.points.size();
  if (n < 3) {
    throw InvalidPoints("the smoothing spline needs at least 3 distinct x" +
                            std::string(allPull ? "" : " of weight above 0") + ", found " +
                            std::to_string(n),
                        n);
  }
  const bool crossValidation = how.kind() == Smoothing::Kind::cv;
  const System system(active, given, crossValidation);
  double lambda = 0.0;
  switch (how.kind()) {
    case Smoothing::Kind::lambda:
      lambda = how.value();
      if (!(lambda >= 0.0 && std::isfinite(lambda))) {
        throw std::invalid_argument("lambda = " + exactText(lambda) +
                                    " is not a finite number of at least 0");
      }
      break;
    case Smoothing::Kind::degreesOfFreedom:
      if (!(how.value() > 2.0 && how.value() <= static_cast<double>(n))) {
        throw std::invalid_argument("df = " + exactText(how.value()) + " is outside (2, " +
                                    std::to_string(n) + "], the degrees of freedom of " +
                                    std::to_string(n) + " distinct x");
      }
      lambda = searchDegreesOfFreedom(system, how.value());
      break;
    case Smoothing::Kind::gcv:
    case Smoothing::Kind::cv:
      lambda = searchGcv(system, resources).lambda;
      break;
  }
  SmoothingFit fit;
  std::vector<double> S;
  std::vector<double> g;
  const Score score = system.score(lambda, true, &S, &g);
  if (!score.definite) {
    throw std::invalid_argument("the system for lambda = " + exactText(lambda) +
                                " is not positive definite in doubles");
  }
  fit.lambda = lambda;
  fit.degreesOfFreedom = score.degreesOfFreedom;
  fit.gcv = score.gcv;
  fit.rss = score.rss;
  std::vector<Point> activeFitted(n);
  for (std::size_t i = 0; i < n; ++i) {
    activeFitted[i] = {active.points[i].x, g[i]};
  }
  std::vector<double> activeLeverages(n, 1.0);
  if (lambda > 0.0) {
    system.statistics(lambda, activeLeverages, fit.covariances);
  } else {
    // The interpolant: every leverage 1, and no band (0 / 0).
    SegmentCovariance none{};
    none.fill(std::numeric_limits<double>::quiet_NaN());
    fit.covariances.assign(n - 1, none);
  }
  fit.cv = cvScore(active.points, g, active.weights, activeLeverages, given);
  fit.knots.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    fit.knots[i] = active.points[i].x;
  }
  // Every distinct x, its fitted value and second derivative; the zero-weight ones from the
  // segment of the pulling points they lie in.
  const std::size_t all = merged.points.size();
  std::vector<double> allS(all);
  std::vector<double> allLeverages(all, 0.0);
  fit.fitted.resize(all);
  std::size_t at = 0;  // the pulling point at or after x
  for (std::size_t i = 0; i < all; ++i) {
    const double x = merged.points[i].x;
    while (at < n && active.points[at].x < x) {
      ++at;
    }
    if (at < n && active.points[at].x == x) {
      fit.fitted[i] = activeFitted[at];
      allS[i] = S[at];
      allLeverages[i] = activeLeverages[at];
    } else {
      const std::size_t k = at == 0 ? 0 : std::min(at - 1, n - 2);
      const auto [value, second] = curveAt(activeFitted, S, k, x);
      fit.fitted[i] = {x, value};
      allS[i] = second;
    }
  }
  for (std::size_t i = 0; i < all; ++i) {
    if (!std::isfinite(fit.fitted[i].y)) {
      throw InvalidPoints("the curve leaves the range of double at x = " +
                              exactText(merged.points[i].x) + " (its fitted value is " +
                              exactText(fit.fitted[i].y) + ")",
                          i);
    }
  }
  std::vector<double> fittedY(all);
  for (std::size_t i = 0; i < all; ++i) {
    fittedY[i] = fit.fitted[i].y;
  }
  PointStatistics each = pointStatistics(merged.points, fittedY, merged.weights, allLeverages, given);
  fit.leverages = std::move(each.leverages);
  fit.residuals = std::move(each.residuals);
  // sigma^2 = (rss + scatter) / (N - df): the rss over the observations in their own
  // weights (those of P's), N the observations of weight above 0.
  const double observations = given.counted ? given.count : static_cast<double>(n);
  fit.sigma2 = (score.rss + given.scatter) / (observations - fit.degreesOfFreedom);
  fit.curve = std::make_unique<CubicSpline>(static_cast<int>(all));
  for (std::size_t s = 0; s + 1 < all; ++s) {
    storeSegment(*fit.curve, fit.fitted, s, allS[s], allS[s + 1]);
  }
  refuseNonFinite(*fit.curve, fit.fitted, samplesPerSegment, resources);
  return fit;
}

}  // namespace spline::detail
