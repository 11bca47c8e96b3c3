// A typed intrusive list. An element derives from ListLink<Tag>, once for each list it can be in at the same time,
// and leaves its list when it is destroyed or inserted elsewhere.
#pragma once

#include <cstddef>
#include <iterator>

namespace ko {

template <class T, class Tag>
class List;

template <class Tag = void>
class ListLink {
 public:
  ListLink() = default;
  ListLink(const ListLink&) = delete;
  ListLink& operator=(const ListLink&) = delete;
  ~ListLink() { Unlink(); }

  bool IsLinked() const { return next_ != this; }

  void Unlink() {
    previous_->next_ = next_;
    next_->previous_ = previous_;
    next_ = previous_ = this;
  }

 private:
  template <class, class>
  friend class List;

  void LinkBefore(ListLink& position) {
    if (&position == this) return;
    Unlink();
    next_ = &position;
    previous_ = position.previous_;
    previous_->next_ = next_->previous_ = this;
  }

  ListLink* next_ = this;
  ListLink* previous_ = this;
};

// Does not own its elements: when it goes, they are only unlinked.
template <class T, class Tag = void>
class List {
  using Link = ListLink<Tag>;

 public:
  class Iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    Iterator() = default;
    explicit Iterator(const Link* link) : link_(const_cast<Link*>(link)) {}

    T& operator*() const { return static_cast<T&>(*link_); }
    T* operator->() const { return &**this; }
    Iterator& operator++() { return *this = Iterator(link_->next_); }
    Iterator& operator--() { return *this = Iterator(link_->previous_); }
    Iterator operator++(int) { return Iterator((++*this).link_->previous_); }
    Iterator operator--(int) { return Iterator((--*this).link_->next_); }
    bool operator==(const Iterator&) const = default;

   private:
    Link* link_ = nullptr;
  };

  List() = default;
  ~List() { Clear(); }

  Iterator begin() const { return Iterator(head_.next_); }
  Iterator end() const { return Iterator(&head_); }
  bool empty() const { return !head_.IsLinked(); }

  // Null at the ends.
  T* First() const { return ElementOf(head_.next_); }
  T* Last() const { return ElementOf(head_.previous_); }
  T* Next(const T& element) const { return ElementOf(static_cast<const Link&>(element).next_); }
  T* Previous(const T& element) const { return ElementOf(static_cast<const Link&>(element).previous_); }

  void PushFront(T& element) { LinkOf(element).LinkBefore(*head_.next_); }
  void PushBack(T& element) { LinkOf(element).LinkBefore(head_); }
  // A null position is the end.
  void InsertBefore(T* position, T& element) { LinkOf(element).LinkBefore(position ? LinkOf(*position) : head_); }
  // A null position is the front.
  void InsertAfter(T* position, T& element) {
    LinkOf(element).LinkBefore(*(position ? LinkOf(*position) : head_).next_);
  }

  static void Remove(T& element) { LinkOf(element).Unlink(); }

  void Clear() {
    while (!empty()) head_.next_->Unlink();
  }

  void DeleteAll() {
    while (T* element = First()) delete element;
  }

 private:
  static Link& LinkOf(T& element) { return element; }
  T* ElementOf(Link* link) const { return link == &head_ ? nullptr : static_cast<T*>(link); }

  Link head_;
};

// A list that deletes the elements it still holds when it goes.
template <class T, class Tag = void>
class OwningList : public List<T, Tag> {
 public:
  ~OwningList() { this->DeleteAll(); }
};

}  // namespace ko
