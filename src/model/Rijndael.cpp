#include "Rijndael.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BQ_PROCESSOR_AES 1
#include <immintrin.h>
#endif

namespace {

using Byte = std::uint8_t;
using Word = std::uint32_t;

constexpr Byte xtime(Byte b) {
    return Byte((b << 1) ^ ((b & 0x80) ? 0x1B : 0x00));
}

constexpr Byte multiply(Byte a, Byte b) {
    Byte product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr Word rotateLeft(Word w, int bits) {
    return (w << bits) | (w >> (32 - bits));
}

// A column as a word: row 0 in the low byte.
constexpr Word column(Byte r0, Byte r1, Byte r2, Byte r3) {
    return Word(r0) | Word(r1) << 8 | Word(r2) << 16 | Word(r3) << 24;
}

// The S-box from its definition (the multiplicative inverse in GF(2^8) followed by the affine
// map), and the round tables: forward[0][x] is the column that the column mixing makes of S(x) in
// row 0 and zero elsewhere; forward[r] is the same for row r, the column rotated by r bytes.
// inverse[r] does the same with the inverse S-box and the inverse mixing.
struct Tables {
    Byte sbox[256]{};
    Byte inverseSbox[256]{};
    Word forward[4][256]{};
    Word inverse[4][256]{};

    constexpr Tables() {
        // Powers of the generator 3 list every non-zero element once; x^-1 = 3^(255 - log x).
        Byte power[255]{};
        Byte logarithm[256]{};
        Byte p = 1;
        for (int i = 0; i < 255; ++i) {
            power[i] = p;
            logarithm[p] = Byte(i);
            p = Byte(p ^ xtime(p));
        }
        for (int x = 0; x < 256; ++x) {
            Byte s = x == 0 ? 0 : power[(255 - logarithm[x]) % 255];
            Byte result = 0x63;
            for (int i = 0; i < 5; ++i) {
                result ^= s;
                s = Byte((s << 1) | (s >> 7));
            }
            sbox[x] = result;
        }
        for (int x = 0; x < 256; ++x)
            inverseSbox[sbox[x]] = Byte(x);
        for (int x = 0; x < 256; ++x) {
            const Byte s = sbox[x];
            const Byte i = inverseSbox[x];
            forward[0][x] = column(multiply(s, 2), s, s, multiply(s, 3));
            inverse[0][x] = column(multiply(i, 14), multiply(i, 9), multiply(i, 13), multiply(i, 11));
            for (int r = 1; r < 4; ++r) {
                forward[r][x] = rotateLeft(forward[0][x], 8 * r);
                inverse[r][x] = rotateLeft(inverse[0][x], 8 * r);
            }
        }
    }
};

constexpr Tables kTables;

inline Word load(const Byte* b) {
    return column(b[0], b[1], b[2], b[3]);
}

inline void store(Byte* b, Word w) {
    b[0] = Byte(w);
    b[1] = Byte(w >> 8);
    b[2] = Byte(w >> 16);
    b[3] = Byte(w >> 24);
}

// Row r of a column, as a table index.
inline std::size_t row(Word w, int r) {
    return (w >> (8 * r)) & 0xFF;
}

// The inverse column mixing of one column, for the deciphering keys.
Word inverseMix(Word w) {
    const Byte* s = kTables.sbox;
    return kTables.inverse[0][s[row(w, 0)]] ^ kTables.inverse[1][s[row(w, 1)]] ^ kTables.inverse[2][s[row(w, 2)]] ^
           kTables.inverse[3][s[row(w, 3)]];
}

// Rows 1, 2 and 3 of a 256-bit block shift by 1, 3 and 4 columns: output column c of a forward
// round takes row r from column c + shift(r), of an inverse round from column c - shift(r). The
// state is eight named words rather than an array, and the rounds alternate between two sets of
// them, so that the whole block stays in registers.
inline Word forwardColumn(Word a, Word b, Word c, Word d, Word key) {
    return kTables.forward[0][row(a, 0)] ^ kTables.forward[1][row(b, 1)] ^ kTables.forward[2][row(c, 2)] ^
           kTables.forward[3][row(d, 3)] ^ key;
}

inline Word inverseColumn(Word a, Word b, Word c, Word d, Word key) {
    return kTables.inverse[0][row(a, 0)] ^ kTables.inverse[1][row(b, 1)] ^ kTables.inverse[2][row(c, 2)] ^
           kTables.inverse[3][row(d, 3)] ^ key;
}

inline Word lastForwardColumn(Word a, Word b, Word c, Word d, Word key) {
    const Byte* s = kTables.sbox;
    return column(s[row(a, 0)], s[row(b, 1)], s[row(c, 2)], s[row(d, 3)]) ^ key;
}

inline Word lastInverseColumn(Word a, Word b, Word c, Word d, Word key) {
    const Byte* s = kTables.inverseSbox;
    return column(s[row(a, 0)], s[row(b, 1)], s[row(c, 2)], s[row(d, 3)]) ^ key;
}

#define BQ_FORWARD_ROUND(step, t, s, k)                                                                                \
    t##0 = step(s##0, s##1, s##3, s##4, (k)[0]);                                                                       \
    t##1 = step(s##1, s##2, s##4, s##5, (k)[1]);                                                                       \
    t##2 = step(s##2, s##3, s##5, s##6, (k)[2]);                                                                       \
    t##3 = step(s##3, s##4, s##6, s##7, (k)[3]);                                                                       \
    t##4 = step(s##4, s##5, s##7, s##0, (k)[4]);                                                                       \
    t##5 = step(s##5, s##6, s##0, s##1, (k)[5]);                                                                       \
    t##6 = step(s##6, s##7, s##1, s##2, (k)[6]);                                                                       \
    t##7 = step(s##7, s##0, s##2, s##3, (k)[7])

#define BQ_INVERSE_ROUND(step, t, s, k)                                                                                \
    t##0 = step(s##0, s##7, s##5, s##4, (k)[0]);                                                                       \
    t##1 = step(s##1, s##0, s##6, s##5, (k)[1]);                                                                       \
    t##2 = step(s##2, s##1, s##7, s##6, (k)[2]);                                                                       \
    t##3 = step(s##3, s##2, s##0, s##7, (k)[3]);                                                                       \
    t##4 = step(s##4, s##3, s##1, s##0, (k)[4]);                                                                       \
    t##5 = step(s##5, s##4, s##2, s##1, (k)[5]);                                                                       \
    t##6 = step(s##6, s##5, s##3, s##2, (k)[6]);                                                                       \
    t##7 = step(s##7, s##6, s##4, s##3, (k)[7])

// The whole cipher, forward or inverse, on in to out with the given round keys.
#define BQ_RUN_CIPHER(ROUND, step, lastStep, keys, in, out)                                                            \
    do {                                                                                                               \
        const Word* rk = (keys);                                                                                       \
        Word s0 = load(in) ^ rk[0], s1 = load(in + 4) ^ rk[1], s2 = load(in + 8) ^ rk[2], s3 = load(in + 12) ^ rk[3],  \
             s4 = load(in + 16) ^ rk[4], s5 = load(in + 20) ^ rk[5], s6 = load(in + 24) ^ rk[6],                       \
             s7 = load(in + 28) ^ rk[7];                                                                               \
        Word t0, t1, t2, t3, t4, t5, t6, t7;                                                                           \
        for (int round = 1; round < 13; round += 2) { /* rounds 1 to 12 */                                             \
            ROUND(step, t, s, rk + 8 * round);                                                                         \
            ROUND(step, s, t, rk + 8 * (round + 1));                                                                   \
        }                                                                                                              \
        ROUND(step, t, s, rk + 8 * 13);                                                                                \
        ROUND(lastStep, s, t, rk + 8 * 14);                                                                            \
        store(out, s0);                                                                                                \
        store(out + 4, s1);                                                                                            \
        store(out + 8, s2);                                                                                            \
        store(out + 12, s3);                                                                                           \
        store(out + 16, s4);                                                                                           \
        store(out + 20, s5);                                                                                           \
        store(out + 24, s6);                                                                                           \
        store(out + 28, s7);                                                                                           \
    } while (false)

} // namespace

Rijndael256::Rijndael256(const Key& key) {
    // Key expansion with Nk = 8: word i is column i of the expanded key.
    constexpr int kWords = kColumns * (kRounds + 1);
    Word* w = m_encryptKeys;
    for (int i = 0; i < 8; ++i)
        w[i] = load(key.data() + 4 * i);
    Byte rcon = 0x01;
    const Byte* box = kTables.sbox;
    for (int i = 8; i < kWords; ++i) {
        Word t = w[i - 1];
        if (i % 8 == 0) {
            t = column(Byte(box[row(t, 1)] ^ rcon), box[row(t, 2)], box[row(t, 3)], box[row(t, 0)]);
            rcon = xtime(rcon);
        } else if (i % 8 == 4) {
            t = column(box[row(t, 0)], box[row(t, 1)], box[row(t, 2)], box[row(t, 3)]);
        }
        w[i] = w[i - 8] ^ t;
    }
    for (int round = 0; round <= kRounds; ++round) {
        for (int c = 0; c < kColumns; ++c) {
            const Word k = m_encryptKeys[(kRounds - round) * kColumns + c];
            m_decryptKeys[round * kColumns + c] = (round == 0 || round == kRounds) ? k : inverseMix(k);
        }
    }
}

Rijndael256::Rijndael256(const Key& key, const Block& mask) : Rijndael256(key) {
    for (int c = 0; c < kColumns; ++c) {
        const Word m = load(mask.data() + 4 * c);
        m_encryptKeys[c] ^= m;
        m_decryptKeys[kRounds * kColumns + c] ^= m;
    }
}

#ifdef BQ_PROCESSOR_AES
namespace {

// The instructions shift the rows of a 128-bit block (by 0, 1, 2, 3 columns); the 256-bit block
// shifts them by 0, 1, 3, 4. Before each round the bytes are moved so that the instruction's own
// shift lands them where the wide shift would: every byte either stays in its half or swaps with
// the byte at the same place in the other half (the blend), then moves within its half (the
// shuffle). Bytes whose blend mask has its top bit set come from the other half.
#define BQ_AES_TARGET __attribute__((target("aes,sse4.1")))

BQ_AES_TARGET inline __m128i mask(const signed char (&bytes)[16]) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

constexpr signed char kForwardBlend[16] = {0, -128, -128, -128, 0, 0, -128, -128, 0, 0, -128, -128, 0, 0, 0, -128};
constexpr signed char kForwardShuffle[16] = {0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3};
constexpr signed char kInverseBlend[16] = {0, 0, 0, -128, 0, 0, -128, -128, 0, 0, -128, -128, 0, -128, -128, -128};
constexpr signed char kInverseShuffle[16] = {0, 1, 14, 15, 4, 5, 2, 3, 8, 9, 6, 7, 12, 13, 10, 11};

BQ_AES_TARGET inline __m128i keyHalf(const Word* keys, int round, int half) {
    // Four columns of a round key in memory are the bytes of half a block (x86 is little-endian).
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + 8 * round + 4 * half));
}

