/*
 * Keeps a temperature profile as a list of pieces behind a shared pointer, and looks up, cuts,
 * stretches and blends it. Reading goes through Nodes(), which gives an empty list when there is
 * no vector. Changes go through Edit(), which first detaches from other holders, or swap the whole
 * pointer, as Reverse does. Positions are running sums of lengths from the first node, and a
 * position on the border of two pieces belongs to the later one.
 */
#include "geometry/TempString.h"

#include <cmath>
#include <stdexcept>

const std::vector<CTempNode>& CTempString::Nodes() const {
  static const std::vector<CTempNode> kNone;
  return nodes_ ? *nodes_ : kNone;
}

// With two strings on one vector the use count is 2, so this one gets its own copy and the other
// keeps the old nodes. A reference taken from Nodes() before may still refer to the old vector.
std::vector<CTempNode>& CTempString::Edit() {
  if (!nodes_)
    nodes_ = std::make_shared<std::vector<CTempNode>>();
  else if (nodes_.use_count() > 1)
    nodes_ = std::make_shared<std::vector<CTempNode>>(*nodes_);
  return *nodes_;
}

int CTempString::Copy(const CTempString& source) {
  if (&source == this) return 1;
  tag_ = source.tag_;
  nodes_ = source.nodes_;
  return 1;
}

int CTempString::AddNode(const CTempNode& node) {
  Edit().push_back(node);
  return 1;
}

int CTempString::AddNode(double length, double temperature) { return AddNode(CTempNode(length, temperature)); }

const CTempNode& CTempString::Node(int i) const {
  if (i < 0 || i >= GetSize()) throw std::invalid_argument("temperature node index out of range");
  return Nodes()[static_cast<size_t>(i)];
}

double CTempString::TotalLength() const {
  double sum = 0;
  for (const CTempNode& n : Nodes()) sum += n.length;
  return sum;
}

double CTempString::TemperatureAt(double x) const {
  size_t piece = 0;
  double start = 0;
  return TemperatureAtFrom(x, piece, start);
}

// With nodes (4, 10) and (0, 30), x = 1 leaves r = 3 and gives 10 * 3/4 + 30 * 1/4 = 15, and x = 4
// gives 30. The search never steps back: an x before start would make r exceed len and
// extrapolate.
double CTempString::TemperatureAtFrom(double x, size_t& piece, double& start) const {
  const std::vector<CTempNode>& n = Nodes();
  if (n.empty()) return kMissing;
  for (; piece < n.size(); ++piece) {
    const double end = start + n[piece].length;
    if (end > x) {
      // The blend needs a following node, so the last piece can only answer at its end or beyond.
      if (piece + 1 >= n.size()) throw std::invalid_argument("position inside the last piece of a temperature string");
      const double r = end - x;
      const double len = n[piece].length;
      return n[piece].temperature * r / len + n[piece + 1].temperature * (len - r) / len;
    }
    start = end;
  }
  return n.back().temperature;
}

double CTempString::PieceTemperatureAt(double x) const {
  double start = 0;
  for (const CTempNode& n : Nodes()) {
    if (start + n.length > x) return n.temperature;
    start += n.length;
  }
  return kMissing;
}

double CTempString::StepTemperatureAt(double x) const {
  const double t = PieceTemperatureAt(x);
  // TotalLength() adds the lengths in the same order as the search, so both round alike at the
  // end.
  if (Nodes().empty() || x < TotalLength()) return t;
  return Nodes().back().temperature;
}

double CTempString::LengthOfFirst(int n) const {
  if (n < 0 || n > GetSize()) throw std::invalid_argument("temperature string has fewer nodes");
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += Nodes()[static_cast<size_t>(i)].length;
  return sum;
}

double CTempString::LastTemperature() const {
  if (Nodes().empty()) throw std::invalid_argument("temperature string without nodes");
  return Nodes().back().temperature;
}

int CTempString::ScaledCopyTo(double total, CTempString& out) const {
  // out must be another string, since it is emptied before this one is measured.
  out.RemoveAllNodes();
  const double length = TotalLength();
  if (!(length > 0)) return 0;
  for (const CTempNode& n : Nodes()) out.AddNode(n.length * total / length, n.temperature);
  return 1;
}

