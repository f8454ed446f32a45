/*
 * Checks the 256-bit block cipher, the seeded generator, the derivation of verifier and keys, and
 * the file cipher, from the innermost layer outwards. The block cipher tests go through
 * onEveryPath, which flips a shared switch between lookup tables and AES instructions and leaves
 * it on at the end. The secrets test rebuilds the stored verifier from the hash and shuffle that
 * earlier tests pin down with known values. The file cipher tests start from one fixed key and IV,
 * work in a temporary folder and read failures from a scripted reporter.
 */
#include "AppSettings.h"
#include "CrtRandom.h"
#include "EncryptionSecrets.h"
#include "FormsCipher.h"
#include "Rijndael.h"
#include "ScriptedReporter.h"
#include "TempFolder.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// The array type fixes the length: a 32-byte block or key needs 64 hex digits.
template <typename A>
A fromHex(const char* hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    A out{};
    EXPECT_EQ(size_t(bytes.size()), out.size());
    std::memcpy(out.data(), bytes.constData(), out.size());
    return out;
}

// Comparing hex text instead of arrays makes a failed check print readable bytes. The digits come
// out in lower case, so literals compared with the result have to be lower case too.
template <typename A>
QByteArray toHex(const A& a) {
    return QByteArray(reinterpret_cast<const char*>(a.data()), qsizetype(a.size())).toHex();
}

// Key and IV are hex text of 64 digits, 32 bytes, the form FormsCipher takes them in. The IV
// counts up from 00 to 1F, so no two of its bytes are alike.
const QByteArray kKeyHex = "2B7E151628AED2A6ABF7158809CF4F3C762E7160F38B4DA56A784D9045190CFE";
const QByteArray kIvHex = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";

FormsCipher cipherWithKeys() {
    FormsCipher cipher;
    cipher.keyHex = kKeyHex;
    cipher.ivHex = kIvHex;
    return cipher;
}

} // namespace

// Runs a check on the lookup tables and, where the processor has them, on its AES instructions.
template <typename Check>
void onEveryPath(Check check) {
    // The tables run first; on a processor without AES instructions the second round is skipped
    // and the test rests on the tables alone.
    for (const bool processor : {false, true}) {
        if (processor && !Rijndael256::processorAesAvailable())
            continue;
        Rijndael256::allowProcessorAes(processor);
        SCOPED_TRACE(processor ? "processor AES" : "tables");
        check();
    }
    // The switch outlives this call, so it is put back for the tests that follow. An ASSERT that
    // fails inside the check leaves only the lambda, so this line is still reached.
    Rijndael256::allowProcessorAes(true);
}

TEST(Rijndael256, MatchesThePublishedKnownAnswerAndInvertsIt) {
    onEveryPath([] {
        const Rijndael256 cipher(
            fromHex<Rijndael256::Key>("2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe"));
        const auto plain =
            fromHex<Rijndael256::Block>("3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8");
        const auto enciphered = cipher.encrypt(plain);
        // The fixed answer pins the cipher itself; the round trip below would also pass for a
        // wrong cipher that undoes its own work.
        EXPECT_EQ(toHex(enciphered), "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a");
        EXPECT_EQ(toHex(cipher.decrypt(enciphered)), toHex(plain));
    });
}

// The seed is fixed and the standard defines what mt19937 yields, so a failure printed with its k
// and n comes back on the next run.
TEST(Rijndael256, BothPathsAgreeAndDecipheringUndoesEnciphering) {
    // Blocks and keys that between them put every byte value through every row of the tables.
    std::mt19937 random(20261218);
    for (int k = 0; k < 16; ++k) {
        Rijndael256::Key key;
        for (auto& b : key)
            b = std::uint8_t(random());
        Rijndael256::Block mask;
        // Even k leaves the mask at zero and odd k fills it with random bytes, so both kinds are
        // tested over the 16 keys.
        for (auto& b : mask)
            b = std::uint8_t(k % 2 ? random() : 0);
        const Rijndael256 cipher(key, mask);
        for (int n = 0; n < 256; ++n) {
            Rijndael256::Block block;
            // Odd positions are random. Even ones hold n + i cut to a byte, so over the 256 rounds
            // such a position takes each byte value once: i = 2 and n = 254 give 256, stored as 0.
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = std::uint8_t(i % 2 ? random() : n + i);
            // The table result is the reference for both paths. The cipher object was built before
            // the switch is turned, so the same object has to work on either path.
            Rijndael256::allowProcessorAes(false);
            const auto enciphered = cipher.encrypt(block);
            // A cipher that handed its input back would pass the round trips below, so that is
            // ruled out first.
            ASSERT_NE(toHex(enciphered), toHex(block));
            onEveryPath([&] {
                ASSERT_EQ(toHex(cipher.encrypt(block)), toHex(enciphered)) << k << " " << n;
                ASSERT_EQ(toHex(cipher.decrypt(enciphered)), toHex(block)) << k << " " << n;
                // Source and destination are the same buffer here, so the block must not be
                // overwritten while parts of it are still to be read.
                Rijndael256::Block inPlace = block;
                cipher.encryptBlock(inPlace.data(), inPlace.data());
                ASSERT_EQ(toHex(inPlace), toHex(enciphered));
                cipher.decryptBlock(inPlace.data(), inPlace.data());
                ASSERT_EQ(toHex(inPlace), toHex(block));
            });
        }
    }
    Rijndael256::allowProcessorAes(true);
}

