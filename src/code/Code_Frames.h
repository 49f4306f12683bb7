// The room running code takes in stack order: blocks of argument slots (the arguments of
// called code and of built-in calls) and the slots of locals. Both are kept from call to
// call, so a call allocates nothing once the stack has been that deep.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "code/Code_Function.h"
#include "code/Variable_Class.h"

// Blocks of 16 argument slots. A block not in use holds the real 0 in every slot, which
// is what called code sees past the arguments given: whoever takes a block sets back the
// slots it wrote before giving it back. Blocks never move.
class CArgumentBlocks {
public:
    [[gnu::always_inline]] RValue* Take() {
        if (depth_ == made_) [[unlikely]] {
            blocks_.push_back(std::make_unique<RValue[]>(kMaxArguments));
            made_ = blocks_.size();
        }
        return blocks_[depth_++].get();
    }
    [[gnu::always_inline]] void Give() { --depth_; }

private:
    std::vector<std::unique_ptr<RValue[]>> blocks_;
    size_t depth_ = 0, made_ = 0;  // made_: blocks_.size(), without a division on each take
};

// The arguments of the running code: 16 slots in a block, the ones from `inUse` on
// holding the real 0. Called code gets a block of its own through a CArgumentFrame.
struct RArguments {
    CArgumentBlocks blocks;
    RValue* slots = blocks.Take();
    int32_t inUse = 0;

    const RValue& operator[](int32_t i) const { return slots[i]; }
    void Write(int32_t i, const RValue& v) {
        slots[i] = v;
        if (i >= inUse) inUse = i + 1;
    }
};

// The argument array of code about to run: a block of slots of its own, filled and then
// entered as the arguments in use. Going, it sets back the slots that were written and
// the caller's arguments are in use again; frames go in the reverse order they came.
class CArgumentFrame {
public:
    [[gnu::always_inline]] explicit CArgumentFrame(RArguments& arguments) : slots(arguments.blocks.Take()), arguments_(arguments) {}
    [[gnu::always_inline]] ~CArgumentFrame() {
        int32_t n = filled;
        if (saved_) {
            n = std::max(n, arguments_.inUse);
            arguments_.slots = saved_;
            arguments_.inUse = savedInUse_;
        }
        for (int32_t i = 0; i < n; ++i) slots[i].SetReal(0);
#ifndef NDEBUG
        // Built-in functions read their arguments and never write them: the slots past the
        // ones written are still the real 0.
        for (int32_t i = n; i < kMaxArguments; ++i) assert(slots[i].IsReal() && slots[i].real == 0 && slots[i].str.size() == 0);
#endif
        arguments_.blocks.Give();
    }
    CArgumentFrame(const CArgumentFrame&) = delete;
    CArgumentFrame& operator=(const CArgumentFrame&) = delete;

    // The slots become the arguments in use, the first `count` given.
    [[gnu::always_inline]] void Enter(int32_t count) {
        saved_ = arguments_.slots;
        savedInUse_ = arguments_.inUse;
        arguments_.slots = slots;
        arguments_.inUse = filled = count;
    }
    // Copies `args` into the slots (at most 16) and enters them.
    void Enter(const RValue* args, int32_t argc) {
        argc = std::clamp(argc, 0, kMaxArguments);
        for (filled = 0; filled < argc; ++filled) slots[filled] = args[filled];
        Enter(argc);
    }
    // Enters a copy of the caller's arguments, to be changed in place.
    void EnterCallers() { Enter(arguments_.slots, arguments_.inUse); }

    RValue* slots;
    int32_t filled = 0;  // slots written before entering

private:
    RArguments& arguments_;
    RValue* saved_ = nullptr;  // the caller's arguments, once entered
    int32_t savedInUse_ = 0;
};

// Room for the local slots of running code. Blocks never move: code keeps pointers into
// its slots while it calls other code. A slot not in use is always clean (unset, no string,
// no elements), so taking slots writes nothing and giving them back resets only what the
// code set.
class CLocalsStack {
public:
    struct RMark {
        uint32_t block, used;
    };
    [[gnu::always_inline]] RVariable* Take(uint32_t n, RMark& mark) {
        mark = {block_, used_};
        if (used_ + n > size_) [[unlikely]]
            NextBlock(n);
        RVariable* p = base_ + used_;
        used_ += n;
        return p;
    }
    // Gives back the slots taken since `mark`, which the caller has made clean again.
    [[gnu::always_inline]] void Give(const RMark& mark) {
        if (mark.block != block_) Enter(mark.block);
        used_ = mark.used;
    }
    // Makes a slot clean again: unset, and without a string or elements to let go of.
    [[gnu::always_inline]] static void Clean(RVariable& slot) {
        if (slot.value.kind == kValueString || slot.rows.data()) [[unlikely]]
            LetGo(slot);
        slot.value.kind = kValueUnset;
    }

private:
    static constexpr uint32_t kBlockSlots = 4096;
    struct RBlock {
        std::unique_ptr<RVariable[]> slots;
        uint32_t size;
    };
    [[gnu::noinline]] static void LetGo(RVariable& slot) {
        slot.value.str.reset();
        std::vector<std::vector<RValue>>().swap(slot.rows);
    }
    void Enter(uint32_t b) {
        block_ = b;
        base_ = blocks_[b].slots.get();
        size_ = blocks_[b].size;
    }
    void NextBlock(uint32_t n) {
        const uint32_t b = base_ ? block_ + 1 : 0;
        if (b == blocks_.size() || blocks_[b].size < n) {
            const uint32_t size = std::max(kBlockSlots, n);
            RBlock block{std::make_unique<RVariable[]>(size), size};
            for (uint32_t i = 0; i < size; ++i) block.slots[i].value.kind = kValueUnset;
            if (b == blocks_.size()) blocks_.push_back(std::move(block));
            else blocks_[b] = std::move(block);
        }
        Enter(b);
        used_ = 0;
    }
    std::vector<RBlock> blocks_;
    RVariable* base_ = nullptr;
    uint32_t block_ = 0, used_ = 0, size_ = 0;
};
