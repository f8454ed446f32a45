#pragma once

#include <QByteArray>
#include <cstdint>

class CrtRandom;
class FormsCipher;
struct AppSettings;

// How the encryption password becomes a stored verifier and a key and IV that live in memory only.

// SHA-256 of the bytes as 64 upper-case hexadecimal characters.
QByteArray Sha256Hex(const QByteArray& text);

// Seeds the generator, interleaves a and b and draws the characters out of the mix one by one.
QByteArray MixAndShuffle(const QByteArray& a, const QByteArray& b, std::uint32_t seed, CrtRandom& random);

// A digit, a capital, a small letter, a digit, a capital, a small letter.
QByteArray MakeSalt(CrtRandom& random);

// New salts, seeds and verifier in the settings, a new key and IV in the cipher. The generator is
// seeded with tickCount (milliseconds since boot).
void MakeEncryptionSecrets(const QByteArray& password, std::uint32_t tickCount, AppSettings& settings,
                           FormsCipher& cipher);

// True when the password matches the stored verifier; the key and IV are then derived. A wrong
// password leaves them as they were.
bool CheckEncryptionPassword(const QByteArray& password, const AppSettings& settings, FormsCipher& cipher);

void DeriveEncryptionKeys(const QByteArray& password, const AppSettings& settings, FormsCipher& cipher);

// Milliseconds since boot, the seed wherever the tick count seeds the generator.
std::uint32_t TickCount();
