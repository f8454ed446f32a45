#pragma once

#include <array>
#include <cstdint>

// Rijndael with a 256-bit block and a 256-bit key (Nb = Nk = 8, 14 rounds), written from the
// algorithm's definition. This is not AES-256, whose block is 128 bits; no maintained library
// offers the wide block, and the forms file is enciphered with it.
//
// Byte i of a block (and of the key) is row i mod 4, column i div 4 of the state. The rounds run
// on 32-bit columns through lookup tables that fold the S-box and the column mixing together; the
// round keys are expanded once, when the object is made.
class Rijndael256 {
public:
    using Block = std::array<std::uint8_t, 32>;
    using Key = std::array<std::uint8_t, 32>;

    explicit Rijndael256(const Key& key);
    // With a mask that every block is combined with (XOR) before it is enciphered, and after it is
    // deciphered: the forms file's use of its IV. It costs nothing, being folded into the keys of
    // the first and the last step.
    Rijndael256(const Key& key, const Block& mask);

    Block encrypt(const Block& plain) const;
    Block decrypt(const Block& cipher) const;

    // One block of 32 bytes from in to out; in and out may be the same bytes.
    void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
    void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

    // Where the processor has AES instructions, the rounds run on them (each half of the block
    // through one instruction after a byte shuffle that makes up for the wider block's row
    // shifts); otherwise, or when switched off here (for tests and benchmarks), on the tables.
    static bool processorAesAvailable();
    static void allowProcessorAes(bool allowed);

private:
    void encryptWithTables(const std::uint8_t* in, std::uint8_t* out) const;
    void decryptWithTables(const std::uint8_t* in, std::uint8_t* out) const;

    static constexpr int kRounds = 14;
    static constexpr int kColumns = 8;
    // The round keys as columns, round 0 first; for deciphering, the inner rounds' keys are passed
    // through the inverse column mixing (the equivalent inverse cipher), last round first.
    std::uint32_t m_encryptKeys[kColumns * (kRounds + 1)];
    std::uint32_t m_decryptKeys[kColumns * (kRounds + 1)];
};
