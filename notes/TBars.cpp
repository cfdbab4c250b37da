#include "notes/TBars.h"

#include "notes/TBaseStream.h"

#include <climits>

namespace {

// Numbers the bar at `from` and every later bar consecutively from `number` on.
void Renumber(TBars::iterator from, TBars::iterator end, std::uint32_t number)
{
    for (auto it = from; it != end; ++it)
        it->second.Number = number++;
}

} // namespace

int getBarLengthInSamples(int tempo, int beats, int denominatorPower)
{
    if (tempo <= 0 || denominatorPower < 0 || denominatorPower > 32)
        return 0;
    std::int64_t length = std::int64_t(beats) * TBars::BarLengthFactor
        / (std::int64_t(tempo) << denominatorPower);
    if (length > INT_MAX)
        return INT_MAX;
    if (length < INT_MIN)
        return INT_MIN;
    return int(length);
}

void TBars::InsertBar(const TBar& bar)
{
    auto [it, inserted] = emplace(bar.first, bar.second);
    if (!inserted)
        return;
    std::uint32_t number;
    if (it != begin())
        number = std::prev(it)->second.Number + 1;
    else if (std::next(it) != end())
        number = std::next(it)->second.Number;
    else
        number = 1;
    Renumber(it, end(), number);
}

void TBars::DeleteBar(const TBar& bar)
{
    auto it = find(bar.first);
    if (it == end())
        return;
    Renumber(std::next(it), end(), it->second.Number);
    erase(it);
}

void TBars::ReplaceBar(const TBar& from, const TBar& to)
{
    if (from.first == to.first) {
        auto it = find(from.first);
        if (it != end())
            it->second.Beats = to.second.Beats;
        return;
    }
    DeleteBar(from);
    InsertBar(to);
}

void TBars::MoveBar(TNoteTime from, TNoteTime to)
{
    auto it = find(from);
    if (it == end())
        return;
    TBar bar(it->first, it->second);
    ReplaceBar(bar, TBar(to, bar.second));
}

TBars TBars::GetBars(TNoteTime from, TNoteTime to) const
{
    TBars result;
    if (empty())
        return result;
    auto first = upper_bound(from);
    if (first != begin())
        --first;
    auto last = upper_bound(to);
    if (last != end())
        ++last;
    // from > to can leave the start after the end: then no bar lies in the span.
    if (last != end() && first->first >= last->first)
        return result;
    result.insert(first, last);
    return result;
}

void TBars::FillBars(int length, TNoteTime barLength, unsigned beats)
{
    clear();
    if (barLength == 0)
        return;
    std::uint32_t n = std::uint32_t(length) / barLength;
    for (std::uint64_t i = 0; i < std::uint64_t(n) + 2; ++i) {
        std::uint64_t start = i * barLength;
        if (start > MaxNoteTime)
            break;
        emplace(TNoteTime(start), TBarInfo { std::uint32_t(i), beats });
    }
}

void TBars::removeShortBars()
{
    auto current = begin();
    while (current != end()) {
        auto next = std::next(current);
        if (next == end())
            break;
        if (next->first - current->first > ShortestGap)
            current = next;
        else
            DeleteBar(TBar(next->first, next->second));
    }
}

void TBars::adjustBarsForMIDI(int numerator, int denominatorPower, int tempo, TNoteTime endTime)
{
    if (empty())
        return;
    const std::uint32_t beats = std::uint32_t(numerator);
    if (begin()->first != 0)
        InsertBar(TBar(0, TBarInfo { 0, beats }));
    if (endTime - rbegin()->first > ShortestGap)
        InsertBar(TBar(endTime, TBarInfo { 0, beats }));

    const std::int64_t length = getBarLengthInSamples(tempo, numerator, denominatorPower);
    auto current = std::next(begin());
    while (current != end()) {
        auto next = std::next(current);
        if (next == end())
            break;
        std::int32_t gap = std::int32_t(next->first - current->first);
        if (gap <= std::int32_t(ShortestGap)) {
            DeleteBar(TBar(next->first, next->second));
        } else if (gap > std::int32_t(LongestGap) && length > ShortestGap) {
            // Filler bars no longer than the shortest accepted gap would be removed as too
            // short again (and a zero length would never end), so only real lengths fill.
            std::int64_t k = gap / length;
            if (gap - k * length <= ShortestGap)
                --k;
            const TNoteTime start = current->first;
            for (std::int64_t j = 1; j < k; ++j)
                InsertBar(TBar(TNoteTime(start + j * length), TBarInfo { 0, beats }));
            current = std::next(current);
        } else {
            current = next;
        }
    }
}

TBaseStream& operator<<(TBaseStream& stream, const TBars& bars)
{
    stream << std::uint32_t(bars.size());
    for (const auto& [start, info] : bars)
        stream << std::uint32_t(start) << std::uint32_t(info.Beats);
    return stream;
}

TBaseStream& operator>>(TBaseStream& stream, TBars& bars)
{
    std::uint32_t count = 0;
    stream >> count;
    if (TStreamPos(count) * 8 > stream.BytesLeft())
        TBaseStream::ThrowReadError();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t start = 0;
        std::uint32_t beats = 0;
        stream >> start >> beats;
        bars.emplace(start, TBarInfo { i + 1, beats });
    }
    return stream;
}
