#include "Rijndael.h"

namespace {

using Byte = std::uint8_t;
constexpr int kColumns = 8;                    // Nb
constexpr int kShift[4] = {0, 1, 3, 4};        // row offsets for a 256-bit block

Byte xtime(Byte b) {
    return Byte((b << 1) ^ ((b & 0x80) ? 0x1B : 0x00));
}

Byte multiply(Byte a, Byte b) {
    Byte product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

// The S-box from its definition: the multiplicative inverse in GF(2^8) followed by the affine map.
struct SBoxes {
    Byte forward[256];
    Byte inverse[256];

    SBoxes() {
        for (int x = 0; x < 256; ++x) {
            Byte inv = 0;
            if (x != 0) {
                for (int y = 1; y < 256; ++y) {
                    if (multiply(Byte(x), Byte(y)) == 1) {
                        inv = Byte(y);
                        break;
                    }
                }
            }
            Byte s = inv;
            Byte result = 0x63;
            for (int i = 0; i < 5; ++i) {
                result ^= s;
                s = Byte((s << 1) | (s >> 7));
            }
            forward[x] = result;
        }
        for (int x = 0; x < 256; ++x)
            inverse[forward[x]] = Byte(x);
    }
};

const SBoxes& sboxes() {
    static const SBoxes boxes;
    return boxes;
}

Byte& at(Rijndael256::Block& s, int row, int column) {
    return s[std::size_t(column * 4 + row)];
}

void addRoundKey(Rijndael256::Block& s, const Rijndael256::Block& k) {
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] ^= k[i];
}

void subBytes(Rijndael256::Block& s, const Byte* box) {
    for (Byte& b : s)
        b = box[b];
}

void shiftRows(Rijndael256::Block& s, bool inverse) {
    for (int row = 1; row < 4; ++row) {
        Byte line[kColumns];
        for (int c = 0; c < kColumns; ++c)
            line[c] = at(s, row, c);
        for (int c = 0; c < kColumns; ++c) {
            const int from = inverse ? (c - kShift[row] + kColumns) % kColumns : (c + kShift[row]) % kColumns;
            at(s, row, c) = line[from];
        }
    }
}

void mixColumns(Rijndael256::Block& s, bool inverse) {
    const Byte m0 = inverse ? 0x0E : 0x02, m1 = inverse ? 0x0B : 0x03, m2 = inverse ? 0x0D : 0x01,
               m3 = inverse ? 0x09 : 0x01;
    for (int c = 0; c < kColumns; ++c) {
        const Byte a0 = at(s, 0, c), a1 = at(s, 1, c), a2 = at(s, 2, c), a3 = at(s, 3, c);
        at(s, 0, c) = multiply(a0, m0) ^ multiply(a1, m1) ^ multiply(a2, m2) ^ multiply(a3, m3);
        at(s, 1, c) = multiply(a0, m3) ^ multiply(a1, m0) ^ multiply(a2, m1) ^ multiply(a3, m2);
        at(s, 2, c) = multiply(a0, m2) ^ multiply(a1, m3) ^ multiply(a2, m0) ^ multiply(a3, m1);
        at(s, 3, c) = multiply(a0, m1) ^ multiply(a1, m2) ^ multiply(a2, m3) ^ multiply(a3, m0);
    }
}

} // namespace

Rijndael256::Rijndael256(const Key& key) {
    // Key expansion with Nk = 8: words of four bytes, word i being column i of the expanded key.
    constexpr int kWords = kColumns * (kRounds + 1);
    Byte w[kWords][4];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            w[i][j] = key[std::size_t(4 * i + j)];
    Byte rcon = 0x01;
    const Byte* box = sboxes().forward;
    for (int i = 8; i < kWords; ++i) {
        Byte t[4] = {w[i - 1][0], w[i - 1][1], w[i - 1][2], w[i - 1][3]};
        if (i % 8 == 0) {
            const Byte first = t[0];
            t[0] = Byte(box[t[1]] ^ rcon);
            t[1] = box[t[2]];
            t[2] = box[t[3]];
            t[3] = box[first];
            rcon = xtime(rcon);
        } else if (i % 8 == 4) {
            for (Byte& b : t)
                b = box[b];
        }
        for (int j = 0; j < 4; ++j)
            w[i][j] = w[i - 8][j] ^ t[j];
    }
    for (int round = 0; round <= kRounds; ++round)
        for (int c = 0; c < kColumns; ++c)
            for (int j = 0; j < 4; ++j)
                m_roundKeys[std::size_t(round)][std::size_t(c * 4 + j)] = w[round * kColumns + c][j];
}

Rijndael256::Block Rijndael256::encrypt(const Block& plain) const {
    Block s = plain;
    addRoundKey(s, m_roundKeys[0]);
    for (int round = 1; round <= kRounds; ++round) {
        subBytes(s, sboxes().forward);
        shiftRows(s, false);
        if (round != kRounds)
            mixColumns(s, false);
        addRoundKey(s, m_roundKeys[std::size_t(round)]);
    }
    return s;
}

Rijndael256::Block Rijndael256::decrypt(const Block& cipher) const {
    Block s = cipher;
    addRoundKey(s, m_roundKeys[kRounds]);
    for (int round = kRounds - 1; round >= 0; --round) {
        shiftRows(s, true);
        subBytes(s, sboxes().inverse);
        addRoundKey(s, m_roundKeys[std::size_t(round)]);
        if (round != 0)
            mixColumns(s, true);
    }
    return s;
}
