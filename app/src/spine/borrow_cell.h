#pragma once
// A value on the UI thread shared by reference with a run-time borrow flag: many readers or one writer.
// A conflicting borrow is a programming error and stops the program with a message, never a data race.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace kr {

template <class T>
class BorrowCell {
 public:
  template <class... Args>
  explicit BorrowCell(Args&&... args) : value_(std::forward<Args>(args)...) {}
  BorrowCell(const BorrowCell&) = delete;
  BorrowCell& operator=(const BorrowCell&) = delete;

  class Read {
   public:
    explicit Read(BorrowCell& c) : cell_(&c) { ++cell_->readers_; }
    Read(Read&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
    ~Read() {
      if (cell_) --cell_->readers_;
    }
    const T* operator->() const { return &cell_->value_; }
    const T& operator*() const { return cell_->value_; }

   private:
    BorrowCell* cell_;
  };

  class Write {
   public:
    explicit Write(BorrowCell& c) : cell_(&c) { cell_->writing_ = true; }
    Write(Write&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
    ~Write() {
      if (cell_) cell_->writing_ = false;
    }
    T* operator->() const { return &cell_->value_; }
    T& operator*() const { return cell_->value_; }

   private:
    BorrowCell* cell_;
  };

  Read read() {
    if (writing_) conflict("read while it is being written");
    return Read(*this);
  }
  Write write() {
    if (writing_ || readers_ > 0) conflict("written while it is borrowed");
    return Write(*this);
  }
  bool borrowed() const { return writing_ || readers_ > 0; }

 private:
  [[noreturn]] static void conflict(const char* what) {
    std::fprintf(stderr, "Error: the application state was %s\n", what);
    std::abort();
  }
  T value_;
  int readers_ = 0;
  bool writing_ = false;
};

template <class T>
using SharedCell = std::shared_ptr<BorrowCell<T>>;

}  // namespace kr
