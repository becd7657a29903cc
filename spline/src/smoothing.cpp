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
// found from the factors, and the fitted values follow: see the functions below. The fit
// that is kept is then refined (spline/src/smooth_refine.cpp).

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
#include "platform/number_format.hpp"
#include "platform/parallel.hpp"
#include "smooth_refine.hpp"
#include "spline/build.hpp"
#include "spline/curve.hpp"
#include "spline/interpolate.hpp"
#include "spline/smoothing_statistics.hpp"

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

// The working memory of one lambda's score, a point (the factors' three arrays and the
// second derivatives), and the most that the lambdas scored at once may take together.
constexpr std::size_t kBytesPerPoint = 4 * sizeof(double);
constexpr std::size_t kScoringBytes = std::size_t{256} << 20;

// Steps of the refinements between the finest grid's neighbours.
constexpr int kRefinements = 40;

// What one lambda gives.
struct Score {
  double lambda = 0.0;
  bool definite = false;  // the system was positive definite in doubles
  bool settled = true;    // a kept fit's refinement settled (smooth_refine.hpp)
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

  // The three central bands of M^-1: s0[u] = M^-1(u, u), s1[u] = M^-1(u, u + 1),
  // s2[u] = M^-1(u, u + 2).
  struct Bands {
    std::vector<double> s0, s1, s2;
  };

  // The factors of L D L' (l1 below the diagonal, l2 two below): three doubles a point,
  // with the m + 2 of second, the working memory of a score (kBytesPerPoint).
  struct Work {
    explicit Work(std::size_t m) : pivot(m), l1(m), l2(m) {}
    std::vector<double> pivot, l1, l2;  // pivot: D
  };

  // The working memory of a score: the factors and the second derivatives at every point
  // (0 at both ends).
  struct Scratch {
    explicit Scratch(std::size_t m) : work(m), second(m + 2, 0.0) {}
    Work work;
    std::vector<double> second;
  };

  // The fit for lambda, its degrees of freedom and, with residuals, its rss and score; the
  // second derivatives S (at every point, 0 at both ends) and fitted values g, refined, and
  // the three central bands of M^-1 when asked.
  Score score(double lambda, bool residuals, std::vector<double>* S = nullptr,
              std::vector<double>* g = nullptr, Bands* bands = nullptr) const {
    Scratch scratch(m_);
    return score(lambda, residuals, scratch, S, g, bands);
  }

  // The same in the working memory of scratch, which a thread that scores many lambdas
  // keeps from one to the next.
  Score score(double lambda, bool residuals, Scratch& scratch, std::vector<double>* S = nullptr,
              std::vector<double>* g = nullptr, Bands* bands = nullptr) const {
    Score result;
    result.lambda = lambda;
    const bool kept = S != nullptr || g != nullptr;
    Work& work = scratch.work;
    std::vector<double>& second = scratch.second;
    if (!factorise(lambda, work, residuals ? &second : nullptr)) {
      return result;
    }
    result.definite = true;
    // A score that keeps nothing writes the terms of the trace over the pivots it has used
    // (backward reads D[u] before it writes the term of point u + 2 there); a kept fit
    // needs the factors afterwards, for its refinement.
    std::vector<double> ownTerms(kept ? m_ : 0);
    std::vector<double>& terms = kept ? ownTerms : work.pivot;
    std::array<double, 2> firstTerms{};
    const double trace = backward(work, residuals ? &second : nullptr, terms, bands, &firstTerms);
    result.degreesOfFreedom = static_cast<double>(n_) - lambda * trace;
    if (!residuals) {
      return result;
    }
    // (Q gamma)[i], the differences that fall beyond the ends left out, and the fitted value.
    const auto fittedAt = [&](std::size_t i) {
      double p = 0.0;
      if (i + 1 < n_ && i > 0) {
        p = (second[i + 1] - second[i]) / h_[i] - (second[i] - second[i - 1]) / h_[i - 1];
      } else if (i + 1 < n_) {
        p = (second[i + 1] - second[i]) / h_[i];
      } else {
        p = -((second[i] - second[i - 1]) / h_[i - 1]);
      }
      return points_[i].y - (lambda * p) / w_[i];
    };
    std::vector<double> fitted(kept ? n_ : 0);
    if (kept) {
      for (std::size_t i = 0; i < n_; ++i) {
        fitted[i] = fittedAt(i);
      }
      // The fit that is kept is refined (spline/src/smooth_refine.cpp); the scores of the
      // searches are not, as a digit lost in a score moves its minimum by far less than
      // the search's own steps.
      const InnerSolve inner = [&](std::vector<double>& r) {
        std::vector<double> delta(m_);
        solve(work, r, delta);
        r = std::move(delta);
      };
      result.settled = refineFit(points_, w_, lambda, inner, second, fitted) != Refined::unsettled;
    }
    double rss = 0.0;
    for (std::size_t i = 0; i < n_; ++i) {
      const double residual = points_[i].y - (kept ? fitted[i] : fittedAt(i));
      rss = rss + w_[i] * (residual * residual);
    }
    result.rss = rss;
    result.gcv = gcvScore(rss, result.degreesOfFreedom, n_, *given_);
    result.criterion = result.gcv;
    if (crossValidation_) {
      // The leverage of point i, 1 - lambda * term[i], and the score from them: over the
      // points themselves when each is an observation, else over the observations.
      const auto leverageAt = [&](std::size_t i) {
        return 1 - lambda * (i < 2 ? firstTerms[i] : terms[i - 2]);
      };
      if (!given_->counted) {
        double sum = 0.0;
        double sumW = 0.0;
        for (std::size_t i = 0; i < n_; ++i) {
          sum = sum + cvTerm(w_[i], points_[i].y - (kept ? fitted[i] : fittedAt(i)), leverageAt(i));
          sumW = sumW + w_[i];
        }
        result.cv = sum / sumW;
      } else {
        std::vector<double> leverage(n_);
        std::vector<double> values(n_);
        for (std::size_t i = 0; i < n_; ++i) {
          leverage[i] = leverageAt(i);
          values[i] = kept ? fitted[i] : fittedAt(i);
        }
        result.cv = cvScore(points_, values, w_, leverage, *given_);
      }
      result.criterion = result.cv;
    }
    if (S != nullptr) {
      *S = second;
    }
    if (g != nullptr) {
      *g = std::move(fitted);
    }
    return result;
  }

