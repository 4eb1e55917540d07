#pragma once
// The shared part of the program-wide lists of boundary conditions, cavity gases and
// materials: an owning list in order, a modified flag, and the handling of model-local entries
// (named model name + ":" + plain name and marked document-local), which every list copies
// under another model's prefix, removes when a model closes and re-prefixes on save-as.
//
// An entry removes itself from its list when it is destroyed, so an entry never dangles in a
// list whoever deletes it.
#include <algorithm>
#include <cstddef>
#include <string>
#include <strings.h>
#include <vector>

namespace kalde {

// The name's part before the first ":", or the whole name.
inline std::string NamePrefix(const std::string& name) {
  const auto colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(0, colon);
}
// The name's part after the first ":", or the whole name.
inline std::string NameAfterPrefix(const std::string& name) {
  const auto colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}
// prefix + the name's part from the first ":" on (prefix + ":" + name when it has none).
inline std::string WithPrefix(const std::string& prefix, const std::string& name) {
  const auto colon = name.find(':');
  return colon == std::string::npos ? prefix + ":" + name : prefix + name.substr(colon);
}
inline bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The hook asked before a model-local entry of a closed model is removed; it declines, so the
// entry is removed.
inline bool AskNewNameForLocalItem(const std::string& /*currentName*/, std::string& /*newName*/) { return false; }
// The hook called after an entry was renamed; nothing listens to it.
inline void NotifyItemRenamed(const std::string& /*oldName*/, const std::string& /*newName*/) {}

template <class T>
class KaldeItemList {
 public:
  KaldeItemList() = default;
  KaldeItemList(const KaldeItemList&) = delete;
  KaldeItemList& operator=(const KaldeItemList&) = delete;
  virtual ~KaldeItemList() { DeleteItems(); }

  int GetCount() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  T* GetAt(int i) const { return i >= 0 && i < GetCount() ? items_[static_cast<std::size_t>(i)] : nullptr; }
  const std::vector<T*>& Items() const { return items_; }
  bool Contains(const T* item) const { return std::find(items_.begin(), items_.end(), item) != items_.end(); }

  void SetModified(bool flag) { modified_ = flag; }
  bool IsModified() const { return modified_; }
  void SetChangeLevelAll(int level) {
    for (T* item : items_) item->SetChangeLevel(level);
  }

  // Takes an entry that is not in the list (the list owns it from now on).
  void Append(T* item, bool markModified = true) {
    if (item == nullptr || Contains(item)) return;
    items_.push_back(item);
    if (markModified) modified_ = true;
  }
  // Takes an entry out without deleting it (its destructor calls this).
  void Forget(const T* item) {
    const auto it = std::find(items_.begin(), items_.end(), item);
    if (it != items_.end()) items_.erase(it);
  }

  // Every document-local entry whose prefix equals oldName (ignoring case) gets newName + its
  // part from the first ":" on, without notification.
  void RenameModelPrefix(const std::string& oldName, const std::string& newName) {
    for (T* item : items_) {
      if (item->IsDocumentLocal() && SameNoCase(NamePrefix(item->GetName()), oldName)) {
        const std::string old = item->GetName();
        item->SetName(WithPrefix(newName, old), false);
        NotifyItemRenamed(old, item->GetName());
      }
    }
  }

 protected:
  // Deletes every entry; the entries' destructors find nothing left to forget.
  void DeleteItems() {
    std::vector<T*> items;
    items.swap(items_);
    for (T* item : items) delete item;
  }
  // Deletes the entry and removes its element; false when it is not in the list.
  bool DeleteItem(T* item) {
    if (!Contains(item)) return false;
    Forget(item);
    delete item;
    return true;
  }
  // A document-local entry with another model's prefix is copied under modelName: makeCopy
  // builds the new entry (which joins the list), it takes every value and the new name.
  template <class MakeCopy>
  std::string CopyItemForModel(T* item, const std::string& modelName, MakeCopy makeCopy) {
    if (item == nullptr) return {};
    if (!item->IsDocumentLocal() || SameNoCase(NamePrefix(item->GetName()), modelName)) return item->GetName();
    T* copy = makeCopy();
    copy->Copy(*item);
    copy->SetName(WithPrefix(modelName, item->GetName()), true);
    return copy->GetName();
  }
  // Removes every document-local entry of the model (after asking the hook, which declines).
  template <class Remove>
  void RemoveModelItems(const std::string& modelName, Remove remove) {
    std::vector<T*> doomed;
    for (T* item : items_)
      if (item->IsDocumentLocal() && SameNoCase(NamePrefix(item->GetName()), modelName)) doomed.push_back(item);
    for (T* item : doomed) {
      std::string newName;
      if (!AskNewNameForLocalItem(item->GetName(), newName)) remove(item);
    }
  }

  std::vector<T*> items_;
  bool modified_ = false;
};

}  // namespace kalde