TEST(Rijndael256, TheMaskIsAppliedBeforeEncipheringAndAfterDeciphering) {
    const auto key = fromHex<Rijndael256::Key>("2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe");
    const auto mask = fromHex<Rijndael256::Block>(kIvHex.constData());
    const auto plain = fromHex<Rijndael256::Block>("3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8");
    // The expected input is built by hand: the second byte is 43 xor 01 = 42. The plain cipher on
    // this block must equal the masked cipher on the original one, which is how CBC uses its IV on
    // a first block.
    Rijndael256::Block masked;
    for (std::size_t i = 0; i < masked.size(); ++i)
        masked[i] = plain[i] ^ mask[i];
    onEveryPath([&] {
        // Both ciphers are built inside the lambda so that the key setup runs under the chosen
        // path as well.
        const Rijndael256 plainCipher(key), maskedCipher(key, mask);
        EXPECT_EQ(toHex(maskedCipher.encrypt(plain)), toHex(plainCipher.encrypt(masked)));
        EXPECT_EQ(toHex(maskedCipher.decrypt(plainCipher.encrypt(masked))), toHex(plain));
    });
}

// The shuffle picks its characters by these draws, so a generator that drifted from this sequence
// would no longer reproduce a stored verifier.
TEST(CrtRandom, ReproducesTheRunTimeSequence) {
    CrtRandom random(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected)
        EXPECT_EQ(random.draw(), value);
}