 private:
  // One row of the forward substitution, t[u] = (z[u] - l1[u] * t[u-1]) - l2[u] * t[u-2]
  // (t[0] = z[0], t[1] = z[1] - l1[1] * t[0]), with t[k] at t[k + offset].
  static void forwardRow(const Work& work, double z, std::vector<double>& t, std::size_t u,
                         std::size_t offset) {
    double value = z;
    if (u >= 1) {
      value = value - work.l1[u] * t[u - 1 + offset];
    }
    if (u >= 2) {
      value = value - work.l2[u] * t[u - 2 + offset];
    }
    t[u + offset] = value;
  }

  // One row of the diagonal and backward steps, in place over t:
  // gamma[u] = (t[u] / D[u] - l1[u+1] * gamma[u+1]) - l2[u+2] * gamma[u+2] (the terms
  // beyond the last row left out), with t[k] and gamma[k] at out[k + offset].
  void backwardRow(const Work& work, std::vector<double>& out, std::size_t u,
                   std::size_t offset) const {
    double gamma = out[u + offset] / work.pivot[u];
    if (u + 1 < m_) {
      gamma = gamma - work.l1[u + 1] * out[u + 1 + offset];
    }
    if (u + 2 < m_) {
      gamma = gamma - work.l2[u + 2] * out[u + 2 + offset];
    }
    out[u + offset] = gamma;
  }

