/*
 * Links nodes into a doubly linked chain through pointers held in the nodes themselves, and paints
 * the polygon whose corners are the chain's points. FillPolygon turns the corners into pixels,
 * walks down the left and right sides together and hands each pair of edge points to DrawSpan,
 * which draws short rectangles coloured by the interpolated value. Because the links live in the
 * node, a node can belong to one chain at a time. Removed and cleared nodes are freed with delete,
 * so they must come from new.
 */
#include "geometry/PointNodes.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The node must not be in a chain yet; this is not checked. In an empty chain it becomes both
// ends.
void NodeChain::AddHead(PNT_NOD* node) {
  node->prev = nullptr;
  node->next = first_;
  if (first_) first_->prev = node;
  else last_ = node;
  first_ = node;
  ++count_;
}

void NodeChain::AddTail(PNT_NOD* node) {
  node->next = nullptr;
  node->prev = last_;
  if (last_) last_->next = node;
  else first_ = node;
  last_ = node;
  ++count_;
}

bool NodeChain::Contains(const PNT_NOD* node) const {
  for (const PNT_NOD* p = first_; p; p = p->next)
    if (p == node) return true;
  return false;
}

// The search through the chain costs time in proportion to its length, but keeps a foreign node
// from corrupting first_, last_ and count_. When it fails, newNode stays unlinked and still
// belongs to the caller.
void NodeChain::InsertAfter(PNT_NOD* node, PNT_NOD* newNode) {
  if (!node || !Contains(node)) return;
  newNode->prev = node;
  newNode->next = node->next;
  if (node->next) node->next->prev = newNode;
  else last_ = newNode;
  node->next = newNode;
  ++count_;
}

void NodeChain::InsertBefore(PNT_NOD* node, PNT_NOD* newNode) {
  if (!node || !Contains(node)) return;
  newNode->next = node;
  newNode->prev = node->prev;
  if (node->prev) node->prev->next = newNode;
  else first_ = newNode;
  node->prev = newNode;
  ++count_;
}

PNT_NOD* NodeChain::Unlink(PNT_NOD* node) {
  if (!node || !Contains(node)) return node;
  if (node->prev) node->prev->next = node->next;
  else first_ = node->next;
  if (node->next) node->next->prev = node->prev;
  else last_ = node->prev;
  node->next = node->prev = nullptr;
  --count_;
  return node;
}

PNT_NOD* NodeChain::RemoveAndDelete(PNT_NOD* node) {
  // The predecessor is read before Unlink clears the links. It is null when the head is removed.
  PNT_NOD* before = node ? node->prev : nullptr;
  delete Unlink(node);
  return before;
}

// Positions count from 1; 0, negative numbers and positions past the end give null.
PNT_NOD* NodeChain::GetAt(int n) const {
  if (n <= 0) return nullptr;
  PNT_NOD* p = first_;
  for (int i = 1; p && i < n; ++i) p = p->next;
  return p;
}

void NodeChain::DeleteAll() {
  for (PNT_NOD* p = first_; p;) {
    PNT_NOD* next = p->next;
    delete p;
    p = next;
  }
  first_ = last_ = nullptr;
  count_ = 0;
}

void DrawSpan(CPlotSurface& surface, double leftX, double rightX, double leftValue, double rightValue, int y,
              int height, int step) {
  step = std::max(step, 1);
  const int l = static_cast<int>(leftX + 0.5), r = static_cast<int>(rightX + 0.5);
  if (l == r) {
    surface.FillRectByValue(l, y, leftValue, 1, height);
    return;
  }
  const int dir = r > l ? 1 : -1, length = std::abs(r - l);
  // Value change per rectangle. From x 10 to 20 with values 0 to 1 and step 4 it is 0.4, giving
  // widths 4, 4 and 2 with values 0, 0.4 and 0.8. The divisor cannot be 0, since equal ends
  // returned above.
  const double dv = (rightValue - leftValue) * step / std::fabs(rightX - leftX);
  double v = leftValue;
  for (int done = 0; done < length; done += step) {
    const int w = std::min(step, length - done);
    const int x = dir > 0 ? l + done : l - done - w;
    surface.FillRectByValue(x, y, v, w, height);
    v += dv;
  }
}

// Both sides must run downwards from the top corner to the lowest one, as in a convex polygon,
// because one span is drawn per band.
void NodeChain::FillPolygon(CPlotSurface& surface, int step) {
  step = std::max(step, 1);
  // The corners in pixels, in chain order.
  struct Corner {
    double x, y, v;
  };
  std::vector<Corner> c;
  for (PNT_NOD* p = first_; p; p = p->next) {
    int px, py;
    surface.WorldToPixel(p->point.x, p->point.y, px, py);
    c.push_back({double(px), double(py), p->GetValue()});
  }
  const int n = static_cast<int>(c.size());
  if (n < 3) return;
  int top = 0;
  for (int i = 1; i < n; ++i)
    if (c[i].y < c[top].y) top = i;
  double maxY = c[0].y;
  for (const Corner& k : c) maxY = std::max(maxY, k.y);
  const int yTop = static_cast<int>(c[top].y), yBottom = static_cast<int>(maxY);
  if (yTop == yBottom) return;  // every corner on one scan line
  // Adding n first keeps the index from going negative: corner 0 is preceded by n - 1.
  const auto prev = [n](int i) { return (i + n - 1) % n; };
  const auto next = [n](int i) { return (i + 1) % n; };
  // Each side walks from its corner a to the following corner b, skipping edges that end at or
  // above the scan line.
  int la = top, lb = prev(top), ra = top, rb = next(top);
  // Position and value at height y on the edge a-b: from (10, 0) with value 0 to (20, 10) with
  // value 1, y = 5 gives x 15 and value 0.5. A level edge yields its corner a.
  const auto at = [&](int a, int b, double y, double& x, double& v) {
    const double dy = c[b].y - c[a].y;
    const double t = dy != 0 ? (y - c[a].y) / dy : 0;
    x = c[a].x + t * (c[b].x - c[a].x);
    v = c[a].v + t * (c[b].v - c[a].v);
  };
  for (int y = yTop; y <= yBottom;) {
    int guard = 0;
    while (c[lb].y <= y && c[lb].y < maxY && guard++ < n) la = lb, lb = prev(lb);
    guard = 0;
    while (c[rb].y <= y && c[rb].y < maxY && guard++ < n) ra = rb, rb = next(rb);
    // Lines up to the nearer of the two next corners, in bands of step lines.
    const int end = std::min({static_cast<int>(std::min(c[lb].y, c[rb].y)), yBottom});
    // Never less than y, so the inner loop runs at least once and the outer loop always advances.
    const int last = std::max(end, y);
    for (; y <= last; y += step) {
      const int h = std::min(step, last - y + 1);
      double lx, lv, rx, rv;
      at(la, lb, y, lx, lv);
      at(ra, rb, y, rx, rv);
      DrawSpan(surface, lx, rx, lv, rv, y, h, step);
    }
  }
}
