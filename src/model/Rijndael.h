#pragma once

#include <array>
#include <cstdint>

// Rijndael with a 256-bit block and a 256-bit key (Nb = Nk = 8, 14 rounds), written from the
// algorithm's definition. This is not AES-256, whose block is 128 bits; no maintained library
// offers the wide block, and the forms file is enciphered with it.
//
// Byte i of a block (and of the key) is row i mod 4, column i div 4 of the state.
class Rijndael256 {
public:
    using Block = std::array<std::uint8_t, 32>;
    using Key = std::array<std::uint8_t, 32>;

    explicit Rijndael256(const Key& key);

    Block encrypt(const Block& plain) const;
    Block decrypt(const Block& cipher) const;

private:
    static constexpr int kRounds = 14;
    // One 32-byte round key per round and one for the initial key addition, laid out as blocks.
    std::array<Block, kRounds + 1> m_roundKeys{};
};
