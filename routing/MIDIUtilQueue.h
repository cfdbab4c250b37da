#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// A bounded queue of short MIDI messages from any number of sending threads to one reading
// thread, the JACK process callback of the device layer.
//
// Several threads send to one destination: the audio thread sends the notes of each frame,
// the owner's thread sends program changes and the note-offs of a closing sink, and two
// plug-in instances may share a device. So the sending side takes its cell with a
// compare-and-swap instead of assuming a single writer; it never waits and never allocates.
// Each cell carries a sequence number that says whose turn it is (the bounded queue of
// Dmitry Vyukov): a sender owns a cell once it has claimed the write position, and the reader
// sees the message only after the sender has published the cell's sequence number, so a whole
// message appears at once or not at all.
//
// All memory is allocated by the constructor.
class TMidiMessageQueue {
public:
    // The longest message a cell holds: what one packet of the 128-byte packet list that
    // this layer's callers were written against can carry.
    static constexpr std::size_t kMaxMessageLength = 114;

    // `capacity` must be a power of two. Any thread; allocates.
    explicit TMidiMessageQueue(std::size_t capacity)
        : cells_(new Cell[capacity]), mask_(capacity - 1)
    {
        for (std::size_t i = 0; i < capacity; ++i)
            cells_[i].sequence.store(i, std::memory_order_relaxed);
    }

    TMidiMessageQueue(const TMidiMessageQueue&) = delete;
    TMidiMessageQueue& operator=(const TMidiMessageQueue&) = delete;

    // Appends one message of at most kMaxMessageLength bytes. Answers false, dropping the
    // message, when the queue is full or the message too long. Any thread, any number of
    // them at once; never blocks, never allocates.
    bool push(const unsigned char* data, std::size_t length) noexcept
    {
        if (length > kMaxMessageLength)
            return false;
        std::size_t position = writePosition_.load(std::memory_order_relaxed);
        Cell* cell = nullptr;
        for (;;) {
            cell = &cells_[position & mask_];
            const std::size_t sequence = cell->sequence.load(std::memory_order_acquire);
            const auto turn = static_cast<std::ptrdiff_t>(sequence - position);
            if (turn == 0) {
                if (writePosition_.compare_exchange_weak(
                        position, position + 1, std::memory_order_relaxed))
                    break;
            } else if (turn < 0) {
                return false; // the reader has not freed this cell yet: full
            } else {
                position = writePosition_.load(std::memory_order_relaxed);
            }
        }
        cell->length = static_cast<std::uint8_t>(length);
        if (length > 0)
            std::memcpy(cell->data, data, length);
        cell->sequence.store(position + 1, std::memory_order_release);
        return true;
    }

    // Hands the waiting messages, oldest first, to `consume(data, length)`, which answers
    // false to stop (the message it refused stays first in the queue). A message whose
    // sender has claimed but not yet filled its cell ends the round; it is read next time.
    // The reading thread only; never blocks, never allocates.
    template <typename Consume>
    void drain(Consume&& consume) noexcept
    {
        std::size_t position = readPosition_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[position & mask_];
            if (cell.sequence.load(std::memory_order_acquire) != position + 1)
                break;
            if (!consume(static_cast<const unsigned char*>(cell.data),
                    static_cast<std::size_t>(cell.length)))
                break;
            cell.sequence.store(position + mask_ + 1, std::memory_order_release);
            ++position;
            readPosition_.store(position, std::memory_order_release);
        }
    }

    // Messages claimed and not yet read. Any thread; never blocks. Out of date as soon as it
    // is given while senders or the reader are active, so callers use it to pace, not to count.
    std::size_t size() const noexcept
    {
        // The read position never passes the write position: reading it first keeps the
        // difference from wrapping below zero.
        const std::size_t read = readPosition_.load(std::memory_order_acquire);
        return writePosition_.load(std::memory_order_acquire) - read;
    }

    // True when every message claimed so far has been read. Any thread; the answer may be
    // out of date as soon as it is given unless no sender is active.
    bool empty() const noexcept
    {
        return readPosition_.load(std::memory_order_acquire)
            == writePosition_.load(std::memory_order_acquire);
    }

private:
    struct Cell {
        std::atomic<std::size_t> sequence { 0 };
        std::uint8_t length = 0;
        unsigned char data[kMaxMessageLength] = {};
    };

    std::unique_ptr<Cell[]> cells_;
    const std::size_t mask_;
    alignas(64) std::atomic<std::size_t> writePosition_ { 0 };
    alignas(64) std::atomic<std::size_t> readPosition_ { 0 };
};