template <bool kInverse> BQ_AES_TARGET void aesRounds(const Word* keys, const std::uint8_t* in, std::uint8_t* out) {
    const __m128i blend = mask(kInverse ? kInverseBlend : kForwardBlend);
    const __m128i shuffle = mask(kInverse ? kInverseShuffle : kForwardShuffle);
    __m128i lo = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), keyHalf(keys, 0, 0));
    __m128i hi = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)), keyHalf(keys, 0, 1));
    for (int round = 1; round <= 14; ++round) {
        const __m128i a = _mm_shuffle_epi8(_mm_blendv_epi8(lo, hi, blend), shuffle);
        const __m128i b = _mm_shuffle_epi8(_mm_blendv_epi8(hi, lo, blend), shuffle);
        if (round < 14) {
            lo = kInverse ? _mm_aesdec_si128(a, keyHalf(keys, round, 0)) : _mm_aesenc_si128(a, keyHalf(keys, round, 0));
            hi = kInverse ? _mm_aesdec_si128(b, keyHalf(keys, round, 1)) : _mm_aesenc_si128(b, keyHalf(keys, round, 1));
        } else {
            lo = kInverse ? _mm_aesdeclast_si128(a, keyHalf(keys, round, 0))
                          : _mm_aesenclast_si128(a, keyHalf(keys, round, 0));
            hi = kInverse ? _mm_aesdeclast_si128(b, keyHalf(keys, round, 1))
                          : _mm_aesenclast_si128(b, keyHalf(keys, round, 1));
        }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), hi);
}

