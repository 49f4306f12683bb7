// TSlotList: a list of slots indexed like a vector, each holding its value out of line, so
// that a slot whose value was freed costs one pointer. Resource lists keep deleted slots
// for good (indices never move), so a game that adds and deletes resources all the time
// would otherwise keep a whole record and name for each.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

template <typename T>
class TSlotList {
public:
    TSlotList() = default;
    TSlotList(std::initializer_list<T> values) {
        for (const T& v : values) push_back(v);
    }
    TSlotList(const TSlotList& other) { *this = other; }
    TSlotList(TSlotList&&) noexcept = default;
    TSlotList& operator=(const TSlotList& other) {
        if (this == &other) return *this;
        slots_.clear();
        slots_.reserve(other.slots_.size());
        for (const auto& p : other.slots_) slots_.push_back(p ? std::make_unique<T>(*p) : nullptr);
        return *this;
    }
    TSlotList& operator=(TSlotList&&) noexcept = default;
    TSlotList& operator=(std::initializer_list<T> values) { return *this = TSlotList(values); }

    size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    void clear() { slots_.clear(); }
    void reserve(size_t n) { slots_.reserve(n); }
    // New slots are free: they hold a default value as soon as it is asked for.
    void resize(size_t n) { slots_.resize(n); }
    void push_back(T value) { slots_.push_back(std::make_unique<T>(std::move(value))); }
    T& emplace_back() { return *slots_.emplace_back(std::make_unique<T>()); }
    void pop_back() { slots_.pop_back(); }
    T& back() { return (*this)[size() - 1]; }
    const T& back() const { return (*this)[size() - 1]; }

    // A free slot reads as a default value; written through, it takes one.
    T& operator[](size_t i) {
        std::unique_ptr<T>& p = slots_[i];
        if (!p) p = std::make_unique<T>();
        return *p;
    }
    const T& operator[](size_t i) const {
        static const T kFree{};
        return slots_[i] ? *slots_[i] : kFree;
    }
    // The same values, slot by slot, free slots as default values.
    bool operator==(const std::vector<T>& values) const {
        if (values.size() != size()) return false;
        for (size_t i = 0; i < size(); ++i)
            if (!((*this)[i] == values[i])) return false;
        return true;
    }

    // Gives back the memory of slot i; it reads as a default value again.
    void Free(size_t i) { slots_[i].reset(); }
    // Takes slot i's value out (null for a free slot); the slot reads as a default value.
    std::unique_ptr<T> Take(size_t i) { return std::move(slots_[i]); }
    // Whether slot i holds memory of its own.
    bool Holds(size_t i) const { return slots_[i] != nullptr; }

    template <typename List, typename Value>
    class TIterator {
    public:
        TIterator(List* list, size_t i) : list_(list), i_(i) {}
        Value& operator*() const { return (*list_)[i_]; }
        Value* operator->() const { return &(*list_)[i_]; }
        TIterator& operator++() { return ++i_, *this; }
        bool operator==(const TIterator& other) const { return i_ == other.i_; }
        bool operator!=(const TIterator& other) const { return i_ != other.i_; }

    private:
        List* list_;
        size_t i_;
    };
    using iterator = TIterator<TSlotList, T>;
    using const_iterator = TIterator<const TSlotList, const T>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    std::vector<std::unique_ptr<T>> slots_;
};