// Lengths 2 and 3 with f = 0.6 cut at 3: the first part gets 2 and 1, the second gets 2. Both
// parts are built aside, so either output may be this string.
int CTempString::SplitAtFraction(double f, CTempString& first, CTempString& second) const {
  CTempString a(tag_), b(tag_);
  const std::vector<CTempNode>& n = Nodes();
  const double cut = f * TotalLength();
  // The node the cut ends (at) or falls inside (in); every node goes first without either.
  double start = 0;
  size_t i = 0;
  bool at = false, in = false;
  for (; i < n.size() && !at && !in; ++i) {
    const double end = start + n[i].length;
    // The tolerance keeps rounding from splitting off a sliver beside a node's end.
    at = std::fabs(cut - end) < 1e-6;
    in = !at && end > cut;
    if (!at && !in) start = end;
  }
  // Each piece gets room for exactly its nodes: the strings are kept with the face.
  const size_t firstCount = i, secondCount = n.size() - i + (in ? 1 : 0);
  if (firstCount > 0) {
    std::vector<CTempNode>& v = a.Edit();
    v.reserve(firstCount);
    // i is already one past the node found, because the loop steps on before testing the flags; a
    // divided node is therefore n[i - 1].
    v.insert(v.end(), n.begin(), n.begin() + static_cast<std::ptrdiff_t>(in ? i - 1 : i));
    if (in) v.emplace_back(cut - start, n[i - 1].temperature);
  }
  if (secondCount > 0) {
    std::vector<CTempNode>& v = b.Edit();
    v.reserve(secondCount);
    if (in) v.emplace_back(start + n[i - 1].length - cut, n[i - 1].temperature);
    v.insert(v.end(), n.begin() + static_cast<std::ptrdiff_t>(i), n.end());
  }
  first = std::move(a);
  second = std::move(b);
  return 1;
}

void CTempString::ScaleToLength(double length) {
  const double total = TotalLength();
  if (total <= 0) return;
  // Leaving before Edit() also keeps the nodes shared when nothing changes.
  if (std::fabs(total - length) / total < 1e-6) return;
  const double k = length / total;
  for (CTempNode& n : Edit()) n.length *= k;
}

int CTempString::FillLinear(double total, int n, double t1, double t2) {
  if (n <= 0) return 0;
  for (int i = 0; i < n; ++i) {
    // Dividing by n - 1 puts t2 on the last node: 10 to 30 with n = 3 gives 10, 20, 30. A single
    // node would divide by zero, so it takes t1.
    const double t = n == 1 ? t1 : t1 + (t2 - t1) * i / (n - 1);
    Edit().emplace_back(total / n, t);
  }
  return 1;
}

// The nodes in reverse order; each piece keeps its length, the last node's own length moves
// to the new last node so the total is kept.
int CTempString::Reverse() {
  const size_t n = Nodes().size();
  if (n < 2) return 1;
  std::vector<CTempNode> r;
  r.reserve(n);
  for (size_t j = 0; j < n; ++j) {
    const size_t old = n - 1 - j;
    // (2, 10), (3, 20), (0, 30) becomes (3, 30), (2, 20), (0, 10).
    const double len = old >= 1 ? Nodes()[old - 1].length : Nodes()[n - 1].length;
    r.emplace_back(len, Nodes()[old].temperature);
  }
  nodes_ = std::make_shared<std::vector<CTempNode>>(std::move(r));
  return 1;
}

int CTempString::CornerBlending(const CTempString& neighbour, CTempString& out) const {
  const double nTotal = neighbour.TotalLength();
  if (neighbour.Nodes().empty()) return 0;
  // Lengths 2, 2 against a neighbour of 1, 1 give f = 2. The neighbour's ends become 2 and 4, so
  // the second node, starting at 2, is averaged with the neighbour's second.
  const double f = nTotal > 0 ? TotalLength() / nTotal : 1.0;
  CTempString c(out.tag_);
  if (!Nodes().empty()) c.Edit().reserve(Nodes().size());  // one blended node per node
  // The neighbour's node whose stretched piece ends first beyond the start of each node: the
  // starts grow, so the search goes on from where the last one stopped (the ends summed in the
  // same order as from the first node each time).
  const std::vector<CTempNode>& m = neighbour.Nodes();
  size_t k = 0;
  double nEnd = m.empty() ? 0 : m[0].length * f;
  double start = 0;
  for (const CTempNode& node : Nodes()) {
    while (k < m.size() && !(nEnd > start))
      if (++k < m.size()) nEnd += m[k].length * f;
    const double tn = k < m.size() ? m[k].temperature : m.back().temperature;
    c.Edit().emplace_back(node.length, (node.temperature + tn) / 2);
    start += node.length;
  }
  out = std::move(c);
  return 1;
}