  // L D L' of d, e, f for lambda, row by row:
  //   D[0] = d[0]
  //   u = 1:   q = e[0], l1[1] = q / D[0], D[1] = d[1] - l1[1] * q
  //   u >= 2:  l2[u] = f[u-2] / D[u-2], q = e[u-1] - l1[u-1] * f[u-2], l1[u] = q / D[u-1],
  //            D[u] = (d[u] - l1[u] * q) - l2[u] * f[u-2]
  // and, given second, the forward substitution of z in the same pass, t[u] at second[u + 1].
  // Returns false unless every D[u] is positive and finite.
  bool factorise(double lambda, Work& work, std::vector<double>* second) const {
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
      if (second != nullptr) {
        forwardRow(work, z_[u], *second, u, 1);
      }
    }
    return true;
  }

  // M delta = r from the factors (forward, diagonal and backward steps as in factorise and
  // backward), for the refinement.
  void solve(const Work& work, const std::vector<double>& r, std::vector<double>& delta) const {
    for (std::size_t u = 0; u < m_; ++u) {
      forwardRow(work, r[u], delta, u, 0);
    }
    for (std::size_t u = m_; u-- > 0;) {
      backwardRow(work, delta, u, 0);
    }
  }

  // From the last row up, in one pass: given second, the diagonal and backward steps of the
  // solve (gamma[u] at second[u + 1]); the three central bands of M^-1 (Hutchinson and de
  // Hoog), of which only rows u .. u + 2 are held unless bands asks for all,
  //   s2[u] = -(l1[u+1] * s1[u+1]) - l2[u+2] * s0[u+2]
  //   s1[u] = -(l1[u+1] * s0[u+1]) - l2[u+2] * s1[u+1]
  //   s0[u] = (1 / D[u] - l1[u+1] * s1[u]) - l2[u+2] * s2[u]
  // (a term whose factor lies beyond the last row left out); and for every point i, once
  // rows i - 2 .. i are known, with the entries c of row i of Q in increasing column order,
  //   term[i] = (sum over a of c[a] * (sum over b of M^-1(a, b) * c[b])) / w[i],
  // the term of point u + 2 written to terms[u]. Returns tr(W^-1 Q M^-1 Q'), the sum of the
  // terms from the first point on.
  // The terms of points 0 and 1 also into *firstTerms, when given.
  double backward(Work& work, std::vector<double>* second, std::vector<double>& terms, Bands* bands,
                  std::array<double, 2>* firstTerms = nullptr) const {
    // window[k] holds s0, s1, s2 of row u + k.
    std::array<std::array<double, 3>, 3> window{};
    std::size_t top = m_;  // the row of window[0]
    const auto inverse = [&](std::size_t a, std::size_t b) {
      const std::size_t low = std::min(a, b);
      const std::size_t gap = std::max(a, b) - low;
      return window[low - top][gap];
    };
    const auto term = [&](std::size_t i) {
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
      return q / w_[i];
    };
    if (bands != nullptr) {
      bands->s0.assign(m_, 0.0);
      bands->s1.assign(m_, 0.0);
      bands->s2.assign(m_, 0.0);
    }
    for (std::size_t u = m_; u-- > 0;) {
      if (second != nullptr) {
        backwardRow(work, *second, u, 1);
      }
      window[2] = window[1];
      window[1] = window[0];
      top = u;
      std::array<double, 3>& s = window[0];
      const std::array<double, 3>& below = window[1];   // row u + 1
      const std::array<double, 3>& below2 = window[2];  // row u + 2
      s[2] = 0.0;
      s[1] = 0.0;
      if (u + 2 < m_) {
        s[2] = -(work.l1[u + 1] * below[1]) - work.l2[u + 2] * below2[0];
        s[1] = -(work.l1[u + 1] * below[0]) - work.l2[u + 2] * below[1];
      } else if (u + 1 < m_) {
        s[1] = -(work.l1[u + 1] * below[0]);
      }
      s[0] = 1 / work.pivot[u];
      if (u + 1 < m_) {
        s[0] = s[0] - work.l1[u + 1] * s[1];
      }
      if (u + 2 < m_) {
        s[0] = s[0] - work.l2[u + 2] * s[2];
      }
      if (bands != nullptr) {
        bands->s0[u] = s[0];
        bands->s1[u] = s[1];
        bands->s2[u] = s[2];
      }
      if (u + 2 < m_) {
        // term(u + 2) written out, its three columns u, u + 1 and u + 2 all inner.
        const std::size_t i = u + 2;
        const double c0 = v_[i - 1];
        const double c1 = -v_[i - 1] - v_[i];
        const double c2 = v_[i];
        const double row0 = ((0.0 + s[0] * c0) + s[1] * c1) + s[2] * c2;
        const double row1 = ((0.0 + s[1] * c0) + below[0] * c1) + below[1] * c2;
        const double row2 = ((0.0 + s[2] * c0) + below[1] * c1) + below2[0] * c2;
        terms[u] = (((0.0 + c0 * row0) + c1 * row1) + c2 * row2) / w_[i];
      } else {
        terms[u] = term(u + 2);
      }
    }
    double trace = 0.0;
    const double term0 = term(0);
    const double term1 = term(1);
    if (firstTerms != nullptr) {
      *firstTerms = {term0, term1};
    }
    trace = trace + term0;
    trace = trace + term1;
    for (std::size_t u = 0; u < m_; ++u) {
      trace = trace + terms[u];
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
    factorise(lambda, work, nullptr);
    std::vector<double> terms(m_);
    std::array<double, 2> firstTerms{};
    Bands bands;
    backward(work, nullptr, terms, &bands, &firstTerms);
    leverages.resize(n_);
    for (std::size_t i = 0; i < n_; ++i) {
      leverages[i] = 1 - lambda * (i < 2 ? firstTerms[i] : terms[i - 2]);
    }
    std::vector<double> s3(m_, 0.0);
    for (std::size_t u = 0; u + 3 < m_; ++u) {
      s3[u] = -(work.l1[u + 1] * bands.s2[u + 1]) - work.l2[u + 2] * bands.s1[u + 2];
    }
    const auto inverse = [&](std::size_t a, std::size_t b) {
      const std::size_t low = std::min(a, b);
      const std::size_t gap = std::max(a, b) - low;
      return gap == 0   ? bands.s0[low]
             : gap == 1 ? bands.s1[low]
             : gap == 2 ? bands.s2[low]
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
      covariances[k] = {valueCovariance(k, k),         valueCovariance(k, k + 1),
                        crossCovariance(k, k),         crossCovariance(k + 1, k),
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

// The threads that score lambdas and the working memory of each, made when it first scores
// and kept for the search's next lambdas.
struct Scoring {
  Scoring(const System& of, const platform::Resources& on)
      : system(of), threads(on), scratch(static_cast<std::size_t>(on.threads())) {}

  // The scores of the lambdas, each on its own, so that they are shared out over the
  // threads; the same scores on any number of threads.
  std::vector<Score> all(const std::vector<double>& lambdas) {
    std::vector<Score> scores(lambdas.size());
    platform::parallelFor(threads, {lambdas.size(), 1, threads},
                          [&](std::size_t part, std::size_t first, std::size_t last) {
                            std::optional<System::Scratch>& mine = scratch[part];
                            if (!mine) {
                              mine.emplace(system.pointCount() - 2);
                            }
                            for (std::size_t c = first; c < last; ++c) {
                              scores[c] = system.score(lambdas[c], true, *mine);
                            }
                          });
    return scores;
  }

  // The score of one lambda, on the calling thread.
  Score one(double lambda) { return all({lambda})[0]; }

  const System& system;
  platform::Resources threads;
  std::vector<std::optional<System::Scratch>> scratch;  // one a part of a split
};

// A golden section: the bracket [a, b] and its two inner lambdas c < d.
struct Section {
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  double d = 0.0;
};

// The section one step on, toward c (c scored better than d) or toward d, and the lambda that
// the step scores (its new c or d).
Section stepped(const Section& s, bool towardC) {
  Section t = s;
  if (towardC) {
    t.b = s.d;
    t.d = s.c;
    t.c = t.b - (t.b - t.a) * kGolden;
  } else {
    t.a = s.c;
    t.c = s.d;
    t.d = t.a + (t.b - t.a) * kGolden;
  }
  return t;
}

// kRefinements golden-section steps from section, whose inner lambdas scored sc and sd; best
// is the best score so far, and becomes the best of every lambda the steps take. Each step
// scores the lambda its comparison leads to. With room for two or more scores at once, the
// lambdas of the next depth steps along every way the comparisons may go (2 + 4 + ... +
// 2^depth of them, as many as fit) are scored at once, and the steps then follow the way
// their scores lead: the lambdas taken, and so the result, are those of one step at a time.
void goldenSteps(Scoring& scoring, Section section, Score sc, Score sd, Score& best) {
  int depth = 1;
  const auto threads = static_cast<std::size_t>(scoring.threads.threads());
  while ((std::size_t{4} << depth) - 2 <= threads) {
    ++depth;
  }
  const bool ahead = threads >= 2;
  for (int step = 0; step < kRefinements;) {
    const int steps = std::min(depth, kRefinements - step);
    // A tree of sections: node k's children 2k + 1 (toward c) and 2k + 2 (toward d).
    const std::size_t nodes = (std::size_t{2} << steps) - 1;
    std::vector<Section> node(nodes);
    std::vector<double> lambdas(nodes - 1);
    node[0] = section;
    for (std::size_t k = 0; 2 * k + 2 < nodes; ++k) {
      node[2 * k + 1] = stepped(node[k], true);
      node[2 * k + 2] = stepped(node[k], false);
      lambdas[2 * k] = node[2 * k + 1].c;
      lambdas[2 * k + 1] = node[2 * k + 2].d;
    }
    const std::vector<Score> scores = ahead ? scoring.all(lambdas) : std::vector<Score>();
    std::size_t k = 0;
    for (int s = 0; s < steps; ++s, ++step) {
      for (const Score& candidate : {sc, sd}) {
        if (better(candidate, best)) {
          best = candidate;
        }
      }
      const bool towardC = better(sc, sd);
      k = towardC ? 2 * k + 1 : 2 * k + 2;
      const Score scored = ahead ? scores[k - 1] : scoring.one(lambdas[k - 1]);
      if (towardC) {
        sd = sc;
        sc = scored;
      } else {
        sc = sd;
        sd = scored;
      }
    }
    section = node[k];
  }
  for (const Score& candidate : {sc, sd}) {
    if (better(candidate, best)) {
      best = candidate;
    }
  }
}

// The lambda that minimises gcv: the best of the coarse grid, then of the eighths between
// its neighbours, then a golden-section search between the best eighth's neighbours; the
// best of every lambda scored.
Score searchGcv(const System& system, const platform::Resources& resources) {
  const double scale = system.scale();
  const int highest = highestPower(system.pointCount());
  const auto count = static_cast<std::size_t>(highest - kLowest) + 1;
  // Each lambda is scored on its own, so they are shared out over the run's threads, as many
  // as keep the working memory of those scored at once within kScoringBytes.
  const std::size_t perScore = system.pointCount() * kBytesPerPoint;
  Scoring scoring(
      system,
      resources.atMost(static_cast<int>(std::max<std::size_t>(kScoringBytes / perScore, 1))));
  std::vector<double> lambdas(count);
  for (std::size_t c = 0; c < count; ++c) {
    lambdas[c] = gridLambda(scale, kLowest + static_cast<int>(c), 0);
  }
  const std::vector<Score> coarse = scoring.all(lambdas);
  std::size_t at = 0;
  for (std::size_t c = 1; c < count; ++c) {
    if (better(coarse[c], coarse[at])) {
      at = c;
    }
  }
  Score best = coarse[at];
  const int k = kLowest + static_cast<int>(at);
  // The eighths from 2^(k-1) to 2^(k+1), the coarse neighbours among them.
  lambdas.clear();
  for (int power = k - 1; power <= k; ++power) {
    for (int j = 0; j < 8; ++j) {
      lambdas.push_back(gridLambda(scale, power, j));
    }
  }
  lambdas.push_back(gridLambda(scale, k + 1, 0));
  const std::vector<Score> fine = scoring.all(lambdas);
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
  Section section;
  section.a = fine[f == 0 ? 0 : f - 1].lambda;
  section.b = fine[std::min(f + 1, fine.size() - 1)].lambda;
  section.c = section.b - (section.b - section.a) * kGolden;
  section.d = section.a + (section.b - section.a) * kGolden;
  const std::vector<Score> inner = scoring.all({section.c, section.d});
  goldenSteps(scoring, section, inner[0], inner[1], best);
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
  const bool allPull =
      std::all_of(merged.weights.begin(), merged.weights.end(), [](double w) { return w > 0.0; });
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
    case Smoothing::Kind::cv: {
      const Score best = searchGcv(system, resources);
      // A score that is not finite chooses nothing: inf where the squares of the residuals
      // overflow (y beyond about 1e154), NaN where a leverage is 1 in doubles (a weight
      // 1e12 times the others' makes its point's residual 0 and 1 - a 0 for CV).
      if (best.definite && !std::isfinite(best.criterion)) {
        throw std::invalid_argument(
            std::string("the score of the search's lambda is not a finite number (") +
            (how.kind() == Smoothing::Kind::cv ? "cv" : "gcv") + " = " + exactText(best.criterion) +
            " at lambda = " + exactText(best.lambda) + ")");
      }
      lambda = best.lambda;
      break;
    }
  }
  SmoothingFit fit;
  std::vector<double> S;
  std::vector<double> g;
  const Score score = system.score(lambda, true, &S, &g);
  if (!score.definite) {
    throw std::invalid_argument("the system for lambda = " + exactText(lambda) +
                                " is not positive definite in doubles");
  }
  if (!score.settled) {
    throw std::invalid_argument("the system for lambda = " + exactText(lambda) +
                                " is too ill-conditioned to solve in doubles (its refinement "
                                "does not settle, as for widths between x far apart in size or "
                                "a large lambda over many points; a smaller lambda, of a "
                                "larger df, may be solved)");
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
      throw InvalidPoints(
          "the curve leaves the range of double at x = " + exactText(merged.points[i].x) +
              " (its fitted value is " + exactText(fit.fitted[i].y) + ")",
          i);
    }
  }
  std::vector<double> fittedY(all);
  for (std::size_t i = 0; i < all; ++i) {
    fittedY[i] = fit.fitted[i].y;
  }
  PointStatistics each =
      pointStatistics(merged.points, fittedY, merged.weights, allLeverages, given);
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
