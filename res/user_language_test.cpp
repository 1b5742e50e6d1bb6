/*
 * Checks that ParseLanguage accepts only the exact texts "en" and "ja"; case, region, blanks,
 * partial and empty texts give nullopt.
 */
#include "res/user_language.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(ParseLanguageTest, AcceptsExactlyEnAndJa) {
  EXPECT_EQ(ParseLanguage("en"), Language::kEnglish);
  EXPECT_EQ(ParseLanguage("ja"), Language::kJapanese);
  for (const char* text : {"", "EN", "JA", "jp", "english", "ja_JP", "en ", " ja", "e"}) {
    EXPECT_EQ(ParseLanguage(text), std::nullopt) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace kx
