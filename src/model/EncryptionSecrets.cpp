/*
 * Turns a password into a stored verifier and into the key and IV texts of the forms cipher. Each
 * of the three is made by the same steps with its own salt and seed: the hashed password and the
 * hashed salt are interleaved, shuffled by the seeded generator and hashed again.
 * MakeEncryptionSecrets draws the salts and seeds and stores them in the settings, from which
 * CheckEncryptionPassword and DeriveEncryptionKeys repeat the derivation.
 */
#include "EncryptionSecrets.h"

#include "AppSettings.h"
#include "CrtRandom.h"
#include "FormsCipher.h"

#include <QCryptographicHash>
#include <ctime>

QByteArray Sha256Hex(const QByteArray& text) {
    // Upper case matters: the hex text itself is shuffled and hashed again, so lower case would
    // give other keys.
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().toUpper();
}

QByteArray MixAndShuffle(const QByteArray& a, const QByteArray& b, std::uint32_t seed, CrtRandom& random) {
    random.seed(seed);
    QByteArray mix;
    mix.reserve(a.size() + b.size());
    // Alternates the two texts until both are used up: "abc" and "12" give "a1b2c".
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size())
            mix.append(a[i]);
        if (i < b.size())
            mix.append(b[i]);
    }
    QByteArray result;
    result.reserve(mix.size());
    for (qsizetype n = mix.size(); n >= 1; --n) {
        // Draws even when one byte is left; the next seed in MakeEncryptionSecrets depends on that
        // number of draws.
        const qsizetype index = random.draw() % n;
        result.append(mix[index]);
        mix.remove(index, 1);
    }
    return result;
}

QByteArray MakeSalt(CrtRandom& random) {
    QByteArray salt;
    for (int round = 0; round < 2; ++round) {
        salt.append(char('0' + random.draw() % 10));
        salt.append(char('A' + random.draw() % 26));
        salt.append(char('a' + random.draw() % 26));
    }
    return salt;
}

namespace {

QByteArray derive(const QByteArray& passwordHash, const QByteArray& salt, qint32 seed, CrtRandom& random) {
    return Sha256Hex(MixAndShuffle(passwordHash, Sha256Hex(salt), std::uint32_t(seed), random));
}

} // namespace

void MakeEncryptionSecrets(const QByteArray& password, std::uint32_t tickCount, AppSettings& settings,
                           FormsCipher& cipher) {
    CrtRandom random(tickCount);
    settings.saltVerifier = MakeSalt(random);
    settings.saltKey = MakeSalt(random);
    settings.saltIv = MakeSalt(random);
    const QByteArray p = Sha256Hex(password);
    // Each seed is drawn from the generator as the previous shuffle left it.
    settings.seedVerifier = random.draw();
    settings.passwordVerifier = derive(p, settings.saltVerifier, settings.seedVerifier, random);
    settings.seedKey = random.draw();
    cipher.keyHex = derive(p, settings.saltKey, settings.seedKey, random);
    settings.seedIv = random.draw();
    cipher.ivHex = derive(p, settings.saltIv, settings.seedIv, random);
}

bool CheckEncryptionPassword(const QByteArray& password, const AppSettings& settings, FormsCipher& cipher) {
    // The starting seed has no effect here, since each derivation reseeds the generator.
    CrtRandom random;
    const QByteArray v = derive(Sha256Hex(password), settings.saltVerifier, settings.seedVerifier, random);
    if (v != settings.passwordVerifier)
        return false;
    DeriveEncryptionKeys(password, settings, cipher);
    return true;
}

void DeriveEncryptionKeys(const QByteArray& password, const AppSettings& settings, FormsCipher& cipher) {
    CrtRandom random;
    const QByteArray p = Sha256Hex(password);
    cipher.keyHex = derive(p, settings.saltKey, settings.seedKey, random);
    cipher.ivHex = derive(p, settings.saltIv, settings.seedIv, random);
}

std::uint32_t TickCount() {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    // The cast keeps the low 32 bits, so the count starts again at 0 after about 49.7 days.
    return std::uint32_t(qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}
