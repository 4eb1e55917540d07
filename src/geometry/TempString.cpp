#include "geometry/TempString.h"

#include <cmath>
#include <stdexcept>

int CTempString::Copy(const CTempString& source) {
  if (&source == this) return 1;
  nodes_.clear();
  tag_ = source.tag_;
  nodes_ = source.nodes_;
  return 1;
}

int CTempString::AddNode(const CTempNode& node) {
  nodes_.push_back(node);
  return 1;
}

int CTempString::AddNode(double length, double temperature) { return AddNode(CTempNode(length, temperature)); }

const CTempNode& CTempString::Node(int i) const {
  if (i < 0 || i >= GetSize()) throw std::invalid_argument("temperature node index out of range");
  return nodes_[static_cast<size_t>(i)];
}

double CTempString::TotalLength() const {
  double sum = 0;
  for (const CTempNode& n : nodes_) sum += n.length;
  return sum;
}

double CTempString::TemperatureAt(double x) const {
  if (nodes_.empty()) return kMissing;
  double start = 0;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const double end = start + nodes_[i].length;
    if (end > x) {
      if (i + 1 >= nodes_.size()) throw std::invalid_argument("position inside the last piece of a temperature string");
      const double r = end - x;
      const double len = nodes_[i].length;
      return nodes_[i].temperature * r / len + nodes_[i + 1].temperature * (len - r) / len;
    }
    start = end;
  }
  return nodes_.back().temperature;
}

double CTempString::PieceTemperatureAt(double x) const {
  double start = 0;
  for (const CTempNode& n : nodes_) {
    if (start + n.length > x) return n.temperature;
    start += n.length;
  }
  return kMissing;
}

double CTempString::StepTemperatureAt(double x) const {
  const double t = PieceTemperatureAt(x);
  if (nodes_.empty() || x < TotalLength()) return t;
  return nodes_.back().temperature;
}

double CTempString::LengthOfFirst(int n) const {
  if (n < 0 || n > GetSize()) throw std::invalid_argument("temperature string has fewer nodes");
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += nodes_[static_cast<size_t>(i)].length;
  return sum;
}

double CTempString::LastTemperature() const {
  if (nodes_.empty()) throw std::invalid_argument("temperature string without nodes");
  return nodes_.back().temperature;
}

int CTempString::ScaledCopyTo(double total, CTempString& out) const {
  out.RemoveAllNodes();
  const double length = TotalLength();
  if (!(length > 0)) return 0;
  for (const CTempNode& n : nodes_) out.AddNode(n.length * total / length, n.temperature);
  return 1;
}

int CTempString::SplitAtFraction(double f, CTempString& first, CTempString& second) const {
  CTempString a(tag_), b(tag_);
  const double cut = f * TotalLength();
  double start = 0;
  size_t i = 0;
  for (; i < nodes_.size(); ++i) {
    const double end = start + nodes_[i].length;
    if (std::fabs(cut - end) < 1e-6) {
      a.nodes_.push_back(nodes_[i]);
      ++i;
      break;
    }
    if (end > cut) {
      a.nodes_.emplace_back(cut - start, nodes_[i].temperature);
      b.nodes_.emplace_back(end - cut, nodes_[i].temperature);
      ++i;
      break;
    }
    a.nodes_.push_back(nodes_[i]);
    start = end;
  }
  for (; i < nodes_.size(); ++i) b.nodes_.push_back(nodes_[i]);
  first = std::move(a);
  second = std::move(b);
  return 1;
}

void CTempString::ScaleToLength(double length) {
  const double total = TotalLength();
  if (total <= 0) return;
  if (std::fabs(total - length) / total < 1e-6) return;
  const double k = length / total;
  for (CTempNode& n : nodes_) n.length *= k;
}

int CTempString::FillLinear(double total, int n, double t1, double t2) {
  if (n <= 0) return 0;
  for (int i = 0; i < n; ++i) {
    const double t = n == 1 ? t1 : t1 + (t2 - t1) * i / (n - 1);
    nodes_.emplace_back(total / n, t);
  }
  return 1;
}

// The nodes in reverse order; each piece keeps its length, the last node's own length moves
// to the new last node so the total is kept.
int CTempString::Reverse() {
  const size_t n = nodes_.size();
  if (n < 2) return 1;
  std::vector<CTempNode> r;
  r.reserve(n);
  for (size_t j = 0; j < n; ++j) {
    const size_t old = n - 1 - j;
    const double len = old >= 1 ? nodes_[old - 1].length : nodes_[n - 1].length;
    r.emplace_back(len, nodes_[old].temperature);
  }
  nodes_ = std::move(r);
  return 1;
}

int CTempString::CornerBlending(const CTempString& neighbour, CTempString& out) const {
  const double nTotal = neighbour.TotalLength();
  if (neighbour.nodes_.empty()) return 0;
  const double f = nTotal > 0 ? TotalLength() / nTotal : 1.0;
  CTempString c(out.tag_);
  double start = 0;
  for (const CTempNode& node : nodes_) {
    double nEnd = 0;
    double tn = neighbour.nodes_.back().temperature;
    for (const CTempNode& m : neighbour.nodes_) {
      nEnd += m.length * f;
      if (nEnd > start) {
        tn = m.temperature;
        break;
      }
    }
    c.nodes_.emplace_back(node.length, (node.temperature + tn) / 2);
    start += node.length;
  }
  out = std::move(c);
  return 1;
}
