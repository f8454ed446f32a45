/*
 * Draws random numbers and builds passwords out of them. The linear generator keeps one state for
 * the whole process, which NextRandom advances and SeedRandom resets, while SecureRandom leaves
 * that state alone and asks the system source. MakePassword takes its numbers from the function it
 * is handed, two per character, so equal draws give equal passwords.
 */
#include "PasswordRandom.h"

#include <QRandomGenerator>

namespace {

constexpr quint64 kMultiplier = 843314861; // 5 + 8 * floor(2^30 * pi / 32)
constexpr quint64 kIncrement = 453816693;  // 2 * floor(2^30 * (1/2 - sqrt(3)/6)) + 1
constexpr quint64 kModulus = quint64(1) << 31;

quint64 state = 1;
bool seeded = false;

} // namespace

void SeedRandom(quint32 seed) {
    state = seed > 0 ? seed : 1;
    seeded = true;
}

double NextRandom() {
    if (!seeded)
        SeedRandom(1);
    // Even a full 32-bit seed times the multiplier stays under 2^62, so nothing overflows before
    // the remainder is taken.
    state = (kMultiplier * state + kIncrement) % kModulus;
    return double(state) / double(kModulus);
}

double SecureRandom() {
    return QRandomGenerator::system()->generateDouble();
}

QByteArray MakePassword(int length, bool letters, bool capitals, bool digits, const std::function<double()>& next) {
    enum Class { Letters, Capitals, Digits };
    const bool chosen[] = {letters, capitals, digits};
    QByteArray password;
    if (!letters && !capitals && !digits)
        return password;
    password.reserve(qMax(0, length));
    for (int i = 0; i < length; ++i) {
        const double u = next();
        Class order[3];
        if (u <= 13.0 / 31.0)
            order[0] = Letters, order[1] = Capitals, order[2] = Digits;
        else if (u < 26.0 / 31.0)
            order[0] = Capitals, order[1] = Digits, order[2] = Letters;
        else
            order[0] = Digits, order[1] = Letters, order[2] = Capitals;
        Class picked = order[0];
        // With only digits chosen and u = 0.2, the order is letters, capitals, digits: two classes
        // are passed over and digits are picked.
        for (Class c : order) {
            if (chosen[c]) {
                picked = c;
                break;
            }
        }
        const double v = next();
        switch (picked) {
        case Letters:
            // v is below 1, so the index stays within 0 to 25; v = 0.5 gives 13, an 'n'.
            password.append(char('a' + int(26 * v)));
            break;
        case Capitals:
            password.append(char('A' + int(26 * v)));
            break;
        case Digits:
            password.append(char('0' + int(10 * v)));
            break;
        }
    }
    return password;
}
