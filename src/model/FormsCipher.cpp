#include "FormsCipher.h"

#include "FileIo.h"
#include "Reporter.h"
#include "Rijndael.h"

#include <cstring>

namespace {

constexpr qsizetype kBlockBytes = 32;

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void reportFailure(Reporter& reporter, FormsCipher::Failure failure) {
    const QString text =
        failure == FormsCipher::Failure::Key ? QStringLiteral("makeKey error!") : QStringLiteral("cipherInit error!");
    reporter.message(QStringLiteral("Error"), QStringLiteral("AES"), text);
}

struct Prepared {
    Rijndael256 cipher;
    Rijndael256::Block iv;
};

std::optional<Prepared> prepare(const QByteArray& keyHex, const QByteArray& ivHex, FormsCipher::Failure* failure) {
    const auto key = HexKeyBytes(keyHex);
    if (!key) {
        *failure = FormsCipher::Failure::Key;
        return std::nullopt;
    }
    const auto iv = HexKeyBytes(ivHex);
    if (!iv) {
        *failure = FormsCipher::Failure::Iv;
        return std::nullopt;
    }
    Rijndael256::Key k;
    Rijndael256::Block v;
    std::memcpy(k.data(), key->constData(), k.size());
    std::memcpy(v.data(), iv->constData(), v.size());
    *failure = FormsCipher::Failure::None;
    return Prepared{Rijndael256(k), v};
}

} // namespace

std::optional<QByteArray> HexKeyBytes(const QByteArray& hex) {
    if (hex.size() != 2 * kBlockBytes)
        return std::nullopt;
    QByteArray bytes(kBlockBytes, '\0');
    for (qsizetype i = 0; i < kBlockBytes; ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = char(high * 16 + low);
    }
    return bytes;
}

std::optional<QByteArray> FormsCipher::encrypt(const QByteArray& plain, Failure* failure) const {
    const auto prepared = prepare(keyHex, ivHex, failure);
    if (!prepared)
        return std::nullopt;
    QByteArray out;
    out.reserve((plain.size() + kBlockBytes - 1) / kBlockBytes * kBlockBytes);
    for (qsizetype pos = 0; pos < plain.size(); pos += kBlockBytes) {
        Rijndael256::Block block;
        block.fill(' '); // the last block is padded with blanks
        const qsizetype n = std::min(kBlockBytes, plain.size() - pos);
        std::memcpy(block.data(), plain.constData() + pos, size_t(n));
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] ^= prepared->iv[i];
        const auto enciphered = prepared->cipher.encrypt(block);
        out.append(reinterpret_cast<const char*>(enciphered.data()), kBlockBytes);
    }
    return out;
}

std::optional<QByteArray> FormsCipher::decrypt(const QByteArray& cipher, Failure* failure) const {
    const auto prepared = prepare(keyHex, ivHex, failure);
    if (!prepared)
        return std::nullopt;
    QByteArray out;
    out.reserve(cipher.size());
    // A trailing piece shorter than a block cannot have come from the cipher: it is left out.
    for (qsizetype pos = 0; pos + kBlockBytes <= cipher.size(); pos += kBlockBytes) {
        Rijndael256::Block block;
        std::memcpy(block.data(), cipher.constData() + pos, kBlockBytes);
        auto plain = prepared->cipher.decrypt(block);
        for (std::size_t i = 0; i < plain.size(); ++i)
            plain[i] ^= prepared->iv[i];
        // A block contributes its bytes up to its first zero byte.
        const auto* bytes = reinterpret_cast<const char*>(plain.data());
        out.append(bytes, qsizetype(::strnlen(bytes, kBlockBytes)));
    }
    return out;
}

std::optional<QByteArray> FormsCipher::encryptText(Reporter& reporter) const {
    Failure failure;
    auto cipherText = encrypt(text, &failure);
    if (!cipherText)
        reportFailure(reporter, failure);
    return cipherText;
}

bool FormsCipher::EncryptTextToFile(const QString& path, Reporter& reporter) const {
    // The key is checked before the file is touched, so a bad key never costs the old file.
    const auto cipherText = encryptText(reporter);
    if (!cipherText)
        return false;
    int code = 0;
    if (!WriteFileAtomically(path, *cipherText, &code)) {
        reporter.fileError(path, code);
        return false;
    }
    return true;
}

bool FormsCipher::DecryptFileToText(const QString& path, Reporter& reporter) {
    text.clear();
    QByteArray data;
    int code = 0;
    if (ReadWholeFile(path, &data, &code) != ReadResult::Ok) {
        reporter.fileError(path, code ? code : ENOENT);
        return false;
    }
    Failure failure;
    auto plain = decrypt(data, &failure);
    if (!plain) {
        reportFailure(reporter, failure);
        return false;
    }
    text = std::move(*plain);
    return true;
}
