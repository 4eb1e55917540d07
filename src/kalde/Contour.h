#pragma once
// The isotherm segments of one level and the contours they are chained into: a contour is a
// doubly linked list of segments (head, tail, count), and the contours of a level are a
// doubly linked list of contours. Both exist only while one level is drawn; a list owns its
// nodes and deletes the ones still in it.
#include <utility>
#include <vector>

#include "kalde/ResultsMeshDisplay.h"

// A doubly linked list of nodes that carry next and prev links.
template <class Node>
class LinkedNodeList {
 public:
  LinkedNodeList() = default;
  LinkedNodeList(const LinkedNodeList&) = delete;
  LinkedNodeList& operator=(const LinkedNodeList&) = delete;
  ~LinkedNodeList() { DeleteAll(); }

  Node* GetHead() const { return m_head; }
  Node* GetTail() const { return m_tail; }
  int GetCount() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }
  // The n-th node from 0, null outside the list.
  Node* GetAt(int n) const {
    if (n < 0) return nullptr;
    Node* node = m_head;
    for (; node != nullptr && n > 0; --n) node = node->next;
    return node;
  }
  void Append(Node* node) { InsertAfter(m_tail, node); }
  void Prepend(Node* node) { InsertBefore(m_head, node); }
  // Links node in after (before) at; with at null, at the tail (head).
  void InsertAfter(Node* at, Node* node) {
    if (at == nullptr) at = m_tail;
    node->prev = at;
    node->next = at != nullptr ? at->next : nullptr;
    if (at != nullptr) at->next = node;
    else m_head = node;
    if (node->next != nullptr) node->next->prev = node;
    else m_tail = node;
    ++m_count;
  }
  void InsertBefore(Node* at, Node* node) {
    if (at == nullptr) at = m_head;
    node->next = at;
    node->prev = at != nullptr ? at->prev : nullptr;
    if (at != nullptr) at->prev = node;
    else m_tail = node;
    if (node->prev != nullptr) node->prev->next = node;
    else m_head = node;
    ++m_count;
  }
  // Takes node out of the list (not deleted); returns it.
  Node* Unlink(Node* node) {
    if (node->prev != nullptr) node->prev->next = node->next;
    else m_head = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    else m_tail = node->prev;
    node->next = node->prev = nullptr;
    --m_count;
    return node;
  }
  void Remove(Node* node) { delete Unlink(node); }
  void DeleteAll() {
    while (m_head != nullptr) Remove(m_head);
  }

 private:
  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  int m_count = 0;
};

// One crossing segment of a level, from P to Q.
struct ContourSegment {
  MeshPoint p, q;
  ContourSegment* next = nullptr;
  ContourSegment* prev = nullptr;
  void Reverse() { std::swap(p, q); }
};

// A chain of segments, each segment's Q the next one's P.
class Contour : public LinkedNodeList<ContourSegment> {
 public:
  Contour* next = nullptr;
  Contour* prev = nullptr;
  // The points in order: P of the head, then Q of every segment.
  std::vector<MeshPoint> GetPoints() const;
};

using ContourList = LinkedNodeList<Contour>;

// Chains the segments (taken out of segments, which ends empty) into contours: a segment
// joins a contour when one of its ends equals (within 2e-6 in both coordinates) the contour's
// first or last point, turned so that the chain runs on; the scan starts again while anything
// joined.
void ChainContourList(Contour& segments, ContourList& contours);
