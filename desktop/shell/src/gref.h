/*
 * Ties a GObject reference to a scope: adopt takes over a reference the caller already owns, while
 * share adds a new one. Null is accepted by both.
 */
#pragma once
// An owning reference to a GObject: copies take a reference, destruction drops one.
#include <glib-object.h>

#include <utility>

namespace shell {

template <class T>
class GRef {
 public:
  GRef() = default;
  static GRef adopt(T* object) {
    GRef ref;
    ref.object_ = object;
    return ref;
  }
  static GRef share(T* object) {
    if (object) g_object_ref(object);
    return adopt(object);
  }
  GRef(const GRef& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  // Taking the argument by value serves copy and move alike; the old object is released when the
  // argument dies.
  GRef& operator=(GRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GRef() {
    if (object_) g_object_unref(object_);
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace shell