// The case of the digits matters beyond display: the hex text itself goes into the shuffle, so
// lower case would give another verifier.
TEST(Sha256Hex, IsUpperCaseHexOfTheBytes) {
    EXPECT_EQ(Sha256Hex(""), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_EQ(Sha256Hex("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

TEST(MixAndShuffle, DrawsFromTheInterleavedTextWithTheSeededGenerator) {
    CrtRandom random;
    const QByteArray a(64, 'a'), b(64, 'b');
    const QByteArray mixed = MixAndShuffle(a, b, 1, random);
    ASSERT_EQ(mixed.size(), 128);
    EXPECT_EQ(mixed.count('a'), 64);

    // With distinct characters the first picks follow the seed-1 draws: 41 % 128, 18467 % 127, ...
    QByteArray p, q;
    // p holds the bytes 0 to 63 and q 64 to 127, so a byte in the result tells which position it
    // was picked from.
    for (int i = 0; i < 64; ++i) {
        p.append(char(i));
        q.append(char(64 + i));
    }
    QByteArray s;
    for (int i = 0; i < 64; ++i)
        s.append(p[i]).append(q[i]);
    // In the interleaved text, index 41 is q[20], byte 84, and the first draw, 41 % 128, picks it.
    const QByteArray shuffled = MixAndShuffle(p, q, 1, random);
    EXPECT_EQ(shuffled[0], s[41 % 128]);
    // A picked character is taken out, so the next draw is reduced by 127: 18467 % 127 = 52, which
    // was index 53 before the removal, q[26] or byte 90.
    s.remove(41 % 128, 1);
    EXPECT_EQ(shuffled[1], s[18467 % 127]);
    // The generator has already been drawn from, yet the result repeats: the seed passed in
    // restarts it.
    EXPECT_EQ(MixAndShuffle(p, q, 1, random), shuffled);
    EXPECT_NE(MixAndShuffle(p, q, 2, random), shuffled);
}

TEST(EncryptionSecrets, VerifierAndKeysFollowThePasswordAndChangeWithEveryApply) {
    AppSettings settings;
    FormsCipher cipher;
    MakeEncryptionSecrets("secret", 12345, settings, cipher);

    // A salt is digit, capital, small letter, twice over, such as 4Kd7Qm.
    const QRegularExpression salt(QStringLiteral("^[0-9][A-Z][a-z][0-9][A-Z][a-z]$"));
    const QRegularExpression hex(QStringLiteral("^[0-9A-F]{64}$"));
    for (const QByteArray& s : {settings.saltVerifier, settings.saltKey, settings.saltIv})
        EXPECT_TRUE(salt.match(QString::fromLatin1(s)).hasMatch()) << s.constData();
    for (const QByteArray& h : {settings.passwordVerifier, cipher.keyHex, cipher.ivHex})
        EXPECT_TRUE(hex.match(QString::fromLatin1(h)).hasMatch()) << h.constData();
    for (qint32 seed : {settings.seedVerifier, settings.seedKey, settings.seedIv})
        EXPECT_TRUE(seed >= 0 && seed <= 32767);

    // The verifier is reproducible from what settings.dat stores.
    CrtRandom random;
    // Both inputs to the shuffle are hashes of 64 hex digits, so it works on 128 characters
    // however long password and salt are.
    EXPECT_EQ(settings.passwordVerifier,
              Sha256Hex(MixAndShuffle(Sha256Hex("secret"), Sha256Hex(settings.saltVerifier),
                                      std::uint32_t(settings.seedVerifier), random)));

    FormsCipher unlocked;
    EXPECT_FALSE(CheckEncryptionPassword("Secret", settings, unlocked)); // case matters
    // A refused password must not fill in a key.
    EXPECT_TRUE(unlocked.keyHex.isEmpty());
    EXPECT_TRUE(CheckEncryptionPassword("secret", settings, unlocked));
    EXPECT_EQ(unlocked.keyHex, cipher.keyHex);
    EXPECT_EQ(unlocked.ivHex, cipher.ivHex);

    // Setting the same password again draws new material.
    AppSettings again = settings;
    FormsCipher cipher2;
    // The number passed in is one higher than in the first call, and that alone has to change
    // salt, verifier and key.
    MakeEncryptionSecrets("secret", 12346, again, cipher2);
    EXPECT_NE(again.saltVerifier, settings.saltVerifier);
    EXPECT_NE(again.passwordVerifier, settings.passwordVerifier);
    EXPECT_NE(cipher2.keyHex, cipher.keyHex);
}

TEST(FormsCipher, FileLengthIsWholeBlocksPaddedWithBlanks) {
    TempFolder dir;
    ScriptedReporter reporter;
    struct Case {
        qsizetype textLength;
        qsizetype fileLength;
    } cases[] = {{0, 0}, {1, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 96}};
    // The length is rounded up to a multiple of 32, so 33 bytes give 64. Text that fills its last
    // block gains no further one, and empty text gives an empty file.
    for (const Case& c : cases) {
        FormsCipher cipher = cipherWithKeys();
        cipher.text = QByteArray(c.textLength, 'x');
        const QString path = dir.file(QStringLiteral("f%1").arg(c.textLength));
        ASSERT_TRUE(cipher.EncryptTextToFile(path, reporter));
        EXPECT_EQ(dir.read(QStringLiteral("f%1").arg(c.textLength)).size(), c.fileLength) << c.textLength;

        FormsCipher reader = cipherWithKeys();
        ASSERT_TRUE(reader.DecryptFileToText(path, reporter));
        // The padding is not told apart from the text: 33 characters come back followed by 31
        // blanks, which readers of the text have to tolerate.
        const qsizetype padding = c.fileLength - c.textLength;
        EXPECT_EQ(reader.text, cipher.text + QByteArray(padding, ' ')) << c.textLength;
    }
    EXPECT_EQ(reporter.count(), 0);
}

TEST(FormsCipher, EveryBlockStandsAloneAndStopsAtAZeroByte) {
    FormsCipher cipher = cipherWithKeys();
    FormsCipher::Failure failure;
    const QByteArray block(32, 'q');
    const auto two = cipher.encrypt(block + block, &failure);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->left(32), two->mid(32)); // same IV, no chaining

    // The first block is 3 + 1 + 28 = 32 bytes. Deciphering drops its 29 bytes from the zero on
    // but keeps the whole second block, so 35 of the 64 bytes come back.
    QByteArray withZero = QByteArray("abc") + '\0' + QByteArray(28, 'z') + QByteArray(32, 'k');
    const auto enciphered = cipher.encrypt(withZero, &failure);
    const auto back = cipher.decrypt(*enciphered, &failure);
    EXPECT_EQ(*back, QByteArray("abc") + QByteArray(32, 'k'));
}

TEST(FormsCipher, UnusableKeyOrIvIsReportedAndLeavesTheFileAlone) {
    TempFolder dir;
    dir.write(QStringLiteral("forms.dat"), "old contents");
    // The first key is too short; the second has the right length but no hex digit in it.
    struct Case {
        QByteArray key, iv;
        QString text;
    } cases[] = {
        {"ABC", kIvHex, QStringLiteral("makeKey error!")},
        {QByteArray(64, 'G'), kIvHex, QStringLiteral("makeKey error!")},
        {kKeyHex, "", QStringLiteral("cipherInit error!")},
    };
    for (const Case& c : cases) {
        ScriptedReporter reporter;
        FormsCipher cipher;
        cipher.keyHex = c.key;
        cipher.ivHex = c.iv;
        cipher.text = "0 ||||||||";
        EXPECT_FALSE(cipher.EncryptTextToFile(dir.file(QStringLiteral("forms.dat")), reporter));
        ASSERT_EQ(reporter.count(), 1);
        EXPECT_EQ(reporter.reports()[0].caption, QStringLiteral("Error"));
        EXPECT_EQ(reporter.reports()[0].heading, QStringLiteral("AES"));
        EXPECT_EQ(reporter.reports()[0].text, c.text);
        // The secrets have to be found unusable before the file is replaced, or the old contents
        // would be lost.
        EXPECT_EQ(dir.read(QStringLiteral("forms.dat")), "old contents");
    }
    FormsCipher lowerCase = cipherWithKeys();
    lowerCase.keyHex = kKeyHex.toLower(); // both cases of hex digits are accepted
    FormsCipher::Failure failure;
    EXPECT_EQ(lowerCase.encrypt("x", &failure), cipherWithKeys().encrypt("x", &failure));
}
