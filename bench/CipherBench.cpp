// The forms cipher against AES-256-CBC in software, on the same machine, in one run:
//
//   build/bench/bq_cipher_bench [MEGABYTES]
//
// Both encipher and decipher the same buffer (16 MB unless given), taking turns, 15 times; the
// best run of each counts. The reference is libcrypto's EVP interface with the processor's AES and vector
// instructions switched off (OPENSSL_ia32cap=0, set here before the library starts), which is
// its table-driven code. The goal is a ratio of at least 0.8 in both directions, for the forms
// cipher on its tables; the same is then shown on the processor's AES instructions, which the
// program uses where it finds them.

#include "FormsCipher.h"
#include "Rijndael.h"

#include <QByteArray>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <openssl/evp.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kRuns = 15;
const QByteArray kKeyHex = "2B7E151628AED2A6ABF7158809CF4F3C762E7160F38B4DA56A784D9045190CFE";
const QByteArray kIvHex = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";

// Times one run in seconds.
double timed(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best rates, in megabytes per second, of two pieces of work run by turns, so that both see
// the same machine when other work comes and goes on it.
std::pair<double, double> bestRates(qsizetype bytes, const std::function<void()>& first,
                                    const std::function<void()>& second) {
    double a = 1e30, b = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        a = std::min(a, timed(first));
        b = std::min(b, timed(second));
    }
    return {double(bytes) / 1e6 / a, double(bytes) / 1e6 / b};
}

QByteArray aes(const QByteArray& in, bool encrypt) {
    const QByteArray key = QByteArray::fromHex(kKeyHex);
    const QByteArray iv = QByteArray::fromHex(kIvHex).left(16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                      reinterpret_cast<const unsigned char*>(iv.constData()), encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    QByteArray out(in.size() + 16, Qt::Uninitialized);
    int n = 0, tail = 0;
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                     reinterpret_cast<const unsigned char*>(in.constData()), int(in.size()));
    EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.truncate(n + tail);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    // libcrypto reads the switch when it is loaded, so the bench starts itself again with it.
    if (!std::getenv("OPENSSL_ia32cap")) {
        ::setenv("OPENSSL_ia32cap", "0", 1);
        ::execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    const qsizetype megabytes = argc > 1 ? std::atoi(argv[1]) : 16;
    QByteArray plain(megabytes * 1000 * 1000 / 32 * 32, Qt::Uninitialized);
    for (qsizetype i = 0; i < plain.size(); ++i)
        plain[i] = char('a' + i * 7 % 26); // no zero bytes, which would end a deciphered block

    FormsCipher cipher;
    cipher.keyHex = kKeyHex;
    cipher.ivHex = kIvHex;
    FormsCipher::Failure failure;
    QByteArray enciphered, deciphered, aesOut, aesBack;
    // The forms cipher on the tables against AES in software: the goal's comparison.
    Rijndael256::allowProcessorAes(false);
    const auto [ourEncrypt, aesEncrypt] = bestRates(
        plain.size(), [&] { enciphered = *cipher.encrypt(plain, &failure); }, [&] { aesOut = aes(plain, true); });
    const auto [ourDecrypt, aesDecrypt] = bestRates(
        plain.size(), [&] { deciphered = *cipher.decrypt(enciphered, &failure); },
        [&] { aesBack = aes(aesOut, false); });
    if (deciphered != plain || aesBack != plain) {
        std::fprintf(stderr, "a cipher did not give the text back\n");
        return 1;
    }

    std::printf("%lld MB, best of %d runs, OPENSSL_ia32cap=%s\n", static_cast<long long>(plain.size() / 1000000), kRuns,
                std::getenv("OPENSSL_ia32cap"));
    std::printf("%-10s %22s %22s %8s\n", "", "Rijndael-256, tables", "AES-256-CBC, software", "ratio");
    std::printf("%-10s %17.0f MB/s %17.0f MB/s %8.2f\n", "encipher", ourEncrypt, aesEncrypt, ourEncrypt / aesEncrypt);
    std::printf("%-10s %17.0f MB/s %17.0f MB/s %8.2f\n", "decipher", ourDecrypt, aesDecrypt, ourDecrypt / aesDecrypt);
    const bool met = ourEncrypt >= 0.8 * aesEncrypt && ourDecrypt >= 0.8 * aesDecrypt;
    std::printf("goal (ratio >= 0.8 both ways): %s\n", met ? "met" : "NOT met");

    // What the program uses where the processor has AES instructions.
    if (Rijndael256::processorAesAvailable()) {
        Rijndael256::allowProcessorAes(true);
        QByteArray fast, back;
        const auto [fastEncrypt, aesEncryptAgain] = bestRates(
            plain.size(), [&] { fast = *cipher.encrypt(plain, &failure); }, [&] { aesOut = aes(plain, true); });
        const auto [fastDecrypt, aesDecryptAgain] = bestRates(
            plain.size(), [&] { back = *cipher.decrypt(fast, &failure); }, [&] { aesBack = aes(aesOut, false); });
        if (fast != enciphered || back != plain) {
            std::fprintf(stderr, "the two ways of the forms cipher differ\n");
            return 1;
        }
        std::printf("\n%-10s %22s %22s %8s\n", "", "Rijndael-256, AES-NI", "AES-256-CBC, software", "ratio");
        std::printf("%-10s %17.0f MB/s %17.0f MB/s %8.2f\n", "encipher", fastEncrypt, aesEncryptAgain,
                    fastEncrypt / aesEncryptAgain);
        std::printf("%-10s %17.0f MB/s %17.0f MB/s %8.2f\n", "decipher", fastDecrypt, aesDecryptAgain,
                    fastDecrypt / aesDecryptAgain);
    }
    return 0;
}
