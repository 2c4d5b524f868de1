// Two pieces of work timed side by side in one benchmark loop.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>

// Pairs timed side by side in every iteration, so that a machine busy with
// other work slows both alike. The counter is the second's time in units of
// the first's.
using Clock = std::chrono::steady_clock;

// A prelude, when given, runs untimed before the first of each iteration.
inline void noPrelude() {}

template <typename First, typename Second, typename Prelude = void (*)()>
void timeSideBySide(benchmark::State& state, const char* counter, First first, Second second,
                    Prelude prelude = noPrelude) {
    Clock::duration firstTime{}, secondTime{};
    for (auto _ : state) {
        prelude();
        Clock::time_point t0 = Clock::now();
        first();
        benchmark::ClobberMemory();
        Clock::time_point t1 = Clock::now();
        second();
        benchmark::ClobberMemory();
        Clock::time_point t2 = Clock::now();
        firstTime += t1 - t0;
        secondTime += t2 - t1;
    }
    const double firstCount = static_cast<double>(firstTime.count());
    state.counters[counter] = firstCount > 0 ? static_cast<double>(secondTime.count()) / firstCount : 0.0;
}
