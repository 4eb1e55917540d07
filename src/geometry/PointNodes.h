#pragma once
// A doubly linked list of points with values, and the scan-line fill of a convex polygon given
// by such a list with colours interpolated between its corners' values (0 .. 1 on the plot
// surface's ramp).
#include "geometry/PlotSurface.h"

struct DPoint2D {
  double x = 0, y = 0;
};

class PNT_NOD {
 public:
  PNT_NOD() = default;
  PNT_NOD(double x, double y) : point{x, y} {}
  virtual ~PNT_NOD() = default;
  virtual double GetValue() const { return 0.0; }

  DPoint2D point;
  PNT_NOD* next = nullptr;
  PNT_NOD* prev = nullptr;
};

class CPNT_NOD : public PNT_NOD {
 public:
  CPNT_NOD() = default;
  CPNT_NOD(double x, double y, double v) : PNT_NOD(x, y), value(v) {}
  double GetValue() const override { return value; }

  double value = 0;
};

class NodeChain {
 public:
  void AddHead(PNT_NOD* node);
  void AddTail(PNT_NOD* node);
  // Nothing when node is not in the chain.
  void InsertAfter(PNT_NOD* node, PNT_NOD* newNode);
  void InsertBefore(PNT_NOD* node, PNT_NOD* newNode);
  PNT_NOD* Unlink(PNT_NOD* node);
  // Unlinks and deletes node; the node that was before it.
  PNT_NOD* RemoveAndDelete(PNT_NOD* node);
  // n = 1 is the first node; null outside 1 .. count.
  PNT_NOD* GetAt(int n) const;
  void DeleteAll();
  PNT_NOD* First() const { return first_; }
  PNT_NOD* Last() const { return last_; }
  int GetCount() const { return count_; }

  // The chain's corners (CPNT_NOD) around a convex polygon, filled on the surface in bands and
  // blocks of step pixels (at least 1). Corners all on one scan line draw nothing.
  void FillPolygon(CPlotSurface& surface, int step = 1);

 private:
  bool Contains(const PNT_NOD* node) const;

  PNT_NOD* first_ = nullptr;
  PNT_NOD* last_ = nullptr;
  int count_ = 0;
};

// One span of a scan band: from left x to right x (pixels), values between.
void DrawSpan(CPlotSurface& surface, double leftX, double rightX, double leftValue, double rightValue, int y,
              int height, int step = 1);
