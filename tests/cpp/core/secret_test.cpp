/*
 * Tests that moving a secret wipes the object it was moved from, zeroing a fixed-size buffer and
 * emptying a byte string, and that secrets compare equal only when their bytes match.
 */
#include "core/secret.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace {

using tavro::core::Secret;
using tavro::core::SecretBytes;

TEST(Secret, MovingWipesTheSource) {
  Secret<4> a;
  a.data()[0] = 7;
  Secret<4> b(std::move(a));
  EXPECT_EQ(b.data()[0], 7);
  EXPECT_EQ(a.data()[0], 0);  // NOLINT(bugprone-use-after-move): the wipe is the point

  auto text = SecretBytes::from_text("hunter2");
  auto moved = std::move(text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(moved.view(), "hunter2");
}

TEST(Secret, ComparesByContent) {
  EXPECT_EQ(SecretBytes::from_text("abc"), SecretBytes::from_text("abc"));
  EXPECT_FALSE(SecretBytes::from_text("abc") == SecretBytes::from_text("abd"));
  EXPECT_FALSE(SecretBytes::from_text("abc") == SecretBytes::from_text("ab"));
  // A default-constructed secret and one built from empty text both hold no bytes, so they compare
  // equal.
  EXPECT_EQ(SecretBytes(), SecretBytes::from_text(""));
}

}  // namespace
