#pragma once

#include <cstdint>

// The C run-time library's rand()/srand(), reproduced exactly: stored password verifiers and the
// keys of existing forms files depend on its sequence.
class CrtRandom {
public:
    explicit CrtRandom(std::uint32_t seed = 1) : m_state(seed) {}

    void seed(std::uint32_t seed) { m_state = seed; }
    int draw() {
        m_state = m_state * 214013u + 2531011u;
        return int((m_state >> 16) & 0x7FFF);
    }

private:
    std::uint32_t m_state;
};
