#include <gtest/gtest.h>
TEST(HelpPages, Placeholder) {}
