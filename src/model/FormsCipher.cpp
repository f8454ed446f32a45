#include "FormsCipher.h"

#include "FileIo.h"
#include "Reporter.h"
#include "Rijndael.h"

#include <cstdint>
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

// The key schedule, made once for a whole text, with the IV folded in.
std::optional<Rijndael256> prepare(const QByteArray& keyHex, const QByteArray& ivHex, FormsCipher::Failure* failure) {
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
    return Rijndael256(k, v);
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
    const auto cipher = prepare(keyHex, ivHex, failure);
    if (!cipher)
        return std::nullopt;
    QByteArray out((plain.size() + kBlockBytes - 1) / kBlockBytes * kBlockBytes, Qt::Uninitialized);
    auto* target = reinterpret_cast<std::uint8_t*>(out.data());
    const auto* source = reinterpret_cast<const std::uint8_t*>(plain.constData());
    qsizetype pos = 0;
    for (; pos + kBlockBytes <= plain.size(); pos += kBlockBytes)
        cipher->encryptBlock(source + pos, target + pos);
    if (pos < plain.size()) {
        std::uint8_t* block = target + pos;
        const qsizetype n = plain.size() - pos;
        std::memcpy(block, source + pos, size_t(n));
        std::memset(block + n, ' ', size_t(kBlockBytes - n)); // the last block is padded with blanks
        cipher->encryptBlock(block, block);
    }
    return out;
}

namespace {

// Deciphers `data` where it stands: the text of each block goes right after the text so far, which
// never runs past the block's own place. A block contributes its bytes up to its first zero byte;
// a trailing piece shorter than a block cannot have come from the cipher and is left out.
void decipherInPlace(const Rijndael256& cipher, QByteArray& data) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
    qsizetype length = 0;
    std::uint8_t block[kBlockBytes];
    for (qsizetype pos = 0; pos + kBlockBytes <= data.size(); pos += kBlockBytes) {
        cipher.decryptBlock(bytes + pos, block);
        const void* zero = std::memchr(block, 0, kBlockBytes);
        const qsizetype n = zero ? static_cast<const std::uint8_t*>(zero) - block : kBlockBytes;
        std::memcpy(bytes + length, block, size_t(n));
        length += n;
    }
    std::memset(block, 0, sizeof block);
    // The rest (ciphertext, or text already moved forward) goes; the buffer keeps its capacity,
    // so no second copy of the text is made.
    std::memset(bytes + length, 0, size_t(data.size() - length));
    data.truncate(length);
}

} // namespace

std::optional<QByteArray> FormsCipher::decrypt(const QByteArray& cipherText, Failure* failure) const {
    const auto cipher = prepare(keyHex, ivHex, failure);
    if (!cipher)
        return std::nullopt;
    QByteArray out = cipherText;
    decipherInPlace(*cipher, out);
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
    // Enciphering the same text under the same key and IV gives the same bytes: an unchanged list
    // costs a read rather than a write and a flush to the disk.
    if (FileAlreadyHolds(path, *cipherText))
        return true;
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
    const auto cipher = prepare(keyHex, ivHex, &failure);
    if (!cipher) {
        reportFailure(reporter, failure);
        return false;
    }
    decipherInPlace(*cipher, data);
    text = std::move(data);
    return true;
}
