#pragma once
// The random source of one table. Each table draws from its own generator,
// seeded once from the system's random bytes unless a test gives a seed, so
// two draws in one second differ and a deal cannot be foreseen from the
// clock, while a test can replay a whole game from its seed.
#include <cstdint>
#include <random>

class TableRandom {
public:
    // Seeded from the system's random bytes (the tick when there are none).
    TableRandom();
    explicit TableRandom(uint32_t seed) : engine_(seed) {}

    void Seed(uint32_t seed) { engine_.seed(seed); }
    // A number from 0 to 0x7fffffff.
    int Next() { return static_cast<int>(engine_() >> 1); }
    // A number from 0 to n - 1; 0 when n <= 0.
    int Below(int n) { return n > 0 ? Next() % n : 0; }

private:
    std::mt19937 engine_;
};