bool detectProcessorAes() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
}

const bool kProcessorAes = detectProcessorAes();
bool processorAesAllowed = true;

} // namespace
#endif

bool Rijndael256::processorAesAvailable() {
#ifdef BQ_PROCESSOR_AES
    return kProcessorAes;
#else
    return false;
#endif
}

void Rijndael256::allowProcessorAes(bool allowed) {
#ifdef BQ_PROCESSOR_AES
    processorAesAllowed = allowed;
#else
    (void)allowed;
#endif
}

void Rijndael256::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
#ifdef BQ_PROCESSOR_AES
    if (kProcessorAes && processorAesAllowed)
        return aesRounds<false>(m_encryptKeys, in, out);
#endif
    encryptWithTables(in, out);
}

void Rijndael256::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
#ifdef BQ_PROCESSOR_AES
    if (kProcessorAes && processorAesAllowed)
        return aesRounds<true>(m_decryptKeys, in, out);
#endif
    decryptWithTables(in, out);
}

void Rijndael256::encryptWithTables(const std::uint8_t* in, std::uint8_t* out) const {
    static_assert(kRounds == 14 && kColumns == 8, "the rounds are written out for 14 rounds of 8 columns");
    BQ_RUN_CIPHER(BQ_FORWARD_ROUND, forwardColumn, lastForwardColumn, m_encryptKeys, in, out);
}

void Rijndael256::decryptWithTables(const std::uint8_t* in, std::uint8_t* out) const {
    BQ_RUN_CIPHER(BQ_INVERSE_ROUND, inverseColumn, lastInverseColumn, m_decryptKeys, in, out);
}

Rijndael256::Block Rijndael256::encrypt(const Block& plain) const {
    Block out;
    encryptBlock(plain.data(), out.data());
    return out;
}

Rijndael256::Block Rijndael256::decrypt(const Block& cipher) const {
    Block out;
    decryptBlock(cipher.data(), out.data());
    return out;
}
