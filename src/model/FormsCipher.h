#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class Reporter;

// Enciphers the forms text into a file and back: every 32-byte block on its own, with the same IV
// (ciphertext = E(plaintext XOR IV)), the last block padded with blanks.
class FormsCipher {
public:
    static constexpr int kBlockBits = 256;
    static constexpr int kKeyBits = 256;

    QByteArray keyHex; // 64 hexadecimal characters while in use
    QByteArray ivHex;
    QByteArray text; // plaintext before encryption and after decryption

    bool EncryptTextToFile(const QString& path, Reporter& reporter) const;
    bool DecryptFileToText(const QString& path, Reporter& reporter);
    // The text buffer enciphered in memory; an unusable key or IV is reported and gives nullopt.
    std::optional<QByteArray> encryptText(Reporter& reporter) const;

    // The cipher's work on bytes in memory; nullopt when the key or IV text is not usable.
    enum class Failure { None, Key, Iv };
    std::optional<QByteArray> encrypt(const QByteArray& plain, Failure* failure) const;
    std::optional<QByteArray> decrypt(const QByteArray& cipher, Failure* failure) const;

    void forgetKeys() {
        keyHex.fill('\0');
        ivHex.fill('\0');
        keyHex.clear();
        ivHex.clear();
    }
};

// 64 hexadecimal digits (either case) to 32 bytes; nullopt for anything else.
std::optional<QByteArray> HexKeyBytes(const QByteArray& hex);
