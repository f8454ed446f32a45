#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <functional>

// The password generator's own linear generator: one state for the whole run.
// SeedRandom(s): the state becomes s (1 when s is 0); NextRandom(): the next number in [0, 1).
void SeedRandom(quint32 seed);
double NextRandom();

// A number in [0, 1) from the system's secure random source. Generated passwords are drawn from
// it: a password made from a linear generator seeded with the time since boot could be guessed.
double SecureRandom();

// Makes a password of length characters from the chosen classes. For each character u picks the
// class (the first chosen one of an order that depends on u, in the proportion 26 : 26 : 10 of
// the alphabets) and v the character in it; both come from next. Empty when no class is chosen.
QByteArray MakePassword(int length, bool letters, bool capitals, bool digits, const std::function<double()>& next);
